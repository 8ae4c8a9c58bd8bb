// The band card: per kind exactly its controls, attached to the selected band's parameters; switching
// bands re-attaches without touching the previous band; the dynamic refresh, PUNCH, the region choice,
// SOLO, the silent-band warning, knob gestures and the value texts.
#include "support/EditorHarness.h"
#include "support/ParameterRecorder.h"
#include "ui/params/BandCommands.h"
#include "ui/widgets/ValueTexts.h"

using namespace testing_support;

namespace
{
// GoogleTest builds a new fixture for each test, so band values, undo history and solo state never
// carry over from one test to the next.
struct BandCard : ::testing::Test
{
    // Must stay the first member: view and card below are references into the editor it holds, and
    // members are initialised in declaration order.
    EditorHarness h;
    ui::SpectrumView& view = h.root().view;
    ui::NodePanel& card = view.nodePanel;

    float v (int band, const char* suffix) { return h.processor.rawParameterValue (bandParamId (band, suffix)); }
    void set (int band, const char* suffix, float value) { h.processor.setParameterPlain (bandParamId (band, suffix), value); }

    // Writes just these two parameters; the band's others keep their values, so a test that
    // depends on the filter type or the gain sets it itself.
    void makeBand (int band, int kind)
    {
        set (band, "on", 1.0f);
        set (band, "kind", (float) kind);
    }

    // Shows the band's card the way the display does.
    void show (int band)
    {
        // The tab has the same index as the band's kind and is chosen before the band is selected.
        // The assertions below leave this helper only: after a failure here the calling test still
        // runs on.
        h.root().selectTab ((int) v (band, "kind"));
        view.selectBand (band);
        ASSERT_TRUE (card.isVisible());
        ASSERT_EQ (card.band, band);
    }

    struct Control
    {
        const char* name;
        juce::Component* component;
        int kinds; // bit k: visible for kind k
    };

    // Each mask is a sum of kind bits: 0x0b is 1 + 2 + 8, so the target selector belongs to kinds
    // 0, 1 and 3, and 0x7e is every kind but 0. The slope box is left out because its visibility
    // depends on the filter type as well as the kind.
    std::vector<Control> kindControls()
    {
        constexpr int all = 0x7f;
        return {
            { "type", &card.typeBox, 0x01 },          { "region", &card.regionSelector, 0x7e },
            { "place", &card.placeBox, 0x0f },        { "follow", &card.followBox, all },
            { "FREQ", &card.freqKnob, all },          { "GAIN", &card.gainKnob, all },
            { "Q", &card.qKnob, all },                { "RANGE", &card.rangeKnob, 0x01 },
            { "THRESHOLD", &card.thresholdKnob, 0x01 }, { "ATTACK", &card.attackKnob, 0x01 },
            { "RELEASE", &card.releaseKnob, 0x01 },   { "EXT SC", &card.extScPill, 0x01 },
            { "target", &card.targetSelector, 0x0b }, { "flavour", &card.flavourSelector, 0x02 },
            { "character", &card.characterSelector, 0x08 }, { "SUSTAIN", &card.sustainKnob, 0x04 },
            { "ATK TIME", &card.attackTimeKnob, 0x04 }, { "DECAY", &card.decayKnob, 0x04 },
            { "transient mode", &card.transientModeSelector, 0x04 }, { "HAAS", &card.haasKnob, 0x10 },
            { "FEEDBACK", &card.feedbackKnob, 0x20 }, { "PING-PONG", &card.pingPongPill, 0x20 },
            { "delay time", &card.delayTimeBox, 0x20 }, { "SIZE", &card.sizeKnob, 0x40 },
            { "DAMP", &card.dampKnob, 0x40 },         { "PRE-DELAY", &card.preDelayKnob, 0x40 },
            { "SOLO", &card.soloPill, all },          { "BYPASS", &card.bypassPill, all },
            { "DELETE", &card.deleteButton, all },    { "close", &card.closeButton, all },
        };
    }

    // Pairs each knob with the suffix that bandParamId joins to a band number, as in b1gain. Knobs
    // hidden for the current kind are listed too, since the tests expect them to stay attached
    // while invisible.
    std::vector<std::pair<ui::Knob*, const char*>> knobs()
    {
        return { { &card.freqKnob, "freq" },       { &card.gainKnob, "gain" },      { &card.qKnob, "q" },
                 { &card.sustainKnob, "sus" },     { &card.rangeKnob, "dyn" },      { &card.thresholdKnob, "thr" },
                 { &card.attackKnob, "att" },      { &card.releaseKnob, "rel" },    { &card.attackTimeKnob, "tatk" },
                 { &card.decayKnob, "tdec" },      { &card.haasKnob, "haas" },      { &card.feedbackKnob, "dfb" },
                 { &card.sizeKnob, "rsize" },      { &card.dampKnob, "rdamp" },     { &card.preDelayKnob, "rpre" } };
    }

    std::vector<std::pair<juce::ComboBox*, const char*>> boxes()
    {
        return { { &card.typeBox, "type" }, { &card.slopeBox, "slope" }, { &card.placeBox, "place" },
                 { &card.followBox, "track" }, { &card.delayTimeBox, "dtime" } };
    }

    // A snapshot of the band's raw values in suffix order. Tests compare two of them exactly, so
    // even a tiny stray write to the band makes them differ.
    std::vector<float> bandValues (int band)
    {
        std::vector<float> values;
        for (const auto& suffix : bandParamSuffixes)
            values.push_back (v (band, suffix.toRawUTF8()));
        return values;
    }
};
} // namespace

TEST_F (BandCard, EachKindShowsExactlyItsControlsAttachedToTheBand)
{
    // Both caption tables are indexed by kind, so a new kind needs an entry in each.
    const char* gainCaptions[] = { "GAIN", "AMOUNT", "ATTACK", "DRIVE", "WIDTH", "ECHO", "REVERB" };
    const char* qCaptions[] = { "Q", "WIDTH", "WIDTH", "WIDTH", "SPREAD", "SPREAD", "SPREAD" };

    for (int kind = 0; kind < ui::numBandKinds; ++kind)
    {
        SCOPED_TRACE (ui::bandKindName (kind).toStdString());
        // Bands 3 to 9 stand for kinds 0 to 6, so band number and kind are never equal and a
        // mix-up of the two cannot pass unnoticed.
        const int band = 3 + kind;
        makeBand (band, kind);
        set (band, "type", 0.0f);
        show (band);

        EXPECT_EQ (card.kind, kind);
        // For kind 0 the bit is 1, and 0x7e & 1 is 0, so the region selector must be hidden; for
        // kind 1 the bit is 2 and it must show. Hidden controls are thus checked as strictly as
        // visible ones.
        for (const auto& control : kindControls())
            EXPECT_EQ (control.component->isVisible(), (control.kinds & (1 << kind)) != 0) << control.name;
        EXPECT_FALSE (card.slopeBox.isVisible()) << "a bell has no slope";
        EXPECT_EQ (card.gainKnob.label, gainCaptions[kind]);
        EXPECT_EQ (card.qKnob.label, qCaptions[kind]);

        // Every knob and box moves this band's parameter, and follows it.
        for (const auto& [knob, suffix] : knobs())
        {
            auto* parameter = h.processor.getValueTreeState().getParameter (bandParamId (band, suffix));
            // The parameter takes a normalised value while the slider holds the plain one, hence
            // the conversion in the comparison. No message loop runs in between, so the slider
            // must have followed by the time the call returns.
            parameter->setValueNotifyingHost (0.25f);
            EXPECT_NEAR (knob->slider.getValue(), parameter->convertFrom0to1 (0.25f), 1e-3) << suffix;
            // The synchronous notification makes the slider write its parameter before the next
            // line reads it. Going to 0.75 from 0.25 ensures that an unattached knob fails.
            knob->slider.setValue (parameter->convertFrom0to1 (0.75f), juce::sendNotificationSync);
            EXPECT_NEAR (parameter->getValue(), 0.75f, 1e-3f) << suffix;
        }
        for (const auto& [box, suffix] : boxes())
        {
            // Choice parameters hold the zero-based item index as their plain value, so 1 must
            // select the second item.
            set (band, suffix, 1.0f);
            EXPECT_EQ (box->getSelectedItemIndex(), 1) << suffix;
        }
        set (band, "sc", 1.0f);
        EXPECT_TRUE (card.extScPill.getToggleState());
        set (band, "dpp", 1.0f);
        EXPECT_TRUE (card.pingPongPill.getToggleState());
        // These selectors are checked by the parameter id they hold; picking from them is covered
        // by the transient and region tests.
        EXPECT_EQ (card.targetSelector.paramId, bandParamId (band, "target"));
        EXPECT_EQ (card.characterSelector.paramId, bandParamId (band, "char"));
        EXPECT_EQ (card.flavourSelector.paramId, bandParamId (band, "hmode"));
        EXPECT_EQ (card.transientModeSelector.paramId, bandParamId (band, "tmode"));
    }
}

TEST_F (BandCard, GainTextFollowsTheKind)
{
    // The same slider value of 12 reads differently per kind: 12 of 24 gives 50 %, the width is
    // the linear gain 10^(12/20) = 3.98, or 398 %, and the two effect kinds stop at +6.0 dB.
    const std::pair<int, const char*> cases[] = { { 0, "+12.0 dB" }, { 1, "50 %" }, { 2, "+12.0 dB" }, { 3, "50 %" },
                                                  { 4, "398 %" },   { 5, "+6.0 dB" }, { 6, "+6.0 dB" } };
    for (const auto& [kind, text] : cases)
    {
        makeBand (kind, kind);
        show (kind);
        EXPECT_EQ (card.gainKnob.slider.getTextFromValue (12.0), juce::String (text)) << kind;
    }
}

TEST_F (BandCard, SwitchingBandsReattachesWithoutTouchingThePreviousBand)
{
    // The two bands get different values for each listed parameter, so a control that kept the old
    // band's value, or wrote it into the new one, would show.
    makeBand (5, 0);
    makeBand (7, 0);
    const std::pair<const char*, float> five[] = { { "type", 3.0f }, { "slope", 4.0f }, { "place", 2.0f }, { "track", 1.0f },
                                                   { "dtime", 7.0f }, { "gain", -4.0f }, { "sc", 1.0f }, { "byp", 1.0f } };
    const std::pair<const char*, float> seven[] = { { "type", 1.0f }, { "slope", 0.0f }, { "place", 4.0f }, { "track", 3.0f },
                                                    { "dtime", 2.0f }, { "gain", 9.0f }, { "sc", 0.0f }, { "byp", 0.0f } };
    for (const auto& [suffix, value] : five)
        set (5, suffix, value);
    for (const auto& [suffix, value] : seven)
        set (7, suffix, value);

    show (5);
    // Taken once band 5 is already on the card, so the comparison measures the switch to band 7
    // alone.
    const auto before = bandValues (5);
    show (7);
    EXPECT_EQ (bandValues (5), before);
    EXPECT_EQ (card.typeBox.getSelectedItemIndex(), 1);
    EXPECT_EQ (card.placeBox.getSelectedItemIndex(), 4);
    EXPECT_EQ (card.followBox.getSelectedItemIndex(), 3);
    EXPECT_FALSE (card.bypassPill.getToggleState());

    // The card now edits band 7 only.
    card.typeBox.setSelectedItemIndex (6, juce::sendNotificationSync);
    // Edits through the controls must land in band 7; the snapshot of band 5 then shows that no
    // old attachment is still listening.
    card.gainKnob.slider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (v (7, "type"), 6.0f);
    EXPECT_NEAR (v (7, "gain"), 2.0f, 0.006f);
    EXPECT_EQ (bandValues (5), before);

    // Hidden, the card stays linked to its last band until it is given another.
    view.selectBand (-1);
    EXPECT_FALSE (card.isVisible());
    // Clears the band number but not the attachments: the place box still follows band 7 below.
    card.setBand (-1);
    EXPECT_EQ (card.band, -1);
    set (7, "place", 1.0f);
    EXPECT_EQ (card.placeBox.getSelectedItemIndex(), 1);
    EXPECT_EQ (bandValues (5), before);
}

TEST_F (BandCard, CutTypesShowTheSlopeAndDisableGain)
{
    makeBand (2, 0);
    set (2, "type", 3.0f);
    show (2);
    // Type 3 is a cut, which has no gain to set, so gain, its dynamic range and the target are
    // disabled while the slope appears.
    EXPECT_TRUE (card.slopeBox.isVisible());
    EXPECT_FALSE (card.gainKnob.slider.isEnabled());
    EXPECT_FALSE (card.rangeKnob.slider.isEnabled());
    EXPECT_FALSE (card.targetSelector.isEnabled());

    card.typeBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (v (2, "type"), 0.0f);
    // The box has already written the new type; this call re-reads it and brings the slope's
    // visibility and the enabled states into line.
    card.updateDynamicControls();
    EXPECT_FALSE (card.slopeBox.isVisible());
    EXPECT_TRUE (card.gainKnob.slider.isEnabled());
    EXPECT_TRUE (card.rangeKnob.slider.isEnabled());
    EXPECT_TRUE (card.targetSelector.isEnabled());

    set (2, "type", 7.0f); // Tilt has a gain and no slope
    card.updateDynamicControls();
    EXPECT_FALSE (card.slopeBox.isVisible());
    EXPECT_TRUE (card.gainKnob.slider.isEnabled());
}

TEST_F (BandCard, PunchLiftsTheAttackAndCompressesTheBodyInOneStep)
{
    struct Case
    {
        float sus, gain, expectSus, expectGain;
    };
    // The first case starts with a raised sustain and a lowered attack, which PUNCH replaces with
    // -8 and +6. The second already lifts the attack and lowers the sustain, so its values must
    // survive the switch.
    for (const auto& c : { Case { 3.0f, -2.0f, -8.0f, 6.0f }, Case { -4.0f, 2.0f, -4.0f, 2.0f } })
    {
        makeBand (4, 2);
        set (4, "tmode", 0.0f);
        set (4, "sus", c.sus);
        set (4, "gain", c.gain);
        show (4);
        EXPECT_EQ (card.gainKnob.label, "ATTACK");
        // Record first, then clear: setup writes still pending at the clear could enter the
        // history afterwards and spoil the count of one step below.
        ui::recordPendingChanges (h.processor);
        h.processor.getUndoManager().clearUndoHistory();

        // Calls the selector's handler directly with index 1, the PUNCH mode. The captions change
        // within this call, without a separate refresh.
        card.transientModeSelector.onPick (1);
        EXPECT_EQ (v (4, "tmode"), 1.0f);
        EXPECT_NEAR (v (4, "sus"), c.expectSus, 0.006f);
        EXPECT_NEAR (v (4, "gain"), c.expectGain, 0.006f);
        EXPECT_EQ (card.gainKnob.label, "PUNCH");
        EXPECT_EQ (card.sustainKnob.label, "COMP");

        auto& undo = h.processor.getUndoManager();
        EXPECT_EQ (undo.getUndoDescription(), "Transient mode");
        EXPECT_EQ (undo.getUndoDescriptions().size(), 1);
        // One undo has to bring back mode, sustain and gain together. It changes the parameters
        // behind the card's back, so the captions are checked only after updateDynamicControls.
        ASSERT_TRUE (undo.undo());
        EXPECT_EQ (v (4, "tmode"), 0.0f);
        EXPECT_NEAR (v (4, "sus"), c.sus, 0.006f);
        EXPECT_NEAR (v (4, "gain"), c.gain, 0.006f);
        card.updateDynamicControls();
        EXPECT_EQ (card.gainKnob.label, "ATTACK");
        EXPECT_EQ (card.sustainKnob.label, "SUSTAIN");
    }
}

TEST_F (BandCard, RegionChoiceWritesTheTypeInAnUnnamedStep)
{
    makeBand (6, 1);
    set (6, "type", 3.0f);
    show (6);
    // The selector has no entry for type 3 and falls back to index 0; showing the card must not be
    // confused with choosing BELL, which writes type 0.
    EXPECT_EQ (card.regionSelector.currentIndex(), 0) << "a cut shows BELL";
    ui::recordPendingChanges (h.processor);
    h.processor.getUndoManager().clearUndoHistory();
    // Opens a named step so that the empty description below proves something: had the choice
    // joined this step, the description would still read Earlier.
    h.processor.getUndoManager().beginNewTransaction ("Earlier");

    // A press at x = 80 falls on the second region, so type 1 is expected; the later picks go
    // through the handler instead.
    card.regionSelector.mouseDown (mouseEvent (card.regionSelector, { 80.0f, 10.0f }, { 80.0f, 10.0f }, false));
    EXPECT_EQ (v (6, "type"), 1.0f);
    EXPECT_EQ (card.regionSelector.currentIndex(), 1);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "");
    card.regionSelector.onPick (2);
    EXPECT_EQ (card.regionSelector.currentIndex(), 2);
    card.regionSelector.onPick (0);
    EXPECT_EQ (v (6, "type"), 0.0f);
}

TEST_F (BandCard, SoloAuditionsTheBandAndFollowsChangesElsewhere)
{
    makeBand (8, 0);
    show (8);
    card.soloPill.triggerClick();
    // triggerClick posts the click rather than running it, so the message loop has to deliver it
    // before soloBand is read. The second click takes the solo off again, which is stored as -1.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (h.processor.soloBand.load(), 8);
    card.soloPill.triggerClick();
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (h.processor.soloBand.load(), -1);

    // Writes the processor's value directly, as a change made elsewhere would. The pill is lit
    // only when the soloed band is the card's own, so band 3 turns it off.
    h.processor.soloBand = 8;
    card.updateDynamicControls();
    EXPECT_TRUE (card.soloPill.getToggleState());
    h.processor.soloBand = 3;
    card.updateDynamicControls();
    EXPECT_FALSE (card.soloPill.getToggleState());
}

TEST_F (BandCard, DeleteAndCloseActOnTheSelectedBand)
{
    makeBand (9, 0);
    show (9);
    card.deleteButton.triggerClick();
    ASSERT_TRUE (pumpPostedMessages());
    // Deleting switches the band off, under a named undo step, and hides the card.
    EXPECT_EQ (v (9, "on"), 0.0f);
    EXPECT_EQ (h.processor.getUndoManager().getUndoDescription(), "Delete band");
    EXPECT_FALSE (card.isVisible());

    makeBand (10, 0);
    show (10);
    card.closeButton.triggerClick();
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (v (10, "on"), 1.0f) << "the band stays";
    EXPECT_EQ (view.selectedBand, -1);
    EXPECT_FALSE (card.isVisible());
}

TEST_F (BandCard, OnlyTheFirstFourDelayBandsAreHeard)
{
    // Places go by ascending band number: 2, 5, 7 and 9 take the four, which leaves 11 silent. If
    // the reverb on band 3 counted, 9 would be fifth and the second check would fail.
    for (const int band : { 2, 5, 7, 9, 11 })
        makeBand (band, 5);
    makeBand (3, 6); // other kinds do not count

    show (11);
    EXPECT_TRUE (card.isSilentEffectBand());
    show (9);
    EXPECT_FALSE (card.isSilentEffectBand());
    // With 5 off the delays are 2, 7, 9 and 11, so 11 moves up to fourth and is heard.
    set (5, "on", 0.0f);
    show (11);
    EXPECT_FALSE (card.isSilentEffectBand());
    set (11, "on", 0.0f);
    EXPECT_TRUE (card.isSilentEffectBand()) << "a band that is off is silent whatever the others do";
}

TEST_F (BandCard, KnobDragsOpenOneGestureAndCloseItAlsoWhenInterrupted)
{
    makeBand (1, 0);
    show (1);
    ParameterRecorder recorder (h.processor);
    auto& slider = card.gainKnob.slider;
    // Local coordinates of the slider. Screen y grows downwards, so subtracting from it drags up
    // and raises the value.
    const juce::Point<float> centre = slider.getLocalBounds().getCentre().toFloat();

    slider.mouseDown (mouseEvent (slider, centre, centre, false));
    slider.mouseDrag (mouseEvent (slider, centre - juce::Point<float> (0.0f, 30.0f), centre, true));
    slider.mouseDrag (mouseEvent (slider, centre - juce::Point<float> (0.0f, 60.0f), centre, true));
    // Two drag events have passed, yet just one gesture may be open, and it must stay open until
    // the mouse is released.
    EXPECT_EQ (recorder.openGestures(), juce::StringArray ("b1gain"));
    slider.mouseUp (mouseEvent (slider, centre - juce::Point<float> (0.0f, 60.0f), centre, true));
    EXPECT_TRUE (recorder.openGestures().isEmpty());
    EXPECT_EQ (recorder.begun["b1gain"], 1);
    EXPECT_GT (v (1, "gain"), 0.0f);

    // Escape in the middle of a drag closes the gesture; the rest of that drag is ignored.
    recorder.clear();
    // The recorder was cleared just before, so the count of one below belongs to this drag alone.
    slider.mouseDown (mouseEvent (slider, centre, centre, false));
    slider.mouseDrag (mouseEvent (slider, centre + juce::Point<float> (0.0f, 30.0f), centre, true));
    h.root().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (recorder.openGestures().isEmpty());
    EXPECT_EQ (recorder.begun["b1gain"], 1);
    const float afterEscape = v (1, "gain");
    // Moves much further down than before Escape; if the drag were still live, the gain would
    // change and a further gesture might open. Equal begin and end totals rule out the latter
    // being left open.
    slider.mouseDrag (mouseEvent (slider, centre + juce::Point<float> (0.0f, 90.0f), centre, true));
    slider.mouseUp (mouseEvent (slider, centre + juce::Point<float> (0.0f, 90.0f), centre, true));
    EXPECT_EQ (v (1, "gain"), afterEscape);
    EXPECT_EQ (recorder.totalBegun, recorder.totalEnded);

    // Switching the card to another band in the middle of a drag closes the first band's gesture.
    makeBand (2, 0);
    show (1);
    recorder.clear();
    slider.mouseDown (mouseEvent (slider, centre, centre, false));
    slider.mouseDrag (mouseEvent (slider, centre - juce::Point<float> (0.0f, 30.0f), centre, true));
    // No mouseUp is sent, so the gesture can be closed only by the switch itself. Left open, it
    // would hold a parameter the card no longer shows.
    card.setBand (2);
    EXPECT_TRUE (recorder.openGestures().isEmpty());
}

TEST (BandValueTexts, DbAndKindTexts)
{
    // The sign follows the rounded text: 0.04 rounds to zero and gets no plus, 0.06 rounds to 0.1
    // and does. At 0.05, on the rounding edge, just the missing plus is required.
    EXPECT_EQ (ui::formatDb (0.04f), "0.0 dB");
    EXPECT_EQ (ui::formatDb (0.06f), "+0.1 dB");
    EXPECT_EQ (ui::formatDb (-3.2f), "-3.2 dB");
    EXPECT_FALSE (ui::formatDb (0.05f).startsWith ("+"));

    // Each row is kind, value, text. The rows cover the limits: 40 of 24 would be 167 % but reads
    // 125 %, 10 dB of echo stops at +6.0, and -29.95 already counts as off. A cut that rounds to
    // nothing drops the word cut.
    const std::tuple<int, float, const char*> cases[] = {
        { 3, 24.0f, "100 %" }, { 3, 40.0f, "125 %" }, { 1, -12.0f, "cut 50 %" }, { 1, -0.04f, "0 %" },
        { 4, -30.0f, "mono" }, { 4, 0.0f, "100 %" },  { 5, 10.0f, "+6.0 dB" },  { 6, -29.95f, "off" },
        { 5, -12.0f, "-12.0 dB" }, { 0, 3.0f, "+3.0 dB" }, { 2, -1.0f, "-1.0 dB" },
    };
    for (const auto& [kind, value, text] : cases)
        EXPECT_EQ (ui::formatKindValue (kind, value), juce::String (text)) << kind << " " << value;

    // Takes a linear level: 0.1 is 20 * log10(0.1) = -20 dB. The dash covers tiny levels as well
    // as zero, since 1e-7 would be -140 dB.
    EXPECT_EQ (ui::NodePanel::harmonicLevelText (0.0f), "-");
    EXPECT_EQ (ui::NodePanel::harmonicLevelText (1e-7f), "-");
    EXPECT_EQ (ui::NodePanel::harmonicLevelText (0.1f), "-20.0 dB");
}
