// The editor window and its root component: scaling, tabs and their groups, keys and the status box.
#include "support/EditorHarness.h"
#include "support/PixelProbe.h"
#include "ui/params/ParameterDoor.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The tests here drive the editor's root component directly through calls such as selectTab,
// keyPressed, tick and showStatus, then read back component state, the processor's value tree or
// rendered pixels. Tabs are counted from 0 to 8, and the chosen one is also kept in the saved
// state under uiTab, which lets a reopened editor return to it. Clicks and parameter changes can
// travel through the message queue, so those tests pump it before they check. Time advances by the
// seconds handed to tick, which lets fades and slow refreshes be stepped exactly.
const juce::Identifier uiTab ("uiTab");

// Lists the controls expected to be visible on one tab and hidden on the others. The pointers
// belong to the root, so the list must not outlive it. Tabs 2, 4, 5 and 6 give an empty list, so
// for them the visibility loop below has nothing to check.
std::vector<juce::Component*> groupOf (ui::QuorvaneUI& r, int tab)
{
    switch (tab)
    {
        case 0: return { &r.fromScButton, &r.useCapturedButton, &r.captureButton, &r.relearnButton, &r.matchButton,
                         &r.matchBandsBox, &r.matchAmountKnob };
        case 1: return { &r.layerOnPill, &r.layerSoloPill, &r.followPitchPill, &r.layerLevelKnob, &r.layerLowKnob,
                         &r.layerHighKnob, &r.layerWidthKnob, &r.layerPunchKnob, &r.pitchAmountKnob, &r.pitchBars };
        case 3: return { &r.qualitySelector, &r.satLayerKnob, &r.satSoloPill };
        case 7:
        {
            std::vector<juce::Component*> group { &r.resoOnPill, &r.resoListenPill };
            for (auto& knob : r.resoKnobs)
                group.push_back (&knob);
            return group;
        }
        case 8: return { &r.motionLanes };
        default: return {};
    }
}

juce::KeyPress key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0)
{
    return juce::KeyPress (code, mods, text);
}
} // namespace

TEST (EditorWindow, ScalesTheDesignSpaceToTheWindowWidth)
{
    EditorHarness h;
    auto& editor = *h.editor;
    EXPECT_EQ (editor.getWidth(), 1180);
    EXPECT_EQ (editor.getHeight(), 720);
    EXPECT_TRUE (editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 826);
    EXPECT_EQ (constrainer->getMinimumHeight(), 504);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2360);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);
    // The limits are 0.7 and 2 times the 1180 x 720 design size, so both corners of the range keep
    // this same ratio.
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1180.0 / 720.0, 1.0e-12);

    editor.setSize (826, 504);
    // The root keeps its design bounds at every window size and only its transform changes. Here
    // the factor is 826 / 1180 = 0.7, which takes the design corner (1180, 720) to (826, 504).
    EXPECT_EQ (h.root().getBounds(), juce::Rectangle<int> (0, 0, 1180, 720));
    const auto corner = juce::Point<float> (1180.0f, 720.0f).transformedBy (h.root().getTransform());
    EXPECT_NEAR (corner.x, 826.0f, 0.01f);
    EXPECT_NEAR (corner.y, 504.0f, 0.01f);

    // A host asking for another shape is held to the limits and the aspect ratio.
    juce::Rectangle<int> wanted (0, 0, 4000, 700);
    // The last flag says the right edge is being dragged, so the height follows the width: 4000 is
    // held to 2360 and 700 becomes 1440. The 10000 px limits area is large enough not to
    // interfere.
    constrainer->checkBounds (wanted, editor.getBounds(), { 0, 0, 10000, 10000 }, false, false, false, true);
    EXPECT_LE (wanted.getWidth(), 2360);
    EXPECT_NEAR ((double) wanted.getWidth() / wanted.getHeight(), 1180.0 / 720.0, 0.01);
}

TEST (EditorRoot, EachTabShowsOnlyItsOwnGroupAndStoresTheTab)
{
    EditorHarness h;
    auto& root = h.root();
    for (int tab = 0; tab < 9; ++tab)
    {
        root.selectTab (tab);
        EXPECT_EQ (ui::tabIndex (root.currentTab), tab);
        EXPECT_EQ ((int) h.processor.getValueTreeState().state.getProperty (uiTab), tab);
        EXPECT_EQ (ui::tabIndex (root.view.tab), tab);
        // Each selected tab is checked against all nine groups, so a control left visible from the
        // previous tab fails as surely as one that never appears.
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ (root.tabButtons[i].getToggleState(), i == tab);
            for (auto* c : groupOf (root, i))
                EXPECT_EQ (c->isVisible(), i == tab) << "tab " << tab << " group " << i;
        }
        // These controls belong to no tab and must survive each switch. The casts give the braced
        // list one element type.
        for (juce::Component* c : { (juce::Component*) &root.outputKnob, (juce::Component*) &root.mixKnob,
                                    (juce::Component*) &root.autoGainPill, (juce::Component*) &root.deltaPill,
                                    (juce::Component*) &root.inMeter, (juce::Component*) &root.outMeter })
            EXPECT_TRUE (c->isVisible());
    }
}

TEST (EditorRoot, OpensOnTheSavedTabAndClampsOutOfRangeTabs)
{
    // The processor is built without the harness because the saved tab has to be in the state
    // before the editor is constructed.
    QuorvaneProcessor processor;
    processor.getValueTreeState().state.setProperty (uiTab, 12, nullptr);
    {
        // The scope destroys this editor before the second one is created on the same processor.
        std::unique_ptr<QuorvaneEditor> editor (static_cast<QuorvaneEditor*> (processor.createEditor()));
        EXPECT_EQ (ui::tabIndex (editor->root.currentTab), 8);
        EXPECT_TRUE (editor->root.motionLanes.isVisible());
    }
    // The clamped number is also written back, so the state does not keep 12 after the editor has
    // shown tab 8.
    EXPECT_EQ ((int) processor.getValueTreeState().state.getProperty (uiTab), 8);

    processor.getValueTreeState().state.setProperty (uiTab, 3, nullptr);
    std::unique_ptr<QuorvaneEditor> reopened (static_cast<QuorvaneEditor*> (processor.createEditor()));
    EXPECT_EQ (ui::tabIndex (reopened->root.currentTab), 3);
}

TEST (EditorRoot, TabButtonsSwitchTabsWhenClicked)
{
    EditorHarness h;
    h.root().tabButtons[7].triggerClick();
    // triggerClick only posts the click; the tab changes once the message queue has run.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (ui::tabIndex (h.root().currentTab), 7);
    EXPECT_TRUE (h.root().resoKnobs[7].isVisible());
}

TEST (EditorRoot, ControlsAreBoundToTheirParameters)
{
    EditorHarness h;
    auto& root = h.root();
    // The first two rows share one parameter. The second row sets the value the first already set,
    // so it checks that a single change reaches both knobs.
    const struct { ui::Knob* knob; const char* id; } knobs[] = {
        { &root.layerLevelKnob, "layerDb" }, { &root.satLayerKnob, "layerDb" }, { &root.resoKnobs[7], "resoLift" },
        { &root.resoKnobs[3], "resoLo" },    { &root.outputKnob, "out" },      { &root.pitchAmountKnob, "pfAmount" },
    };
    for (const auto& k : knobs)
    {
        auto* parameter = h.processor.getValueTreeState().getParameter (k.id);
        // The parameter takes a normalised 0 to 1 value while the slider holds plain units, hence
        // the conversion before comparing.
        parameter->setValueNotifyingHost (0.8f);
        ASSERT_TRUE (pumpPostedMessages());
        EXPECT_NEAR (k.knob->slider.getValue(), parameter->convertFrom0to1 (0.8f), 1.0e-3) << k.id;
    }

    // Both SOLO pills edit "layerSolo".
    root.satSoloPill.triggerClick();
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (h.value ("layerSolo"), 1.0f);
    EXPECT_TRUE (root.layerSoloPill.getToggleState());
}

TEST (EditorRoot, ControlsOfEveryTabStayInsideTheirPanelAndDoNotOverlap)
{
    EditorHarness h;
    auto& root = h.root();
    // Texts the root paints beside the HARMONICS and RESONANCE controls must stay uncovered.
    const juce::Rectangle<int> layerLevelText (250, 593, 90, 22);

    for (int tab = 0; tab < 9; ++tab)
    {
        root.selectTab (tab);
        std::vector<juce::Component*> shown;
        // Children that start above the left panel's top edge, such as the tab buttons, are left
        // out; the rest must fit a panel.
        for (auto* c : root.getChildren())
            if (c->isVisible() && c->getY() >= root.leftPanel.getY())
                shown.push_back (c);

        for (auto* c : shown)
        {
            // The whole bounds must lie in one panel, so a control straddling the gap between the
            // two fails.
            const bool inLeft = root.leftPanel.contains (c->getBounds());
            const bool inRight = root.rightPanel.contains (c->getBounds());
            EXPECT_TRUE (inLeft || inRight) << "tab " << tab << ": " << c->getBounds().toString();
            if (tab == 1)
            {
                EXPECT_FALSE (c->getBounds().intersects (layerLevelText)) << c->getBounds().toString();
            }
            for (auto* other : shown)
            {
                if (other == c)
                    continue;
                // Controls that merely touch along an edge do not count as overlapping.
                EXPECT_FALSE (c->getBounds().intersects (other->getBounds()))
                    << "tab " << tab << ": " << c->getBounds().toString() << " / " << other->getBounds().toString();
            }
        }
    }
}

TEST (EditorRoot, KeysSwitchTabsUndoAndCloseOverlays)
{
    EditorHarness h;
    auto& root = h.root();

    // The digit keys count from one, so '5' selects tab index 4.
    EXPECT_TRUE (root.keyPressed (key ('5', {}, '5')));
    EXPECT_EQ (ui::tabIndex (root.currentTab), 4);
    // A false result means the key was not consumed. The tab is still 4 afterwards, so Shift with
    // a digit does nothing here.
    EXPECT_FALSE (root.keyPressed (key ('3', juce::ModifierKeys::shiftModifier, '#')));
    EXPECT_EQ (ui::tabIndex (root.currentTab), 4);

    root.settingsOverlay.setVisible (true);
    EXPECT_TRUE (root.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (root.settingsOverlay.isVisible());
    EXPECT_FALSE (root.helpOverlay.isVisible());

    // Delete without a selected band is left to the host.
    EXPECT_FALSE (root.keyPressed (key (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (root.keyPressed (key ('x', juce::ModifierKeys::altModifier, 'x')));

    // Ctrl+Z undoes and Ctrl+Shift+Z redoes on every tab.
    auto& undo = h.processor.getUndoManager();
    // An empty history and a new transaction make the write below the only thing Ctrl+Z can take
    // back.
    undo.clearUndoHistory();
    undo.beginNewTransaction();
    ui::writePlain (h.processor, gpOut, 5.0f);
    // A parameter change reaches the value tree, and with it the undo manager, only when the tree
    // is flushed. Undoing before that would find nothing to undo.
    ASSERT_TRUE (waitForTreeFlush (h.processor));
    root.selectTab (7);
    EXPECT_TRUE (root.keyPressed (key ('Z', juce::ModifierKeys::commandModifier)));
    EXPECT_NE (h.value ("out"), 5.0f);
    EXPECT_TRUE (root.keyPressed (key ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (h.value ("out"), 5.0f);

    // Ctrl+A is not used on RESONANCE.
    EXPECT_FALSE (root.keyPressed (key ('A', juce::ModifierKeys::commandModifier)));
    root.selectTab (0);
    EXPECT_TRUE (root.keyPressed (key ('A', juce::ModifierKeys::commandModifier)));
}

TEST (EditorRoot, EscapeClosesTheBandPanelsAndStopsAuditioning)
{
    EditorHarness h;
    auto& root = h.root();
    // 99 is a marker that Escape does not report, so reading -1 at the end proves the callback
    // ran.
    int reported = 99;
    root.view.selectBand (2);
    // Attached after the first selection, so it hears only the deselection caused by Escape.
    root.view.onSelect = [&] (int band) { reported = band; };
    h.processor.soloBand = 2;
    EXPECT_TRUE (root.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (root.view.selectedBand, -1);
    EXPECT_EQ (h.processor.soloBand.load(), -1);
    EXPECT_EQ (reported, -1);
}

TEST (EditorRoot, StatusMessageStaysThenFadesOverItsLastThirtyFiveHundredths)
{
    EditorHarness h;
    auto& root = h.root();
    root.showStatus ("Copied A to B", 2.5);

    // Renders the root afresh on each call and works out the box's left edge from the current
    // text, whose width plus 32 is the box width.
    const auto boxPixel = [&]
    {
        // The box's left interior at mid height: (1180 - w) / 2 + 3, 118.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (ui::plainFont (0, 13.0f), root.toastText, 0.0f, 0.0f);
        const float w = glyphs.getBoundingBox (0, -1, true).getWidth() + 32.0f;
        return render (root).getPixelAt ((int) ((1180.0f - w) * 0.5f) + 3, 118);
    };
    const auto box = juce::Colour (0xff1a2130);

    for (int i = 0; i < 43; ++i) // 2.15 s
        root.tick (0.05);
    // 2.5 - 2.15 leaves 0.35 s, the very start of the fade, so the box must still have its full
    // colour.
    EXPECT_LT (colourDistance (boxPixel(), box), 0.02f);

    root.tick (0.2); // 0.15 s left: fading
    const auto fading = boxPixel();
    EXPECT_GT (colourDistance (fading, box), 0.003f);

    root.tick (0.2); // gone
    // The ticks now add up to 2.55 s, which is past the 2.5 s asked for.
    EXPECT_LE (root.toastSecondsLeft, 0.0);
    const auto gone = boxPixel();
    // The background alone must be further from the box colour than the half-faded box was, which
    // shows that the fade moves towards the background.
    EXPECT_GT (colourDistance (gone, box), colourDistance (fading, box));

    // An empty text shows nothing but still counts down.
    root.showStatus ({}, 1.0);
    root.tick (0.1);
    EXPECT_NEAR (root.toastSecondsLeft, 0.9, 1.0e-9);
}

TEST (EditorRoot, SlowRefreshFollowsMetersSlotsAndUndo)
{
    EditorHarness h;
    auto& root = h.root();
    h.processor.inputPeak = 0.5f;
    h.processor.outputPeak = 0.25f;
    root.tick (0.03);
    EXPECT_EQ (root.inMeter.level, 0.0f); // not yet 0.05 s
    // The two ticks add up to 0.06 s and pass the 0.05 s threshold. The later ticks of 0.06 s each
    // trigger a slow refresh on their own.
    root.tick (0.03);
    EXPECT_EQ (root.inMeter.level, 0.5f);
    EXPECT_EQ (root.outMeter.level, 0.25f);
    EXPECT_TRUE (root.slotAButton.getToggleState());
    EXPECT_FALSE (root.slotBButton.getToggleState());

    // Clearing the history removes whatever setup may have recorded, so both buttons have to turn
    // off at the next refresh.
    h.processor.getUndoManager().clearUndoHistory();
    root.tick (0.06);
    EXPECT_FALSE (root.undoButton.isEnabled());
    EXPECT_FALSE (root.redoButton.isEnabled());

    h.processor.switchAB (1);
    root.tick (0.06);
    EXPECT_TRUE (root.slotBButton.getToggleState());
    EXPECT_FALSE (root.slotAButton.getToggleState());

    h.processor.setCurrentProgram (3);
    root.tick (0.06);
    EXPECT_EQ (root.presetButton.getButtonText(), root.currentPresetName().first);
    // Without this check the comparison above could pass on a button that never left its initial
    // text.
    EXPECT_NE (root.presetButton.getButtonText(), "INIT");
}

TEST (EditorRoot, SelectedTabIsDrawnInItsColour)
{
    EditorHarness h;
    auto& root = h.root();
    root.selectTab (3); // SATURATION, pink
    const auto image = render (root);
    // The dot of tab 3: left edge at x 274 + 0.5 + 12, diameter 7, centred at y 55 + 14.
    const auto dot = image.getPixelAt (274 + 16, 69);
    EXPECT_LT (colourDistance (dot, juce::Colour (0xffec5a86)), 0.12f);
    // The tab stripe on the left panel's top edge takes the tab colour too.
    const auto stripe = image.getPixelAt (12 + 14 + 24, 584);
    // Only a clear lead of red over green is asked for, which the pink has and which still holds
    // if the stripe is blended with what lies beneath.
    EXPECT_GT (stripe.getFloatRed(), stripe.getFloatGreen() + 0.2f);
}
