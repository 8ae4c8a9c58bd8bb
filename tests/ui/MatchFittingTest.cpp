/*
 * Follows the matching of a track's spectrum to a reference from the bare curves up to the
 * processor's command. The first tests feed differenceCurve with synthetic curves and check how it
 * removes the level, smooths, fades and limits. The next ones hand such curves to fitMatchBands,
 * which returns filter bands and leaves the remaining error in the curve it was given. The fixture
 * then runs the whole command: the processor learns noise, loads a reference derived from the
 * learned curve and writes the fitted bands into its parameters. There the choice of free bands,
 * the messages to the host and undo are checked.
 */
#include "engine/filter/BandFilterDesign.h"
#include "processor/reference/MatchFitting.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateProperties.h"
#include "support/TestProcessor.h"
#include "support/UndoSteps.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace testing_support;

namespace
{
// Samples a function of frequency at the centre of each curve band, so that the tests can describe
// spectra in Hz instead of band indices.
std::vector<float> curveOf (const std::function<float (float hz)>& level)
{
    std::vector<float> curve ((size_t) numCurveBands);
    for (int i = 0; i < numCurveBands; ++i)
        curve[(size_t) i] = level (curveBandHz (i));
    return curve;
}

std::vector<float> responseOf (int type, float hz, float gainDb, float q)
{
    BandFilterDesign design;
    // The rate given to the design and the one used to read its response must agree, or the curve
    // would be shifted in frequency.
    designBandFilter (design, type, 3, hz, gainDb, q, 48000.0);
    return curveOf ([&] (float f) { return filterResponseDb (design, f, 48000.0); });
}

// The largest absolute value between 30 Hz and 16 kHz. The outermost bands are left out, so errors
// there do not count as a bad fit.
float largestDeviation (const std::vector<float>& curve)
{
    float largest = 0.0f;
    for (int i = 0; i < numCurveBands; ++i)
        if (curveBandHz (i) >= 30.0f && curveBandHz (i) <= 16000.0f)
            largest = std::max (largest, std::abs (curve[(size_t) i]));
    return largest;
}

// 6 dB more in the half octave around 2 kHz.
float bumpAt2kHz (float hz) { return std::abs (std::log2 (hz / 2000.0f)) <= 0.25f ? 6.0f : 0.0f; }

constexpr int bandsInLevelRange = 170; // centres from 100 Hz to 10 kHz
} // namespace

TEST (MatchDifference, RemovesTheLevelAndSmoothsOverNineBands)
{
    // A slope of -3 dB per octave. The reference below has the same slope at another level, so the
    // difference is a constant that the removal of the mean must take away entirely.
    const auto track = curveOf ([] (float hz) { return -30.0f - 3.0f * std::log2 (hz / 20.0f); });

    for (const float offset : { 0.0f, 7.5f, -40.0f })
    {
        const auto reference = curveOf ([&] (float hz) { return -30.0f - 3.0f * std::log2 (hz / 20.0f) + offset; });
        for (float v : differenceCurve (track.data(), reference.data(), 0.33f))
            EXPECT_NEAR (v, 0.0f, 1e-4f) << offset;
    }

    // One band 9 dB up: spread over +-4 bands, less its share of the mean.
    auto reference = track;
    // 9 dB averaged over nine bands leaves 1 dB in each of the bands 146 to 154. The mean is 9 /
    // 170 = 0.053 dB, so these come to about 0.947 dB and the bands beyond them to -0.053 dB.
    reference[150] += 9.0f;
    const auto d = differenceCurve (track.data(), reference.data(), 0.33f);
    const float mean = 9.0f / bandsInLevelRange;
    EXPECT_NEAR (d[146], 1.0f - mean, 1e-4f);
    EXPECT_NEAR (d[154], 1.0f - mean, 1e-4f);
    EXPECT_NEAR (d[145], -mean, 1e-4f);
    EXPECT_NEAR (d[155], -mean, 1e-4f);

    // A narrow width still averages over one band either side.
    const auto narrow = differenceCurve (track.data(), reference.data(), 0.05f);
    // Three bands share the 9 dB, 3 dB each; band 148 is already outside the average.
    EXPECT_NEAR (narrow[149], 3.0f - mean, 1e-4f);
    EXPECT_NEAR (narrow[148], -mean, 1e-4f);
}

TEST (MatchDifference, FadesAtTheEdgesAndLimitsTo12dB)
{
    const std::vector<float> track ((size_t) numCurveBands, 0.0f);
    // On the logarithmic scale 1 kHz lies midway between 100 Hz and 10 kHz. The 85 bands below it
    // at -20 dB and the 85 above it at 20 dB cancel, and the mean is 0.
    const auto reference = curveOf ([] (float hz) { return hz < 1000.0f ? -20.0f : 20.0f; });
    const auto d = differenceCurve (track.data(), reference.data(), 0.33f);

    EXPECT_EQ (d[0], 0.0f);             // 20 Hz: weight 0
    EXPECT_EQ (d[255], 0.0f);           // 20 kHz: weight 0
    EXPECT_EQ (d[120], -12.0f);         // far below the step, limited
    EXPECT_EQ (d[200], 12.0f);          // far above it, limited
    // Above 16 kHz the weight falls linearly to 0 at 20 kHz; the mean over 100 Hz..10 kHz is 0 here.
    EXPECT_NEAR (d[253], 20.0f * (20000.0f - curveBandHz (253)) / 4000.0f, 1e-3f);
    // Near 17.5 kHz the weight leaves about 12.7 dB, which is then cut to 12. Limiting before
    // weighting would give about 7.6 dB instead.
    EXPECT_EQ (d[250], 12.0f) << "limited after weighting";
}

TEST (MatchFit, BellNear2kHzForAHalfOctaveBump)
{
    const std::vector<float> track ((size_t) numCurveBands, -20.0f);
    const auto reference = curveOf ([] (float hz) { return -20.0f + bumpAt2kHz (hz); });
    auto curve = differenceCurve (track.data(), reference.data(), 0.33f);
    // Taken before the fit, which changes the curve in place.
    const float peak = *std::max_element (curve.begin(), curve.end());

    const auto bands = fitMatchBands (curve, 1.0f, 4);
    ASSERT_FALSE (bands.empty());
    EXPECT_EQ (bands[0].type, 0);
    EXPECT_NEAR (std::log2 (bands[0].freq / 2000.0f), 0.0f, 0.1f);
    EXPECT_FLOAT_EQ (bands[0].gain, peak);
    // The bump covers 13 of the 170 bands that make up the mean, so removing the mean lowers its
    // top by 6 * 13 / 170 = 0.46 dB to about 5.54 dB.
    EXPECT_NEAR (peak, 6.0f - 6.0f * 13.0f / bandsInLevelRange, 0.1f);
    EXPECT_GE (bands[0].q, 0.3f);
    EXPECT_LE (bands[0].q, 8.0f);
    EXPECT_LT (largestDeviation (curve), peak / 3.0f) << "the curve is left holding the remaining error";
}

TEST (MatchFit, RecoversAKnownBellAndFindsShelvesAtTheEnds)
{
    // An expectedQ of 0 or less means that the Q is left open and the frequency is compared
    // instead. The shelves are checked the other way round: by their fixed Q of 0.7, not by
    // frequency.
    struct Case { int type; float hz, gain, q; int expectedType; float expectedQ; };
    const Case cases[] = {
        { 0, 700.0f, -5.0f, 2.0f, 0, -1.0f },  // a bell comes back as a bell near its frequency
        { 2, 12000.0f, 8.0f, 0.7f, 2, 0.7f },  // rising to the top: high shelf
        { 1, 40.0f, 8.0f, 0.7f, 1, 0.7f },     // reaching the bottom below 60 Hz: low shelf
    };

    for (const auto& c : cases)
    {
        // The curve is the response of one known filter, so a single band could explain all of it.
        auto curve = responseOf (c.type, c.hz, c.gain, c.q);
        const float before = largestDeviation (curve);
        const auto bands = fitMatchBands (curve, 1.0f, 8);
        ASSERT_FALSE (bands.empty()) << c.type;
        EXPECT_EQ (bands[0].type, c.expectedType) << c.type;
        if (c.expectedQ > 0.0f)
            EXPECT_EQ (bands[0].q, c.expectedQ) << c.type;
        else
            EXPECT_NEAR (std::log2 (bands[0].freq / c.hz), 0.0f, 0.05f);
        // What remains must be under 0.6 dB and also smaller than what the fit started from.
        EXPECT_LT (largestDeviation (curve), std::min (0.6f, before)) << c.type;
    }
}

TEST (MatchFit, AmountScalesAndMaxBandsLimits)
{
    auto small = curveOf ([] (float hz) { return 0.8f * bumpAt2kHz (hz); });
    // The amount scales the curve before bands are sought: 0.8 * 6 dB * 0.1 = 0.48 dB.
    EXPECT_TRUE (fitMatchBands (small, 0.1f, 8).empty()) << "0.48 dB is below what is fitted";
    EXPECT_EQ (small[150], 0.1f * 0.8f * bumpAt2kHz (curveBandHz (150)));

    // Many separate bumps: never more bands than asked for.
    auto ripple = curveOf ([] (float hz) { return 4.0f * std::sin (6.0f * std::log2 (hz)); });
    EXPECT_EQ (fitMatchBands (ripple, 1.0f, 4).size(), 4u);
    EXPECT_TRUE (fitMatchBands (ripple, 1.0f, 0).empty());

    auto flat = std::vector<float> ((size_t) numCurveBands, 0.59f);
    EXPECT_TRUE (fitMatchBands (flat, 1.0f, 8).empty());
}

namespace
{
// A processor that has learned white noise for 8 frames and whose reference is that curve plus `shape`,
// delivered as a captured track.
struct MatchFixture : ::testing::Test, juce::AudioProcessorListener
{
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 4096);
        // The fixed seed makes the learned curve the same in each run.
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        for (int block = 0; block < 10; ++block)
        {
            for (int i = 0; i < 4096; ++i)
            {
                const float noise = random.nextFloat() * 0.2f - 0.1f;
                buffer.setSample (0, i, noise);
                buffer.setSample (1, i, noise);
            }
            processor.processBlock (buffer, midi);
            // The analysis is updated after blocks 1 to 9. The assertion below then makes sure
            // that enough frames were learned, as a fatal failure in SetUp keeps the test body
            // from running.
            if (block > 0)
                processor.updateReferenceAnalysis();
        }
        ASSERT_GE (processor.learnedTrackFrames(), 8.0);
    }

    // The file's path is static and thus shared by the tests. Left behind, it could supply a
    // reference to the one that expects none.
    void TearDown() override { QuorvaneProcessor::capturedReferenceFile().deleteFile(); }

    void setReference (const std::function<float (float)>& shape)
    {
        float reference[numCurveBands];
        // Built on the learned curve, so the difference the processor finds is the shape alone,
        // whatever spectrum the noise happened to have.
        for (int i = 0; i < numCurveBands; ++i)
            reference[i] = processor.getTrackCurve()[i] + shape (curveBandHz (i));
        const auto file = QuorvaneProcessor::capturedReferenceFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (formatCurve256 (reference)));
        ASSERT_TRUE (processor.loadCapturedReference());
    }

    // In the parameter's own units, as setParameterPlain takes them, not in the host's range of 0
    // to 1.
    float value (int band, const char* suffix) { return processor.rawParameterValue (bandParamId (band, suffix)); }

    // The fixture itself listens as a host would, and notes the IDs in the order of arrival,
    // repeats included.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            changes.add (p->paramID);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    QuorvaneProcessor processor;
    juce::StringArray changes;
};
} // namespace

TEST_F (MatchFixture, NeedsAReferenceAndALearnedTrack)
{
    // A track has been learned but no reference is loaded yet. The command returns 0 and does not
    // even open a transaction.
    EXPECT_EQ (processor.matchToReference (6, 1.0f), 0);
    EXPECT_TRUE (processor.getUndoManager().getCurrentTransactionName().isEmpty());
    EXPECT_EQ (processor.firstFreeBand(), 0);

    setReference (bumpAt2kHz);
    // Now the opposite case: the reference is there, but the learned track is gone.
    processor.resetTrackLearning();
    EXPECT_EQ (processor.matchToReference (6, 1.0f), 0);
    EXPECT_EQ (processor.firstFreeBand(), 0);
}

TEST_F (MatchFixture, EqualOrLevelShiftedReferenceWritesNothing)
{
    for (const float offset : { 0.0f, -9.0f })
    {
        // A constant offset is a mere difference in level, which the mean takes away, so nothing
        // is left to fit.
        setReference ([&] (float) { return offset; });
        EXPECT_EQ (processor.matchToReference (8, 1.0f), 0) << offset;
        // Unlike the case without a reference, the command does get as far as naming its
        // transaction, although it writes no band.
        EXPECT_EQ (processor.getUndoManager().getCurrentTransactionName(), "Match");
        EXPECT_EQ (processor.firstFreeBand(), 0);
    }
}

TEST_F (MatchFixture, WritesResetEqBandsIntoTheLowestFreeBandsInOneUndoableTransaction)
{
    setReference (bumpAt2kHz);
    // Bands 0 and 2 are taken. Band 1 is free but holds leftovers that the command must reset, and
    // band 3 has a gain that undo must bring back.
    for (const auto& [id, v] : { std::pair { "b0on", 1.0f }, { "b2on", 1.0f }, { "b1kind", 5.0f }, { "b1dyn", 6.0f },
                                 { "b1mot", 0.5f }, { "b1place", 2.0f }, { "b3gain", -7.0f } })
        processor.setParameterPlain (id, v);
    // The set-up has to reach the parameter tree before the history is cleared; otherwise its
    // changes would be recorded later and mix with the command's transaction.
    ASSERT_TRUE (waitForTreeFlush (processor));
    processor.getUndoManager().clearUndoHistory();

    std::vector<float> before;
    for (auto* parameter : processor.getParameters())
        before.push_back (parameter->getValue());

    processor.addListener (this);
    const int written = processor.matchToReference (4, 1.0f);
    // A copy made before posted messages are pumped separates what the host hears during the
    // command from what it hears afterwards.
    const auto toldDuringTheCommand = changes;
    ASSERT_TRUE (pumpPostedMessages());
    processor.removeListener (this);
    ASSERT_GE (written, 1);

    // Band 0 and 2 were on: the first fitted band goes into band 1, reset, an EQ Bell near 2 kHz.
    EXPECT_EQ (value (1, "on"), 1.0f);
    EXPECT_EQ (value (1, "kind"), 0.0f);
    EXPECT_EQ (value (1, "dyn"), 0.0f);
    EXPECT_EQ (value (1, "mot"), 0.0f);
    EXPECT_EQ (value (1, "place"), 0.0f);
    EXPECT_EQ (value (1, "type"), 0.0f);
    EXPECT_NEAR (std::log2 (value (1, "freq") / 2000.0f), 0.0f, 0.15f);
    EXPECT_NEAR (value (1, "gain"), 6.0f - 6.0f * 13.0f / 170.0f, 0.5f);
    if (written > 1)
    {
        EXPECT_EQ (value (3, "on"), 1.0f) << "band 2 is on, so the second goes into band 3";
    }

    // The host is told nothing while the command runs; afterwards, once, of every parameter it changed.
    EXPECT_TRUE (toldDuringTheCommand.isEmpty());
    // Collected in index order, each ID once. As the arrays are compared element by element, the
    // messages must come in that order too, without repeats and without parameters that kept their
    // value.
    juce::StringArray changed;
    for (int i = 0; i < processor.getParameters().size(); ++i)
        if (processor.getParameters()[i]->getValue() != before[(size_t) i])
            changed.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[i])->paramID);
    EXPECT_TRUE (changed.contains (bandParamId (1, "on")));
    EXPECT_EQ (changes, changed);

    ASSERT_TRUE (waitForTreeFlush (processor)); // the parameter tree records the values into the open transaction
    EXPECT_EQ (processor.getUndoManager().getUndoDescription(), "Match");
    ASSERT_TRUE (processor.getUndoManager().undo());
    // Undo brings back the leftovers as well as the switch: band 1 is off again with its old kind
    // and dyn. Band 0, switched on before the history was cleared, stays on.
    EXPECT_EQ (value (1, "on"), 0.0f);
    EXPECT_EQ (value (1, "kind"), 5.0f);
    EXPECT_EQ (value (1, "dyn"), 6.0f);
    EXPECT_EQ (value (3, "gain"), -7.0f);
    EXPECT_EQ (value (0, "on"), 1.0f);
}

TEST_F (MatchFixture, IsOneUndoStepBetweenTheEditsAroundIt)
{
    setReference (bumpAt2kHz);
    // The count is checked inside the command, since a match that wrote no band would leave no
    // change to undo.
    testing_support::expectOwnUndoStep (processor, "MATCH", [&] { EXPECT_GE (processor.matchToReference (4, 1.0f), 1); });
}

TEST_F (MatchFixture, DropsFittedBandsBeyondTheFreeOnes)
{
    setReference ([] (float hz) { return 4.0f * std::sin (6.0f * std::log2 (hz)); });
    // Leaves just bands 5 and 17 free. The ripple yields more fitted bands than that, so the
    // result is bounded by the free bands and not by the eight asked for.
    for (int band = 0; band < numBands; ++band)
        if (band != 5 && band != 17)
            processor.setParameterPlain (bandParamId (band, "on"), 1.0f);

    EXPECT_EQ (processor.matchToReference (8, 1.0f), 2);
    EXPECT_EQ (value (5, "on"), 1.0f);
    EXPECT_EQ (value (17, "on"), 1.0f);
    EXPECT_EQ (processor.matchToReference (8, 1.0f), 0) << "all 24 bands on";
}
