// Edits made through the editor's controls, driven by mouse events: each is one step of the undo history
// of its own, a band card never edits its band as another kind, and a greyed-out control takes no click.
#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "support/EditorHarness.h"
#include "support/ParameterRecorder.h"
#include "support/UndoSteps.h"
#include "ui/params/BandCommands.h"

using namespace testing_support;

namespace
{
struct EditorEdits : ::testing::Test
{
    EditorHarness h;
    ui::QuorvaneUI& root = h.root();
    ui::SpectrumView& view = root.view;
    ui::NodePanel& card = view.nodePanel;

    float v (int band, const char* suffix) { return h.processor.rawParameterValue (bandParamId (band, suffix)); }
    void set (int band, const char* suffix, float value) { h.processor.setParameterPlain (bandParamId (band, suffix), value); }

    void makeBand (int band, int kind, int type = BandFilterType::bell)
    {
        set (band, "on", 1.0f);
        set (band, "kind", (float) kind);
        set (band, "type", (float) type);
    }

    void showCard (int band, int tab)
    {
        root.selectTab (tab);
        view.selectBand (band);
    }

    // A press and release where the user clicks: on whatever component of the editor lies at that point of
    // the design space, as the mouse would find it.
    void clickAt (juce::Point<float> designPoint)
    {
        auto* target = root.getComponentAt (designPoint);
        ASSERT_NE (target, nullptr);
        const auto local = target->getLocalPoint (&root, designPoint);
        target->mouseDown (mouseEvent (*target, local, local, false));
        target->mouseUp (mouseEvent (*target, local, local, false));
    }

    // The middle of segment `i` of a selector, in the design space.
    juce::Point<float> segment (ui::Segmented& selector, int i)
    {
        const float w = (float) selector.getWidth() / (float) selector.labels.size();
        return root.getLocalPoint (&selector, juce::Point<float> (w * ((float) i + 0.5f), (float) selector.getHeight() / 2.0f));
    }

    void clickCentre (juce::Component& c) { clickAt (root.getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat())); }
};
} // namespace

TEST_F (EditorEdits, EveryEditIsOneUndoStepOfItsOwn)
{
    makeBand (2, BandKind::eq);
    makeBand (5, BandKind::harmonics);
    set (5, "mot", 0.0f);

    expectOwnUndoStep (h.processor, "a segment of the card's target selector", [&]
    {
        showCard (2, 0);
        clickAt (segment (card.targetSelector, 1));
        EXPECT_EQ (v (2, "target"), 1.0f);
    });
    expectOwnUndoStep (h.processor, "a stroke on the harmonic bars", [&]
    {
        root.selectTab (1);
        clickAt (root.getLocalPoint (&root.pitchBars, juce::Point<float> ((float) root.pitchBars.getWidth() / 2.0f, 8.0f)));
    });
    expectOwnUndoStep (h.processor, "a stroke on the motion card's steps", [&]
    {
        showCard (5, ui::tabIndex (ui::EditorTab::motion));
        clickAt (root.getLocalPoint (&view.motionPanel, juce::Point<float> (240.0f, 60.0f)));
        EXPECT_EQ (v (5, "mot"), 1.0f);
    });
    set (5, "mot", 0.0f);
    expectOwnUndoStep (h.processor, "a motion pattern button", [&]
    {
        showCard (5, ui::tabIndex (ui::EditorTab::motion));
        clickCentre (view.motionPanel.patternButtons[0]);
        EXPECT_EQ (v (5, "mot"), 1.0f);
    });
    // JUCE's own attachments open their transaction as the knob, the pill or the box starts to change it.
    expectOwnUndoStep (h.processor, "a drag on a card knob", [&]
    {
        showCard (2, 0);
        auto& slider = card.gainKnob.slider;
        const float gain = v (2, "gain");
        const juce::Point<float> down (20.0f, 20.0f), up (20.0f, -40.0f);
        slider.mouseDown (mouseEvent (slider, down, down, false));
        slider.mouseDrag (mouseEvent (slider, up, down, true));
        slider.mouseUp (mouseEvent (slider, up, down, true));
        EXPECT_GT (v (2, "gain"), gain);
    });
    set (2, "gain", 6.0f);
    expectOwnUndoStep (h.processor, "a double-click on a card knob", [&]
    {
        showCard (2, 0);
        auto& slider = card.gainKnob.slider;
        const juce::Point<float> p (20.0f, 20.0f);
        slider.mouseDoubleClick (mouseEvent (slider, p, p, false));
        EXPECT_EQ (v (2, "gain"), 0.0f);
    });
    expectOwnUndoStep (h.processor, "a click on a card pill", [&]
    {
        showCard (2, 0);
        clickCentre (card.bypassPill);
        EXPECT_EQ (v (2, "byp"), 1.0f);
    });
    expectOwnUndoStep (h.processor, "a pick in the card's type box", [&]
    {
        showCard (2, 0);
        // What the box does with the item picked from its list, at once instead of on the next message.
        card.typeBox.setSelectedItemIndex (BandFilterType::highShelf, juce::sendNotificationSync);
        EXPECT_EQ (v (2, "type"), (float) BandFilterType::highShelf);
    });
    expectOwnUndoStep (h.processor, "the > arrow", [&] { clickCentre (root.nextButton); });
    expectOwnUndoStep (h.processor, "a factory preset from the menu", [&] { root.presetMenuResult (40, {}); });
}

TEST_F (EditorEdits, CardFollowsItsBandsKindWhenUndoChangesIt)
{
    makeBand (2, BandKind::eq);
    showCard (2, 0);
    ui::recordPendingChanges (h.processor);
    view.nodeMenuResult (400 + BandKind::saturation, 2); // "Change to" Saturation
    ASSERT_TRUE (card.isVisible());
    ASSERT_EQ (card.kind, BandKind::saturation);
    const auto tape = segment (card.characterSelector, 1);

    clickCentre (root.undoButton);
    ASSERT_EQ (v (2, "kind"), (float) BandKind::eq);
    EXPECT_FALSE (card.isVisible() && card.kind != BandKind::eq) << "a Saturation card stays open on an EQ band";

    // A click where TAPE was must not write the EQ band's character.
    const float character = v (2, "char");
    clickAt (tape);
    EXPECT_EQ (v (2, "char"), character);
}

TEST_F (EditorEdits, AStaleCardWritesNothingUntilItFollows)
{
    // The host turns a Saturation band into an EQ band; until the next frame the Saturation card is still up.
    makeBand (2, BandKind::saturation);
    set (2, "char", 0.0f);
    showCard (2, BandKind::saturation);
    ASSERT_TRUE (card.isVisible());
    const auto tape = segment (card.characterSelector, 1);
    set (2, "kind", (float) BandKind::eq);

    clickAt (tape);
    EXPECT_EQ (v (2, "char"), 0.0f) << "TAPE written into an EQ band";

    // Back to its kind, the same card writes again.
    set (2, "kind", (float) BandKind::saturation);
    clickAt (tape);
    EXPECT_EQ (v (2, "char"), 1.0f);
}

TEST_F (EditorEdits, CardsFollowAKindChangedByTheHostAndEndTheDragOnThem)
{
    ParameterRecorder host (h.processor);
    const auto pressKnob = [] (ui::Knob& knob)
    {
        const juce::Point<float> p (20.0f, 20.0f);
        knob.slider.mouseDown (mouseEvent (knob.slider, p, p, false));
        ASSERT_TRUE (knob.slider.isBeingDragged());
    };

    // On a kind tab the band leaves the tab: its card closes.
    makeBand (2, BandKind::eq);
    showCard (2, 0);
    pressKnob (card.gainKnob);
    set (2, "kind", (float) BandKind::delay);
    root.tick (1.0 / 60.0);
    EXPECT_FALSE (card.isVisible());
    EXPECT_TRUE (host.openGestures().isEmpty()) << host.openGestures().joinIntoString (", ");

    // On MOTION the motion card stays and words the new kind.
    makeBand (4, BandKind::eq);
    showCard (4, ui::tabIndex (ui::EditorTab::motion));
    ASSERT_TRUE (view.motionPanel.isVisible());
    ASSERT_EQ (view.motionPanel.gainKnob.label, "GAIN");
    pressKnob (view.motionPanel.freqKnob);
    set (4, "kind", (float) BandKind::saturation);
    root.tick (1.0 / 60.0);
    EXPECT_TRUE (view.motionPanel.isVisible());
    EXPECT_EQ (view.motionPanel.gainKnob.label, "DRIVE");
    EXPECT_TRUE (host.openGestures().isEmpty()) << host.openGestures().joinIntoString (", ");
}

TEST_F (EditorEdits, AGreyedOutSelectorTakesNoClick)
{
    makeBand (2, BandKind::eq, BandFilterType::lowCut);
    set (2, "target", 0.0f);
    showCard (2, 0);
    ASSERT_FALSE (card.targetSelector.isEnabled()) << "a cut has no gain to aim";

    clickAt (segment (card.targetSelector, 2));
    EXPECT_EQ (v (2, "target"), 0.0f);

    // Enabled again with a Bell, the same click acts.
    set (2, "type", (float) BandFilterType::bell);
    card.updateDynamicControls();
    clickAt (segment (card.targetSelector, 2));
    EXPECT_EQ (v (2, "target"), 2.0f);
}
