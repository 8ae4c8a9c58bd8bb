// Mouse editing on the spectrum display, through synthetic mouse events on the display as the editor
// lays it out (1156 x 486, plot 1156 x 468): adding, selecting, dragging, lasso, wheel, deleting, the
// menus (their entries called directly) and the host gestures of every drag, also when interrupted.
#include "support/EditorHarness.h"
#include "support/ParameterRecorder.h"
#include "ui/params/BandCommands.h"

using namespace testing_support;

namespace
{
using Mods = juce::ModifierKeys;
// The default button state of the mouse helpers below. Tests add keys to it with withFlags.
const Mods left = Mods::leftButtonModifier;

// Tests send mouse events straight to the view's handlers and read the result from the processor's
// parameters, the view's selection and the undo history. SetUp replaces the view's menu, status
// and tab hooks with recorders, so a menu is answered by calling menuResult.
struct SpectrumMouse : ::testing::Test
{
    EditorHarness h;
    // Bound to the view inside h, so h must be declared first. The reference is dead once a test
    // resets the editor.
    ui::SpectrumView& view = h.root().view;
    juce::Array<juce::PopupMenu> menus;
    // Holds the callback of the latest menu only, while menus keeps the earlier ones as well.
    std::function<void (int)> menuResult;
    juce::StringArray statuses;
    juce::Array<int> tabRequests;

    void SetUp() override
    {
        view.launchMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> onResult)
        {
            menus.add (menu);
            menuResult = std::move (onResult);
        };
        view.onStatus = [this] (const juce::String& text) { statuses.add (text); };
        // This replaces the hook, so it has to pass the request on to selectTab. Recording alone
        // would leave the editor on the old tab.
        view.onTabChange = [this] (int tab)
        {
            tabRequests.add (tab);
            h.root().selectTab (tab);
        };
    }

    float v (int band, const char* suffix) { return h.processor.rawParameterValue (bandParamId (band, suffix)); }
    void set (int band, const char* suffix, float value) { h.processor.setParameterPlain (bandParamId (band, suffix), value); }

    ui::SpectrumView& maps() { return view; }
    juce::Point<float> node (int band) { return view.nodePosition (band); }

    // Takes the first free slot and sets plain values directly, without a click. The edits are
    // therefore no part of the tested action, and tests that look at undo call startHistory
    // afterwards.
    int makeBand (int kind, float freq, float gain, int type = 0)
    {
        const int band = h.processor.firstFreeBand();
        set (band, "on", 1.0f);
        set (band, "kind", (float) kind);
        set (band, "type", (float) type);
        set (band, "freq", freq);
        set (band, "gain", gain);
        return band;
    }

    // Pending parameter changes are recorded before the history is cleared. In the other order the
    // setup edits would still be waiting and would turn up in the history under test.
    void startHistory()
    {
        ui::recordPendingChanges (h.processor);
        h.processor.getUndoManager().clearUndoHistory();
    }

    void press (juce::Point<float> p, Mods mods = left) { view.mouseDown (mouseEvent (view, p, p, false, mods)); }
    // "from" is the point of the press, not the previous mouse position. Repeated drags within one
    // gesture therefore all pass the same "from".
    void drag (juce::Point<float> from, juce::Point<float> to, Mods mods = left)
    {
        view.mouseDrag (mouseEvent (view, to, from, true, mods));
    }
    void release (juce::Point<float> from, juce::Point<float> to, Mods mods = left)
    {
        // A release away from the press point is marked as moved, one on the spot as a click.
        view.mouseUp (mouseEvent (view, to, from, from != to, mods));
    }
    void click (juce::Point<float> p, Mods mods = left)
    {
        press (p, mods);
        release (p, p, mods);
    }
    void dragBy (juce::Point<float> from, juce::Point<float> delta, Mods mods = left)
    {
        press (from, mods);
        drag (from, from + delta, mods);
        release (from, from + delta, mods);
    }

    // Makes the last add old enough that a click is a new click again.
    void forgetLastAdd() { view.lastAddTime -= 10000.0; }
};
} // namespace

TEST_F (SpectrumMouse, ClickOnAnEmptySpotAddsABandOfTheTabsKind)
{
    // Tab and kind numbers agree up to 6. Tab 8 adds kind 0, so a kind cannot be taken from the
    // tab number in general.
    const int tabs[] = { 0, 1, 2, 3, 4, 5, 6, 8 };
    const int expectedKind[] = { 0, 1, 2, 3, 4, 5, 6, 0 };

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (tabs[i]);
        // The clicks are 100 px apart, from x = 150 to 850, so none comes near a place clicked
        // before.
        const juce::Point<float> p { 150.0f + 100.0f * (float) i, 150.0f };
        h.root().selectTab (tabs[i]);
        view.closeBandPanels();
        // A click soon after an add only selects the new band, so the previous pass has to be aged
        // before this one can add.
        forgetLastAdd();

        // The slot is asked for before the click, while it is still free, to know which band the
        // click should fill.
        const int expected = h.processor.firstFreeBand();
        click (p);
        ASSERT_EQ (v (expected, "on"), 1.0f);
        EXPECT_EQ ((int) v (expected, "kind"), expectedKind[i]);
        EXPECT_NEAR (v (expected, "freq"), maps().xToFreq (p.x), 0.01f);
        EXPECT_EQ (view.selectedBand, expected);
        EXPECT_EQ (view.labelBand, expected);
        EXPECT_EQ (view.lastAddedBand, expected);
        // The two cards exclude each other: the motion tab opens its own panel in place of the
        // node card.
        EXPECT_EQ (view.nodePanel.isVisible(), tabs[i] != ui::tabIndex (ui::EditorTab::motion));
        EXPECT_EQ (view.motionPanel.isVisible(), tabs[i] == ui::tabIndex (ui::EditorTab::motion));
        if (tabs[i] != ui::tabIndex (ui::EditorTab::motion))
        {
            EXPECT_EQ (view.nodePanel.band, expected);
        }
        EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Add band");
    }

    // Gain from the click height: 150 px is (234 - 150) / (0.44 * 468) * 12 dB above 0.
    EXPECT_NEAR (v (0, "gain"), (234.0f - 150.0f) / (0.44f * 468.0f) * 12.0f, 0.006f);

    // Nothing is added on RESONANCE.
    h.root().selectTab (ui::EditorTab::resonance);
    view.closeBandPanels();
    // The last add is aged here too, so that the refusal comes from the tab and not from the rule
    // about recent adds.
    forgetLastAdd();
    const int free = h.processor.firstFreeBand();
    click ({ 300.0f, 300.0f });
    EXPECT_EQ (h.processor.firstFreeBand(), free);
}

TEST_F (SpectrumMouse, ASecondClickOrDoubleClickRightAfterAnAddKeepsTheNewBand)
{
    // A click at the far left adds a Low Cut, whose node sits on its response, away from the click.
    const juce::Point<float> p { 3.0f, 60.0f };
    click (p);
    ASSERT_EQ (v (0, "on"), 1.0f);
    EXPECT_EQ ((int) v (0, "type"), 3);
    EXPECT_NEAR (v (0, "q"), 0.7071f, 1e-3f);

    // The second click is 20 px lower, beyond the 13 px hit distance from the first point. It
    // selects the band because the add is recent, not because of where it lands.
    click (p + juce::Point<float> (0.0f, 20.0f));
    EXPECT_EQ (view.selectedBand, 0) << "selects the new band";
    EXPECT_EQ (h.processor.firstFreeBand(), 1) << "and adds nothing";

    view.mouseDoubleClick (mouseEvent (view, node (0), node (0), false));
    EXPECT_EQ (v (0, "on"), 1.0f) << "the double click that follows an add does not delete";

    // Later, a click on an empty spot while a band is selected only deselects.
    forgetLastAdd();
    // Ageing the add changes two outcomes: this click deselects instead of selecting the new band,
    // and the double click below deletes instead of being ignored.
    click ({ 600.0f, 100.0f });
    EXPECT_EQ (view.selectedBand, -1);
    EXPECT_FALSE (view.nodePanel.isVisible());
    EXPECT_EQ (h.processor.firstFreeBand(), 1);

    // And a double click on a node deletes it.
    view.mouseDoubleClick (mouseEvent (view, node (0), node (0), false));
    EXPECT_EQ (v (0, "on"), 0.0f);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Delete band");
}

TEST_F (SpectrumMouse, TheNearestNodeWithin13PixelsIsHit)
{
    const auto& m = maps();
    const int a = makeBand (0, m.xToFreq (400.0f), 0.0f);
    // The node's real position is read back and the offsets are taken from it, so the test does
    // not have to know its height.
    const auto at = node (a);
    const int b = makeBand (0, m.xToFreq (at.x + 18.0f), 0.0f);
    const int twin = makeBand (0, v (a, "freq"), 0.0f); // the same place as a

    EXPECT_EQ (view.nodeAt (at + juce::Point<float> (10.0f, 0.0f)), b) << "10 px from a, 8 px from b";
    EXPECT_EQ (view.nodeAt (at), a) << "equal distance: the lower band";
    // The limit is exclusive: 13 px misses and 12.5 px hits.
    EXPECT_EQ (view.nodeAt (at - juce::Point<float> (13.0f, 0.0f)), -1) << "exactly 13 px";
    EXPECT_EQ (view.nodeAt (at - juce::Point<float> (12.5f, 0.0f)), a);
    EXPECT_EQ (view.nodeAt (at + juce::Point<float> (0.0f, 13.0f)), -1);

    // Only nodes shown on the tab count.
    set (a, "on", 0.0f);
    // With a switched off, the twin at the same place, hidden behind it until now, is found. On
    // tab 3 neither band is shown and the hit test finds nothing.
    EXPECT_EQ (view.nodeAt (at), twin);
    h.root().selectTab (3);
    EXPECT_EQ (view.nodeAt (at), -1);
}

TEST_F (SpectrumMouse, DraggingOneNodeOfASelectionMovesThemAllOnTheLogAxis)
{
    // Equal pixel steps on a log axis are equal frequency ratios. The positions are compared in
    // pixels for that reason, since the shift in Hz differs from band to band.
    const auto& m = maps();
    const int bands[] = { makeBand (0, 200.0f, 0.0f), makeBand (0, 1000.0f, 3.0f), makeBand (0, 5000.0f, -6.0f) };
    set (bands[1], "q", 2.0f);
    const float plotH = view.plotArea.getHeight();

    struct Case
    {
        const char* what;
        Mods mods;
        // Factors on the 60 px and 6 dB of the plain drag. With Shift that is 9 px and 0.9 dB; a
        // factor of 0 means that the direction is locked.
        float xScale, dbScale;
    };
    const Case cases[] = {
        { "plain", left, 1.0f, 1.0f },
        { "Shift: fine", left.withFlags (Mods::shiftModifier), 0.15f, 0.15f },
        { "Alt keeps the frequencies", left.withFlags (Mods::altModifier), 0.0f, 1.0f },
        { "Ctrl keeps gain and Q", left.withFlags (Mods::commandModifier), 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The selection is set again in each pass, and startHistory follows it, so the undo below
        // meets only this drag.
        view.setSelection ({ bands[0], bands[1], bands[2] });
        ASSERT_TRUE (view.nodePanel.isVisible());
        startHistory();
        // Created after the setup edits, so that it counts the gestures of the drag alone.
        ParameterRecorder recorder (h.processor);

        float x0[3], g0[3];
        for (int i = 0; i < 3; ++i)
            x0[i] = m.freqToX (v (bands[i], "freq")), g0[i] = v (bands[i], "gain");

        const auto from = node (bands[1]);
        // Screen y grows downwards, so a negative offset raises the gain. With a plot height of
        // 468 this is about 103 px.
        const juce::Point<float> delta { 60.0f, -0.44f * plotH * 0.5f }; // up by half the range: 6 dB
        press (from); // Alt at the press would delete: the keys count while dragging
        drag (from, from + delta, c.mods);
        // Three bands times three parameters. The count is the same with Alt or Ctrl, where some
        // of those values do not move.
        EXPECT_EQ (recorder.openGestures().size(), 9) << "freq, gain and q of each band stay open while dragging";
        release (from, from + delta, c.mods);

        EXPECT_EQ (view.multiSelection.size(), 3) << "pressing a member keeps the selection";
        EXPECT_EQ (view.selectedBand, bands[1]);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (m.freqToX (v (bands[i], "freq")) - x0[i], 60.0f * c.xScale, 0.05f) << i;
            EXPECT_NEAR (v (bands[i], "gain") - g0[i], 6.0f * c.dbScale, 0.01f) << i;
        }
        EXPECT_NEAR (v (bands[1], "q"), 2.0f, 1e-4f) << "a bell's Q stays";
        EXPECT_TRUE (recorder.openGestures().isEmpty());
        EXPECT_EQ (recorder.totalBegun, 9);

        EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Move band");
        // One undo step has to bring back all three bands. It also restores the starting values
        // for the next case.
        ASSERT_TRUE (h.processor.getUndoManager().undo());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (m.freqToX (v (bands[i], "freq")), x0[i], 0.01f);
            EXPECT_NEAR (v (bands[i], "gain"), g0[i], 1e-3f);
        }
    }
}

TEST_F (SpectrumMouse, DragLimitsAndTheCutsVerticalQ)
{
    const int cut = makeBand (0, 1000.0f, 0.0f, 3);
    set (cut, "q", 1.0f);
    const float plotH = view.plotArea.getHeight();

    // Up by 0.44 x the plot height (the scale's 12 dB): Q times 10^(12/20), gain untouched.
    auto from = node (cut);
    dragBy (from, { 0.0f, -0.44f * plotH });
    // The expected factor is about 3.98, from a starting Q of 1.
    EXPECT_NEAR (v (cut, "q"), std::pow (10.0f, 12.0f / 20.0f), 1e-3f);
    EXPECT_EQ (v (cut, "gain"), 0.0f);
    // The node is looked up again because a cut's node sits on its response, which the new Q has
    // changed.
    from = node (cut);
    // Three times the distance is 36 dB, a factor of about 63. From 3.98 that would give a Q near
    // 251, so the result has to stop at 18.
    dragBy (from, { 0.0f, -0.44f * plotH * 3.0f });
    EXPECT_FLOAT_EQ (v (cut, "q"), 18.0f);

    // Gain stops at +-30, frequency at 20 Hz and 20 kHz.
    const int bell = makeBand (0, 3000.0f, 0.0f);
    from = node (bell);
    press (from);
    // 5000 px is far outside the plot and stands for about 291 dB, so both values run into their
    // limits in one move.
    drag (from, from + juce::Point<float> (5000.0f, -5000.0f));
    EXPECT_FLOAT_EQ (v (bell, "gain"), 30.0f);
    EXPECT_FLOAT_EQ (v (bell, "freq"), 20000.0f);
    drag (from, from + juce::Point<float> (-5000.0f, 5000.0f));
    EXPECT_FLOAT_EQ (v (bell, "gain"), -30.0f);
    EXPECT_FLOAT_EQ (v (bell, "freq"), 20.0f);
    release (from, from);
}

TEST_F (SpectrumMouse, LassoSelectsTheNodesInsideAndASmallOneIsAClick)
{
    const auto& m = maps();
    const int a = makeBand (0, m.xToFreq (300.0f), 3.0f);
    const int b = makeBand (0, m.xToFreq (350.0f), -3.0f);
    const int c = makeBand (0, m.xToFreq (700.0f), 0.0f);
    // The third band only has to exist outside the rectangle, at x = 700 where the lasso ends at
    // 400.
    juce::ignoreUnused (c);

    const juce::Point<float> start { 280.0f, 20.0f }, end { 400.0f, 440.0f };
    press (start);
    drag (start, end);
    // The members are collected while the rectangle is still being drawn, but the selected band is
    // set on release.
    EXPECT_EQ (view.multiSelection, juce::Array<int> ({ a, b }));
    EXPECT_EQ (view.selectedBand, -1) << "the cards wait for the release";
    release (start, end);
    EXPECT_EQ (view.selectedBand, a);
    EXPECT_EQ (view.multiSelection, juce::Array<int> ({ a, b }));
    EXPECT_TRUE (view.lasso.isEmpty());
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_EQ (statuses[statuses.size() - 1], "2 bands selected - drag one to move them all, Delete removes them");

    // A lasso of no more than 4 px leaves the selection and acts as a click at the release: deselect.
    const juce::Point<float> spot { 900.0f, 60.0f };
    press (spot);
    drag (spot, spot + juce::Point<float> (3.0f, 2.0f));
    EXPECT_EQ (view.multiSelection, juce::Array<int> ({ a, b }));
    release (spot, spot + juce::Point<float> (3.0f, 2.0f));
    EXPECT_EQ (view.selectedBand, -1);
    // The three bands still occupy slots 0 to 2, so the click-like release has added nothing.
    EXPECT_EQ (h.processor.firstFreeBand(), 3);
}

TEST_F (SpectrumMouse, WheelChangesTheQOfTheNodeUnderTheMouseWithoutATransaction)
{
    const int a = makeBand (0, 300.0f, 0.0f);
    const int b = makeBand (0, 3000.0f, 0.0f);
    view.selectBand (a);
    startHistory();
    // Opens a named transaction with one recorded edit in it. The wheel steps must join it, which
    // the description at the end confirms.
    h.processor.getUndoManager().beginNewTransaction ("Before");
    set (a, "gain", 1.0f);
    ui::recordPendingChanges (h.processor);
    ParameterRecorder recorder (h.processor);
    auto* q = h.processor.getValueTreeState().getParameter (bandParamId (b, "q"));
    // Normalised value from 0 to 1, not the plain Q. The wheel steps below are measured on this
    // scale.
    const float before = q->getValue();

    juce::MouseWheelDetails wheel { 0.0f, 0.1f, false, false, false };
    view.mouseWheelMove (mouseEvent (view, node (b), node (b), false), wheel);
    // A wheel delta of 0.1 moves the value by 0.022. With Shift the same delta gives 0.0035.
    EXPECT_NEAR (q->getValue(), before + 0.022f, 1e-4f);
    EXPECT_EQ (view.labelBand, b);

    view.mouseWheelMove (mouseEvent (view, node (b), node (b), false, Mods (Mods::shiftModifier)), wheel);
    EXPECT_NEAR (q->getValue(), before + 0.022f + 0.0035f, 1e-4f);
    EXPECT_TRUE (recorder.openGestures().isEmpty());
    // Each wheel event opens and closes a gesture of its own, so two events make two.
    EXPECT_EQ (recorder.totalBegun, 2);

    // Away from the nodes the selected band's Q moves; horizontal wheels count when there is no vertical.
    const float aBefore = v (a, "q");
    // The vertical delta is 0 here, so the horizontal -0.1 is used. It lowers the Q of a, which is
    // selected, although b was the last band under the mouse.
    view.mouseWheelMove (mouseEvent (view, { 900.0f, 30.0f }, { 900.0f, 30.0f }, false), { -0.1f, 0.0f, false, false, false });
    EXPECT_LT (v (a, "q"), aBefore);

    ui::recordPendingChanges (h.processor);
    auto& undo = h.processor.getUndoManager();
    EXPECT_EQ (undo.getUndoDescriptions().size(), 1) << "the wheel joins the open transaction";
    EXPECT_EQ (undo.getUndoDescription(), "Before");

    h.root().selectTab (ui::EditorTab::resonance);
    const float resonanceBefore = q->getValue();
    // The mouse is over the same node position as before, so only the tab can make the wheel do
    // nothing.
    view.mouseWheelMove (mouseEvent (view, node (b), node (b), false), wheel);
    EXPECT_EQ (q->getValue(), resonanceBefore);
}

TEST_F (SpectrumMouse, AltClickDeletesANode)
{
    const int a = makeBand (0, 1000.0f, 4.0f);
    // Gives the band a custom motion step. Deleting must clear that flag as well, or the next band
    // in the slot would start with it set.
    h.processor.setMotionStep (a, 0, 0.5f);
    startHistory();
    click (node (a), left.withFlags (Mods::altModifier));
    EXPECT_EQ (v (a, "on"), 0.0f);
    EXPECT_FALSE (h.processor.hasCustomSteps[a].load());
    EXPECT_EQ (view.selectedBand, -1);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Delete band");
}

TEST_F (SpectrumMouse, SustainDiamondsAndFocusLinesDragInTheirOwnTransactions)
{
    h.root().selectTab (2);
    const int t = makeBand (2, 1000.0f, 6.0f);
    set (t, "sus", 0.0f);
    startHistory();
    ParameterRecorder recorder (h.processor);

    const auto diamond = view.sustainPosition (t);
    ASSERT_EQ (view.sustainAt (diamond), t);
    press (diamond);
    EXPECT_EQ (view.selectedBand, t);
    // 2000 px is about 117 dB on the display's scale, far past the limit of 24 in both directions.
    drag (diamond, diamond + juce::Point<float> (0.0f, -2000.0f));
    EXPECT_FLOAT_EQ (v (t, "sus"), 24.0f);
    drag (diamond, diamond + juce::Point<float> (0.0f, 2000.0f));
    EXPECT_FLOAT_EQ (v (t, "sus"), -24.0f);
    // A quarter of the 12 dB distance, downwards: -3 dB. The result is -3 although the drag was
    // just at -24, because the offset counts from the value at the press.
    const juce::Point<float> quarterDown { 0.0f, 0.44f * view.plotArea.getHeight() * 0.25f };
    drag (diamond, diamond + quarterDown);
    release (diamond, diamond + quarterDown);
    EXPECT_NEAR (v (t, "sus"), -3.0f, 0.006f);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Sustain");
    EXPECT_TRUE (recorder.openGestures().isEmpty());
    // The three drags above belong to one press, so they share a single gesture.
    EXPECT_EQ (recorder.totalBegun, 1);

    h.root().selectTab (ui::EditorTab::resonance);
    const float x = maps().freqToX (h.processor.rawParameterValue ("resoLo"));
    // Pressed 5 px beside the line, which still grabs it. While dragging, the line goes to the
    // mouse position itself and does not keep the 5 px offset.
    const juce::Point<float> handle { x + 5.0f, 400.0f };
    press (handle);
    drag (handle, { maps().freqToX (300.0f), 400.0f });
    release (handle, { maps().freqToX (300.0f), 400.0f });
    EXPECT_NEAR (h.processor.rawParameterValue ("resoLo"), 300.0f, 0.5f);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Focus");
    EXPECT_TRUE (recorder.openGestures().isEmpty());
}

TEST_F (SpectrumMouse, InfoBoxIconsDeleteSoloAndBypass)
{
    const int a = makeBand (0, 1000.0f, 3.0f);
    view.mouseMove (mouseEvent (view, node (a), node (a), false));
    ASSERT_EQ (view.labelBand, a);
    const auto box = view.nodeLabelBounds (a);
    // Gives the middle of an icon from its left edge within the box. The edges used here are 20 px
    // apart: 92 is bypass, 112 solo and 132 delete.
    const auto icon = [&] (float x) { return juce::Point<float> (box.getX() + x + 9.0f, box.getY() + 13.0f); };

    // The box stays while the mouse travels to it.
    view.mouseMove (mouseEvent (view, icon (112.0f), icon (112.0f), false));
    EXPECT_EQ (view.labelBand, a);

    click (icon (112.0f));
    EXPECT_EQ (h.processor.soloBand.load(), a);
    EXPECT_EQ (view.selectedBand, a);
    // The same icon switches solo off again, and -1 stands for no solo band.
    click (icon (112.0f));
    EXPECT_EQ (h.processor.soloBand.load(), -1);

    startHistory();
    click (icon (92.0f));
    EXPECT_EQ (v (a, "byp"), 1.0f);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Bypass");
    click (icon (92.0f));
    EXPECT_EQ (v (a, "byp"), 0.0f);

    click (icon (132.0f));
    EXPECT_EQ (v (a, "on"), 0.0f);
    EXPECT_EQ (view.labelBand, -1);
}

TEST_F (SpectrumMouse, AddMenuOnAnEmptySpotAddsTheChosenKindAndSwitchesTab)
{
    const juce::Point<float> p { 700.0f, 120.0f };
    click (p, Mods (Mods::rightButtonModifier));
    ASSERT_EQ (menus.size(), 1);
    EXPECT_EQ (menus[0].getNumItems(), 8) << "a header and seven kinds";
    EXPECT_EQ (h.processor.firstFreeBand(), 0) << "nothing added until a kind is picked";

    // JUCE reports 0 for a menu closed without a choice. The callback stays usable, so the next
    // line can answer it again.
    menuResult (0); // dismissed
    EXPECT_EQ (h.processor.firstFreeBand(), 0);
    // The result is the kind plus one, since 0 is taken: 4 gives kind 3, which is also the tab
    // that opens.
    menuResult (4); // Saturation
    EXPECT_EQ ((int) v (0, "kind"), 3);
    EXPECT_NEAR (v (0, "freq"), maps().xToFreq (p.x), 0.01f);
    EXPECT_EQ (tabRequests, juce::Array<int> ({ 3 }));
    EXPECT_EQ (ui::tabIndex (h.root().currentTab), 3);
    EXPECT_EQ (view.selectedBand, 0);
    EXPECT_TRUE (view.nodePanel.isVisible());
    EXPECT_EQ (view.nodePanel.band, 0);

    // Not on RESONANCE.
    h.root().selectTab (ui::EditorTab::resonance);
    click (p, Mods (Mods::rightButtonModifier));
    // The count is still 1, so the second right-click launched no menu.
    EXPECT_EQ (menus.size(), 1);
}

TEST_F (SpectrumMouse, NodeMenuEntriesDoWhatTheySay)
{
    const int a = makeBand (0, 1000.0f, 3.0f);
    click (node (a), Mods (Mods::rightButtonModifier));
    ASSERT_EQ (menus.size(), 1);
    EXPECT_EQ (view.selectedBand, a);

    struct Case
    {
        int result;
        const char* suffix;
        float expected;
    };
    // The hundreds name the parameter and the rest is its value: 105 sets type to 5, 203 place to
    // 3 and 302 target to 2.
    for (const auto& c : { Case { 105, "type", 5.0f }, Case { 203, "place", 3.0f }, Case { 302, "target", 2.0f } })
    {
        menuResult (c.result);
        EXPECT_EQ (v (a, c.suffix), c.expected) << c.result;
        EXPECT_EQ (view.nodePanel.band, a) << "the card is rebuilt";
    }

    menuResult (1);
    EXPECT_EQ (h.processor.soloBand.load(), a);
    menuResult (1);
    EXPECT_EQ (h.processor.soloBand.load(), -1);

    // Called with the band number directly, because duplicating moves the selection to the copy
    // while the entries below still concern a.
    view.nodeMenuResult (3, a);
    EXPECT_EQ (v (1, "on"), 1.0f);
    EXPECT_EQ (view.selectedBand, 1);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Duplicate band");

    view.nodeMenuResult (401, a);
    // 401 follows the same pattern for the kind. The editor goes to the matching tab, so the
    // changed band stays in view and selected.
    EXPECT_EQ ((int) v (a, "kind"), 1);
    EXPECT_EQ (ui::tabIndex (h.root().currentTab), 1);
    EXPECT_EQ (view.selectedBand, a);
    ASSERT_FALSE (statuses.isEmpty());
    // The message counts bands from 1, so index 0 is shown as Band 1.
    EXPECT_EQ (statuses[statuses.size() - 1], "Band 1 is now HARMONICS");

    view.nodeMenuResult (2, a);
    EXPECT_EQ (v (a, "on"), 0.0f);

    // A duplicate of a band that went away meanwhile says so and records nothing.
    startHistory();
    view.nodeMenuResult (3, a);
    EXPECT_EQ (statuses[statuses.size() - 1], "There is no band to duplicate");
    // A stray parameter change would still be pending at this point. Recording it first makes
    // canUndo notice it.
    ui::recordPendingChanges (h.processor);
    EXPECT_FALSE (h.processor.getUndoManager().canUndo());
}

TEST_F (SpectrumMouse, NodeMenuAnsweredAfterTheEditorClosedDoesNothing)
{
    const int a = makeBand (0, 1000.0f, 3.0f);
    click (node (a), Mods (Mods::rightButtonModifier));
    ASSERT_TRUE (menuResult != nullptr);
    // A copy of the callback outlives the view that launched the menu. From the reset on, only the
    // processor may be used, as view refers to a destroyed object.
    auto late = menuResult;
    h.editor.reset();
    late (2);
    EXPECT_EQ (v (a, "on"), 1.0f);
}

TEST_F (SpectrumMouse, InterruptedDragsEndTheirGesturesAndTransactionFirst)
{
    struct Case
    {
        const char* what;
        // Takes the fixture as an argument so that the table can hold plain lambdas without
        // captures.
        std::function<void (SpectrumMouse&)> interrupt;
    };
    const Case cases[] = {
        { "Escape", [] (SpectrumMouse& t) { t.h.root().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Delete", [] (SpectrumMouse& t) { t.h.root().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); } },
        { "right-click during the drag",
          [] (SpectrumMouse& t) { t.press ({ 900.0f, 60.0f }, Mods (Mods::rightButtonModifier | Mods::leftButtonModifier)); } },
        { "a second press during the drag", [] (SpectrumMouse& t) { t.press ({ 900.0f, 60.0f }, Mods (Mods::middleButtonModifier)); } },
        { "tab switch", [] (SpectrumMouse& t) { t.h.root().selectTab (3); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The last case leaves the editor on another tab, and a band of kind 0 must be visible for
        // its node to be pressed.
        h.root().selectTab (0);
        const int a = makeBand (0, 1000.0f, 0.0f);
        startHistory();
        ParameterRecorder recorder (h.processor);

        const auto from = node (a);
        press (from);
        drag (from, from + juce::Point<float> (40.0f, -50.0f));
        // One band is dragged, so three gestures are open: frequency, gain and Q. Without them the
        // interruption would have nothing to end.
        ASSERT_EQ (recorder.openGestures().size(), 3);
        // Read before the interruption, as the value that the rest of the drag must not change.
        const float movedFreq = v (a, "freq");

        c.interrupt (*this);
        EXPECT_TRUE (recorder.openGestures().isEmpty()) << recorder.openGestures().joinIntoString (" ");
        // Only the node drag is ruled out. The press of an interruption may put the view into
        // another mode.
        EXPECT_NE (view.dragMode, 1) << "the node drag is over";

        // The rest of the interrupted drag changes nothing.
        drag (from, from + juce::Point<float> (200.0f, -50.0f));
        release (from, from + juce::Point<float> (200.0f, -50.0f));
        EXPECT_EQ (v (a, "freq"), movedFreq);
        EXPECT_TRUE (recorder.openGestures().isEmpty());
        EXPECT_EQ (recorder.totalBegun, recorder.totalEnded);

        // What follows lands in a transaction of its own: undo it and the move is still there.
        h.processor.setParameterPlain ("b23gain", 5.0f);
        ui::recordPendingChanges (h.processor);
        auto& undo = h.processor.getUndoManager();
        // Steps back over the later edit and anything the interruption recorded, such as a
        // deletion, until the move is on top. canUndo ends the loop if there is no such entry.
        while (undo.getUndoDescription() != "Move band" && undo.canUndo())
            undo.undo();
        EXPECT_EQ (undo.getUndoDescription(), "Move band");
        EXPECT_EQ (v (a, "freq"), movedFreq);
        // Read after the loop, so the comparison below covers only the undo of the move itself.
        const float other = v (23, "gain");
        ASSERT_TRUE (undo.undo());
        EXPECT_NEAR (v (a, "freq"), 1000.0f, 0.01f);
        EXPECT_EQ (v (23, "gain"), other) << "the later edit did not join the move";

        // Frees the slot, since undoing may have brought the band back. The next pass starts with
        // the same free band.
        set (a, "on", 0.0f);
        menus.clear();
    }
}

TEST_F (SpectrumMouse, SelectAllTakesTheBandsShownOnTheTab)
{
    // The bands take slots 0, 1 and 2. The one of kind 0 lies between the others, so the selection
    // on tab 3 has to skip it.
    const int a = makeBand (3, 200.0f, 6.0f), b = makeBand (0, 500.0f, 0.0f), c = makeBand (3, 4000.0f, 6.0f);
    h.root().selectTab (3);
    view.selectAll();
    EXPECT_EQ (view.multiSelection, juce::Array<int> ({ a, c }));
    EXPECT_EQ (view.selectedBand, a);
    EXPECT_EQ (statuses[statuses.size() - 1], "2 bands selected - drag one to move them all, Delete removes them");

    h.root().selectTab (ui::EditorTab::motion);
    view.selectAll();
    // The motion tab shows bands of both kinds, so the band in the middle is included.
    EXPECT_EQ (view.multiSelection, juce::Array<int> ({ a, b, c }));

    // Delete removes the whole selection in one step.
    startHistory();
    h.root().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    for (const int band : { a, b, c })
        EXPECT_EQ (v (band, "on"), 0.0f) << band;
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Delete bands");
    EXPECT_EQ (view.selectedBand, -1);

    set (a, "on", 1.0f);
    // A band is selected before the tab change, so that the empty result is not just what was
    // there before.
    view.selectBand (a);
    h.root().selectTab (ui::EditorTab::resonance);
    view.selectAll();
    EXPECT_EQ (view.selectedBand, -1);
    EXPECT_TRUE (view.multiSelection.isEmpty());
}
