// Band editing commands on the processor: the starting values of each kind, conversion rules,
// duplication, full and empty cases, and one named undo transaction per command.
#include "support/ParameterRecorder.h"
#include "support/TestProcessor.h"
#include "ui/params/BandCommands.h"

using namespace testing_support;

namespace
{
// Each test starts from a new processor. The table-driven tests build their own local one for each
// row instead, so that no value or undo step carries over between rows.
struct BandCommands : ::testing::Test
{
    QuorvaneProcessor p;

    // Both helpers use plain units, such as 1000 for a frequency, not the normalised 0 to 1 range.
    float v (int band, const char* suffix) { return p.rawParameterValue (bandParamId (band, suffix)); }
    void set (int band, const char* suffix, float value) { p.setParameterPlain (bandParamId (band, suffix), value); }

    // Starts the history afresh with everything written so far already in the tree.
    void startHistory()
    {
        // The order matters: values still waiting to be written would otherwise enter the history
        // after it was cleared and show up as a transaction of the command under test.
        ui::recordPendingChanges (p);
        p.getUndoManager().clearUndoHistory();
    }

    // The command left exactly one transaction, of this name.
    void expectOneTransaction (const juce::String& name)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        auto& undo = p.getUndoManager();
        ASSERT_TRUE (undo.canUndo());
        EXPECT_EQ (undo.getUndoDescription(), name);
        juce::StringArray names;
        // The test comes before the decrement, so the body sees size - 1 down to 0, and an empty
        // history runs it zero times. The names serve only the failure message.
        for (auto i = undo.getUndoDescriptions().size(); i-- > 0;)
            names.add (undo.getUndoDescriptions()[(int) i]);
        // The name alone would not do: a command that split its writes over two transactions of
        // the same name would pass that check and fail here.
        EXPECT_EQ (undo.getUndoDescriptions().size(), 1) << names.joinIntoString (", ").toStdString();
    }

    void turnAllOn()
    {
        for (int band = 0; band < numBands; ++band)
            set (band, "on", 1.0f);
    }
};

// One row is a click and what it must produce: tab, kindArg, freq, gain and xFraction go into the
// request, and the remaining numbers are the values expected in the band.
struct AddCase
{
    const char* what;
    // A kindArg of -1 leaves the kind to the tab. Any other value wins over the tab: tab 0 with
    // kindArg 4 gives a band of kind 4.
    int tab, kindArg;
    // xFraction matters near the edges: 12 kHz at 0.96 becomes a high cut, although the frequency
    // rule alone asks for more than 15 kHz.
    float freq, gain, xFraction;
    int kind, type;
    // The gain is often not the clicked one: the cut rows click at 5 and expect 0, and a bell
    // clicked at 45 is limited to 30.
    float expectGain, q;
};

// Defaults of every band parameter not named in a case: gain 0, q 1.
const AddCase addCases[] = {
    { "EQ far left: low cut", 0, -1, 20.0f, 5.0f, 0.0f, 0, 3, 0.0f, 0.7071f },
    { "EQ below 32 Hz: low cut", 0, -1, 30.0f, 5.0f, 0.1f, 0, 3, 0.0f, 0.7071f },
    { "EQ centre above 0 dB: bell", 0, -1, 1000.0f, 7.5f, 0.5f, 0, 0, 7.5f, 1.0f },
    { "EQ bell gain limited", 0, -1, 1000.0f, 45.0f, 0.5f, 0, 0, 30.0f, 1.0f },
    { "EQ right edge: high cut", 0, -1, 12000.0f, 5.0f, 0.96f, 0, 4, 0.0f, 0.7071f },
    { "EQ above 15 kHz: high cut", 0, -1, 16000.0f, 5.0f, 0.9f, 0, 4, 0.0f, 0.7071f },
    { "MOTION near 0 dB: moving bell +6", 8, -1, 1000.0f, 0.5f, 0.5f, 0, 0, 6.0f, 1.4f },
    { "MOTION far below: -30", 8, -1, 1000.0f, -40.0f, 0.5f, 0, 0, -30.0f, 1.4f },
    { "MOTION menu harmonics", 8, 1, 1000.0f, 10.0f, 0.5f, 1, 0, 10.0f, 1.2f },
    { "Harmonics below 0 dB: never a cut", 1, -1, 1000.0f, -10.0f, 0.5f, 1, 0, 4.0f, 1.2f },
    { "Harmonics high", 1, -1, 1000.0f, 28.0f, 0.5f, 1, 0, 24.0f, 1.2f },
    { "Transient limited to 12", 2, -1, 1000.0f, 20.0f, 0.5f, 2, 0, 12.0f, 0.8f },
    { "Saturation", 3, -1, 1000.0f, 10.0f, 0.5f, 3, 0, 10.0f, 0.9f },
    { "Width at 5 kHz: high shelf, +4 near 0", 4, -1, 5000.0f, 0.5f, 0.6f, 4, 2, 4.0f, 0.7f },
    { "Width at 100 Hz: low shelf, limited to 9", 4, -1, 100.0f, 15.0f, 0.2f, 4, 1, 9.0f, 0.7f },
    { "Width at 1 kHz: bell", 4, -1, 1000.0f, -12.0f, 0.5f, 4, 0, -12.0f, 0.7f },
    { "Delay above -3 dB: -10", 5, -1, 1000.0f, 0.0f, 0.5f, 5, 0, -10.0f, 0.9f },
    { "Delay low: at least -24", 5, -1, 1000.0f, -28.0f, 0.5f, 5, 0, -24.0f, 0.9f },
    { "Delay between", 5, -1, 1000.0f, -5.0f, 0.5f, 5, 0, -5.0f, 0.9f },
    { "Reverb above -3 dB: -9", 6, -1, 1000.0f, 2.0f, 0.5f, 6, 0, -9.0f, 0.8f },
    { "Add menu kind on another tab", 0, 4, 5000.0f, 0.0f, 0.6f, 4, 2, 4.0f, 0.7f },
};
} // namespace

TEST_F (BandCommands, AddBandGivesEachKindItsStartingValues)
{
    for (const auto& c : addCases)
    {
        SCOPED_TRACE (c.what);
        // With every band still off, the lowest free one is band 0, which the lookups below rely
        // on.
        QuorvaneProcessor fresh;
        ui::AddRequest request;
        request.kind = c.kindArg;
        request.tab = ui::tabAt (c.tab);
        request.freq = c.freq;
        request.gain = c.gain;
        request.xFraction = c.xFraction;

        ASSERT_EQ (ui::addBand (fresh, request), 0);
        const auto value = [&] (const char* suffix) { return fresh.rawParameterValue (bandParamId (0, suffix)); };
        EXPECT_EQ (value ("on"), 1.0f);
        EXPECT_EQ ((int) value ("kind"), c.kind);
        EXPECT_EQ ((int) value ("type"), c.type);
        EXPECT_NEAR (value ("gain"), c.expectGain, 0.006f);
        EXPECT_NEAR (value ("q"), c.q, 1e-3f);
        // The tolerance is relative, 0.01 percent: 0.002 Hz at 20 Hz and 1.6 Hz at 16 kHz.
        EXPECT_NEAR (value ("freq"), c.freq, c.freq * 1e-4f);

        // Depends on the tab and not on the kind, so the harmonics band added from the motion tab
        // must move as well.
        const bool motion = c.tab == ui::tabIndex (ui::EditorTab::motion);
        EXPECT_EQ (value ("mot"), motion ? 1.0f : 0.0f);
        EXPECT_EQ (fresh.hasCustomSteps[0].load(), motion);
        // Including motion in the condition skips the loop for the other tabs. A moving band
        // starts with full and zero steps in turn: 1, 0, 1, 0 and so on.
        for (int step = 0; motion && step < numMotionSteps; ++step)
            EXPECT_EQ (fresh.motionStep (0, step), step % 2 == 0 ? 1.0f : 0.0f) << step;
    }
}

TEST_F (BandCommands, AddBandResetsTheFreedBandAndTurnsItOnLast)
{
    // Band 0 is taken, so the command has to pick band 1, which the next lines fill with
    // leftovers.
    set (0, "on", 1.0f);
    // Only the first entry names std::pair; it fixes the element type that the other braces are
    // converted to.
    for (const auto& [suffix, value] : { std::pair { "kind", 5.0f }, { "dyn", 6.0f }, { "place", 2.0f }, { "byp", 1.0f },
                                         { "dtime", 11.0f }, { "sus", -7.0f }, { "track", 3.0f } })
        set (1, suffix, value);
    // A single step is enough to give the band a custom pattern, which the add must drop again.
    p.setMotionStep (1, 3, 0.3f);
    startHistory();

    // Created after the setup, so it sees the writes of the command and none of the preparation.
    ParameterRecorder recorder (p);
    ui::AddRequest request;
    request.tab = ui::EditorTab::eq;
    request.freq = 500.0f;
    request.gain = 3.0f;
    ASSERT_EQ (ui::addBand (p, request), 1);

    EXPECT_EQ (v (1, "kind"), 0.0f);
    EXPECT_EQ (v (1, "dyn"), 0.0f);
    EXPECT_EQ (v (1, "place"), 0.0f);
    EXPECT_EQ (v (1, "byp"), 0.0f);
    EXPECT_EQ (v (1, "track"), 0.0f);
    EXPECT_EQ (v (1, "sus"), 0.0f);
    EXPECT_FALSE (p.hasCustomSteps[1].load());
    ASSERT_FALSE (recorder.changes.isEmpty());
    // As the last write is the one that turns the band on, nothing can meet an active band that
    // still has kind 5 or the old delay time.
    EXPECT_EQ (recorder.changes[recorder.changes.size() - 1], "b1on");
    EXPECT_EQ (recorder.countOf ("b1on"), 2) << "the reset to off, then on as the last write";
    // Every gesture begun must also be ended, or a host would go on treating the control as held.
    EXPECT_TRUE (recorder.openGestures().isEmpty());

    expectOneTransaction ("Add band");
    // One undo has to reverse both the reset and the new values, so the leftovers of the unused
    // band return too, not just its off state.
    ASSERT_TRUE (p.getUndoManager().undo());
    EXPECT_EQ (v (1, "on"), 0.0f);
    EXPECT_EQ (v (1, "kind"), 5.0f);
    EXPECT_EQ (v (1, "dtime"), 11.0f);
    ASSERT_TRUE (p.getUndoManager().redo());
    EXPECT_EQ (v (1, "on"), 1.0f);
    EXPECT_EQ (v (1, "kind"), 0.0f);
    EXPECT_NEAR (v (1, "gain"), 3.0f, 0.006f);
}

TEST_F (BandCommands, ConversionKeepsWhatTheNewKindCanUse)
{
    // The first numbers describe the band before the conversion, those from toKind on the target
    // and the band expected afterwards.
    struct Case
    {
        const char* what;
        int fromKind, fromType;
        float gain, q;
        int toKind, type;
        float expectGain, expectQ;
    };
    // Gain and Q follow the new kind. A harmonics cut of -10 turns into a drive of +10, while
    // going back to EQ limits 18 to 12 and -20 to -12. A Q of 8 is too narrow for saturation and
    // becomes its 0.9, a Q of 2 survives the change to Width, and EQ accepts even 9.
    const Case cases[] = {
        { "harmonics cut becomes saturation drive", 1, 0, -10.0f, 1.0f, 3, 0, 10.0f, 1.0f },
        { "a narrow band takes the kind's Q", 0, 0, 6.0f, 8.0f, 3, 0, 6.0f, 0.9f },
        { "a broad band keeps its Q", 0, 0, 6.0f, 2.0f, 4, 0, 6.0f, 2.0f },
        { "Width keeps a low shelf", 0, 1, 6.0f, 1.0f, 4, 1, 6.0f, 1.0f },
        { "Width keeps a high shelf", 0, 2, 6.0f, 1.0f, 4, 2, 6.0f, 1.0f },
        { "Width turns a cut into a bell", 0, 3, 0.0f, 1.0f, 4, 0, 4.0f, 1.0f },
        { "EQ brings 18 dB back to 12", 3, 0, 18.0f, 0.9f, 0, 0, 12.0f, 0.9f },
        { "EQ brings -20 dB back to -12", 2, 0, -20.0f, 0.8f, 0, 0, -12.0f, 0.8f },
        { "EQ keeps 8 dB", 3, 0, 8.0f, 0.9f, 0, 0, 8.0f, 0.9f },
        { "EQ keeps a narrow Q", 1, 0, 8.0f, 9.0f, 0, 0, 8.0f, 9.0f },
        { "Delay from a boost", 0, 0, 6.0f, 1.0f, 5, 0, -10.0f, 1.0f },
        { "Reverb from a deep cut", 0, 0, -28.0f, 1.0f, 6, 0, -24.0f, 1.0f },
        { "Transient from a big boost", 0, 0, 20.0f, 1.0f, 2, 0, 12.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorvaneProcessor fresh;
        // These stand in for the fixture's helpers, which work on p and not on the processor of
        // this row.
        const auto setValue = [&] (const char* suffix, float value) { fresh.setParameterPlain (bandParamId (2, suffix), value); };
        const auto value = [&] (const char* suffix) { return fresh.rawParameterValue (bandParamId (2, suffix)); };
        setValue ("on", 1.0f);
        setValue ("kind", (float) c.fromKind);
        setValue ("type", (float) c.fromType);
        setValue ("gain", c.gain);
        setValue ("q", c.q);
        // A click at 5 kHz would make a Width band a high shelf, type 2. The rows that turn a bell
        // into Width expect type 0, so they fail if that rule reaches conversions.
        setValue ("freq", 5000.0f); // the frequency rule for shelves is for clicks only
        fresh.setMotionStep (2, 0, 0.5f);
        // The same two steps as startHistory, in the same order, for the local processor.
        ui::recordPendingChanges (fresh);
        fresh.getUndoManager().clearUndoHistory();

        ASSERT_TRUE (ui::changeBandKind (fresh, 2, c.toKind));
        EXPECT_EQ ((int) value ("kind"), c.toKind);
        EXPECT_EQ ((int) value ("type"), c.type);
        EXPECT_NEAR (value ("gain"), c.expectGain, 0.006f);
        EXPECT_NEAR (value ("q"), c.expectQ, 1e-3f);
        EXPECT_EQ (value ("on"), 1.0f);
        EXPECT_TRUE (fresh.hasCustomSteps[2].load()) << "the custom pattern stays";
        EXPECT_EQ (fresh.getUndoManager().getUndoDescription(), "Change band kind");
        // A single undo must restore kind, gain and Q together, since the conversion may have
        // changed all three.
        ASSERT_TRUE (fresh.getUndoManager().undo());
        EXPECT_EQ ((int) value ("kind"), c.fromKind);
        EXPECT_NEAR (value ("gain"), c.gain, 0.006f);
        EXPECT_NEAR (value ("q"), c.q, 1e-3f);
    }
}

TEST_F (BandCommands, ConversionToTheSameKindOrOfNoBandDoesNothing)
{
    set (4, "on", 1.0f);
    set (4, "kind", 3.0f);
    startHistory();
    EXPECT_FALSE (ui::changeBandKind (p, 4, 3));
    // The indices -1 and numBands lie just outside the valid range on either side; both must be
    // refused without touching a parameter.
    EXPECT_FALSE (ui::changeBandKind (p, -1, 2));
    EXPECT_FALSE (ui::changeBandKind (p, numBands, 2));
    EXPECT_FALSE (p.getUndoManager().canUndo());
    // Indices count from 0 but texts from 1, so band 2 is called "Band 3".
    EXPECT_EQ (ui::bandIsNowText (2, 3), "Band 3 is now SATURATION");
}

TEST_F (BandCommands, DuplicateCopiesEverythingAThirdOfAnOctaveUpAndTurnsTheCopyOnLast)
{
    // With bands 0 and 3 on, the copy belongs in band 1, the lowest free one, and not next to its
    // source.
    set (0, "on", 1.0f);
    set (3, "on", 1.0f);
    // Values chosen to be distinctive, so that a suffix left out of the copy shows up as a
    // difference.
    const std::pair<const char*, float> source[] = { { "type", 2.0f }, { "freq", 1000.0f }, { "gain", -4.5f }, { "q", 3.3f },
                                                     { "slope", 4.0f }, { "place", 3.0f }, { "target", 2.0f }, { "dyn", -5.0f },
                                                     { "thr", -30.0f }, { "sc", 1.0f }, { "kind", 6.0f }, { "rsize", 0.9f },
                                                     { "rpre", 55.0f }, { "byp", 1.0f }, { "mot", 0.4f }, { "track", 2.0f } };
    for (const auto& [suffix, value] : source)
        set (3, suffix, value);
    set (1, "dfb", 0.9f); // the target's own old values are all overwritten
    startHistory();

    ParameterRecorder recorder (p);
    const auto result = ui::duplicateBand (p, 3);
    ASSERT_EQ (result.band, 1);
    EXPECT_TRUE (result.failure.isEmpty());

    // Running over the full suffix list means that a band parameter added later is covered without
    // a change here.
    for (const auto& suffix : bandParamSuffixes)
    {
        if (suffix != "freq")
        {
            EXPECT_EQ (v (1, suffix.toRawUTF8()), v (3, suffix.toRawUTF8())) << suffix;
        }
    }
    // The factor is 1.26 and not the exact cube root of 2: that would give 1259.92, which this
    // tolerance rejects.
    EXPECT_NEAR (v (1, "freq"), 1260.0f, 0.01f);
    EXPECT_FALSE (p.hasCustomSteps[1].load());

    // The copy must not play with its old settings while the others arrive: "on" is written once, last.
    EXPECT_EQ (recorder.countOf ("b1on"), 1);
    EXPECT_EQ (recorder.changes[recorder.changes.size() - 1], "b1on");
    EXPECT_TRUE (recorder.openGestures().isEmpty());
    // As many gestures begun as values written rules out one gesture stretched over several
    // writes.
    EXPECT_EQ (recorder.totalBegun, recorder.changes.size()) << "every write in its own gesture";

    expectOneTransaction ("Duplicate band");
    ASSERT_TRUE (p.getUndoManager().undo());
    EXPECT_EQ (v (1, "on"), 0.0f);
    EXPECT_EQ (v (1, "kind"), 0.0f);
    // The free band's own old value comes back too, not a default.
    EXPECT_NEAR (v (1, "dfb"), 0.9f, 1e-3f);
    ASSERT_TRUE (p.getUndoManager().redo());
    EXPECT_EQ (v (1, "on"), 1.0f);
    EXPECT_EQ (v (1, "kind"), 6.0f);
}

TEST_F (BandCommands, DuplicateClampsAt20kHzAndCopiesOnlyACustomPattern)
{
    for (const bool custom : { false, true })
    {
        SCOPED_TRACE (custom ? "with a custom pattern" : "following the global pattern");
        QuorvaneProcessor fresh;
        fresh.setParameterPlain ("b0on", 1.0f);
        // 16000 times 1.26 is 20160, just over the limit, so the copy must stop at 20000.
        fresh.setParameterPlain ("b0freq", 16000.0f);
        fresh.setParameterPlain ("b1on", 1.0f);
        fresh.setMotionStep (1, 2, 0.7f); // the target's own pattern is dropped either way
        // Band 1 has to be off again, or the copy would go to band 2.
        fresh.setParameterPlain ("b1on", 0.0f);
        if (custom)
            for (int step = 0; step < numMotionSteps; ++step)
                fresh.setMotionStep (0, step, (float) step / 15.0f);

        ASSERT_EQ (ui::duplicateBand (fresh, 0).band, 1);
        EXPECT_FLOAT_EQ (fresh.rawParameterValue ("b1freq"), 20000.0f);
        EXPECT_EQ (fresh.hasCustomSteps[1].load(), custom);
        // Also holds without a custom pattern, as both bands then read the global one.
        for (int step = 0; step < numMotionSteps; ++step)
            EXPECT_FLOAT_EQ (fresh.motionStep (1, step), fresh.motionStep (0, step)) << step;
    }
}

TEST_F (BandCommands, NothingToDoReportsWhatHappenedAndRecordsNoTransaction)
{
    set (5, "on", 1.0f);
    startHistory();

    // Two indices outside the range and one band that exists but is off: all three count as no
    // band to duplicate.
    for (const int source : { -1, 2, numBands })
    {
        const auto result = ui::duplicateBand (p, source);
        EXPECT_EQ (result.band, -1) << source;
        EXPECT_EQ (result.failure, "There is no band to duplicate") << source;
    }
    // Band 0 would have been the target, so it shows that a refused copy wrote nothing.
    EXPECT_EQ (v (0, "on"), 0.0f);
    EXPECT_FALSE (p.getUndoManager().canUndo());

    turnAllOn();
    startHistory();
    ui::AddRequest request;
    EXPECT_EQ (ui::addBand (p, request), -1);
    // Band 5 is a valid source here, so the only reason left to fail is the lack of a free band.
    const auto result = ui::duplicateBand (p, 5);
    EXPECT_EQ (result.band, -1);
    EXPECT_EQ (result.failure, "All 24 bands are in use");
    EXPECT_EQ (ui::allBandsInUseText(), "All 24 bands are in use");
    EXPECT_FALSE (p.getUndoManager().canUndo());
}

TEST_F (BandCommands, DeleteTurnsBandsOffEndsTheirPatternsAndTheirAudition)
{
    for (const int band : { 2, 6, 9 })
    {
        set (band, "on", 1.0f);
        set (band, "gain", 5.0f);
        p.setMotionStep (band, 0, 0.25f);
    }
    // The audition is on one of the bands about to go; left there, it would point at a band that
    // is off.
    p.soloBand = 6;
    startHistory();

    ui::deleteBands (p, { 6, 9 }, "Delete bands");
    EXPECT_EQ (v (6, "on"), 0.0f);
    EXPECT_EQ (v (9, "on"), 0.0f);
    EXPECT_EQ (v (2, "on"), 1.0f);
    EXPECT_NEAR (v (6, "gain"), 5.0f, 1e-3f) << "everything but on stays";
    EXPECT_FALSE (p.hasCustomSteps[6].load());
    EXPECT_FALSE (p.hasCustomSteps[9].load());
    EXPECT_TRUE (p.hasCustomSteps[2].load());
    EXPECT_EQ (p.soloBand.load(), -1);
    // Two bands deleted together still make one step for the user to undo.
    expectOneTransaction ("Delete bands");

    // Undo brings the bands back, their custom patterns do not come back.
    ASSERT_TRUE (p.getUndoManager().undo());
    EXPECT_EQ (v (6, "on"), 1.0f);
    EXPECT_EQ (v (9, "on"), 1.0f);
    EXPECT_FALSE (p.hasCustomSteps[6].load());

    // Another band's audition stays.
    p.soloBand = 2;
    // The undo above turned band 9 on again, so there is something to delete.
    ui::deleteBands (p, { 9 }, "Delete band");
    EXPECT_EQ (p.soloBand.load(), 2);
    EXPECT_EQ (p.getUndoManager().getUndoDescription(), "Delete band");
}

TEST_F (BandCommands, EachCommandKeepsItsOwnTransactionAfterAQuickPreviousEdit)
{
    // An edit whose values the parameter tree has not yet recorded (its timer runs up to half a second
    // later) must not end up in the next command's transaction.
    set (5, "on", 1.0f);
    set (5, "gain", 1.0f);
    startHistory();

    p.getUndoManager().beginNewTransaction ("Edit");
    // Deliberately not followed by recordPendingChanges: the new gain is still pending when the
    // command starts.
    p.setParameterPlain ("b5gain", 9.0f);
    ui::AddRequest request;
    ASSERT_EQ (ui::addBand (p, request), 0);

    ASSERT_TRUE (p.getUndoManager().undo());
    EXPECT_EQ (v (0, "on"), 0.0f);
    // The gain went from 1 to 9 in "Edit". Had the command not recorded it first, the 9 would
    // belong to "Add band" and this undo would bring back 1.
    EXPECT_NEAR (v (5, "gain"), 9.0f, 1e-3f) << "undoing the add must not undo the edit before it";
    EXPECT_EQ (p.getUndoManager().getUndoDescription(), "Edit");
}

TEST_F (BandCommands, ShownBandsFollowTheTab)
{
    // Two bands each of kinds 0 and 3, interleaved, so the lists also prove ascending order.
    for (const auto& [band, kind] : { std::pair { 1, 0 }, { 4, 3 }, { 7, 3 }, { 8, 0 } })
    {
        set (band, "on", 1.0f);
        set (band, "kind", (float) kind);
    }
    set (9, "kind", 3.0f); // off: shown nowhere

    EXPECT_EQ (ui::shownBands (p, ui::EditorTab::saturation), juce::Array<int> ({ 4, 7 }));
    EXPECT_EQ (ui::shownBands (p, ui::EditorTab::eq), juce::Array<int> ({ 1, 8 }));
    // The motion tab goes by on alone and lists bands of every kind.
    EXPECT_EQ (ui::shownBands (p, ui::EditorTab::motion), juce::Array<int> ({ 1, 4, 7, 8 }));
    EXPECT_TRUE (ui::shownBands (p, ui::EditorTab::resonance).isEmpty());
    EXPECT_TRUE (ui::shownBands (p, ui::EditorTab::delay).isEmpty());
    // Motion is the tab that accepts any kind, so the refusal can come only from the index.
    EXPECT_FALSE (ui::isBandShownOnTab (p, -1, ui::EditorTab::motion));
}
