#include "engine/core/BandChoices.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;

// Two different stereo channels: a 1 kHz tone on the left, a quieter 700 Hz tone on the right.
struct StereoSignal
{
    explicit StereoSignal (int n) : left (makeSine (n, 1000.0, sr, 0.5f)), right (makeSine (n, 700.0, sr, 0.35f, 0.4)) {}
    std::vector<float> left, right;
};

// Gain in dB of a steady sine through the engine, measured over the last 0.2 s of one second.
double measuredGainDb (EngineHarness& h, double freqHz)
{
    auto input = makeSine (48000, freqHz, sr, 0.25f);
    const auto output = h.runStereoCopy (input);
    return rmsDb (output, 38400, 48000) - rmsDb (input, 38400, 48000);
}
} // namespace

TEST (BandPipeline, DefaultsAreTransparentBitForBit)
{
    for (int blockSize : { 1300, 37, 512 })
    {
        EngineHarness h;
        StereoSignal in (3000);
        auto left = in.left, right = in.right;
        h.run (left, &right, blockSize);
        EXPECT_EQ (left, in.left) << blockSize;
        EXPECT_EQ (right, in.right) << blockSize;

        auto mono = in.left;
        h.run (mono, nullptr, blockSize);
        EXPECT_EQ (mono, in.left) << blockSize;
    }
}

TEST (BandPipeline, FilteredBandsMatchTheirDesignResponse)
{
    struct Case { int kind, type, slope; float freq, gain, q, sus; int designType; float designGain; };
    const Case cases[] = {
        { BandKind::eq, BandFilterType::bell, 3, 1000.0f, 9.0f, 2.0f, 0.0f, BandFilterType::bell, 9.0f },
        { BandKind::eq, BandFilterType::lowCut, 3, 200.0f, 0.0f, 0.7071f, 0.0f, BandFilterType::lowCut, 0.0f },
        { BandKind::eq, BandFilterType::highShelf, 3, 3000.0f, -8.0f, 0.8f, 0.0f, BandFilterType::highShelf, -8.0f },
        // A transient band of type Notch shapes as a bell; on a steady tone it settles on its sustain gain.
        { BandKind::transient, BandFilterType::notch, 3, 1000.0f, 6.0f, 1.0f, -6.0f, BandFilterType::bell, -6.0f },
    };

    for (const auto& c : cases)
    {
        BandFilterDesign design;
        designBandFilter (design, c.designType, c.slope, c.freq, c.designGain, c.q, sr);

        for (double f : { 100.0, 250.0, 1000.0, 1500.0, 4000.0 })
        {
            EngineHarness h;
            auto& band = h.band (3, c.kind);
            band.type = c.type;
            band.slope = c.slope;
            band.freq = c.freq;
            band.gain = c.gain;
            band.q = c.q;
            band.sus = c.sus;
            EXPECT_NEAR (measuredGainDb (h, f), filterResponseDb (design, (float) f, sr), 0.03)
                << "type " << c.type << " kind " << c.kind << " at " << f << " Hz";
        }
    }
}

TEST (BandPipeline, StereoPlaceDecidesWhichSignalIsFiltered)
{
    enum Kept { keepsRight, keepsLeft, keepsMid, keepsSide, keepsNothing };
    struct Case { int kind, place; Kept kept; };
    const Case cases[] = {
        { BandKind::eq, BandPlace::left, keepsRight },
        { BandKind::eq, BandPlace::right, keepsLeft },
        { BandKind::eq, BandPlace::side, keepsMid },
        { BandKind::eq, BandPlace::mid, keepsSide },
        { BandKind::eq, BandPlace::stereo, keepsNothing },
        { BandKind::width, BandPlace::left, keepsMid }, // width bands always work on the side
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        auto& band = h.band (0, c.kind);
        band.freq = 850.0f;
        band.gain = 10.0f;
        band.place = c.place;

        StereoSignal in (4096);
        auto left = in.left, right = in.right;
        h.run (left, &right);

        double midError = 0.0, sideError = 0.0, leftChange = 0.0, rightChange = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
        {
            midError = std::max (midError, (double) std::abs ((left[i] + right[i]) - (in.left[i] + in.right[i])));
            sideError = std::max (sideError, (double) std::abs ((left[i] - right[i]) - (in.left[i] - in.right[i])));
            leftChange = std::max (leftChange, (double) std::abs (left[i] - in.left[i]));
            rightChange = std::max (rightChange, (double) std::abs (right[i] - in.right[i]));
        }

        SCOPED_TRACE ("place " + std::to_string (c.place) + " kind " + std::to_string (c.kind));
        switch (c.kept)
        {
            case keepsRight: EXPECT_EQ (right, in.right); EXPECT_GT (leftChange, 0.05); break;
            case keepsLeft:  EXPECT_EQ (left, in.left); EXPECT_GT (rightChange, 0.05); break;
            case keepsMid:   EXPECT_LT (midError, 1e-6); EXPECT_GT (sideError, 0.05); break;
            case keepsSide:  EXPECT_LT (sideError, 1e-6); EXPECT_GT (midError, 0.05); break;
            case keepsNothing: EXPECT_GT (leftChange, 0.05); EXPECT_GT (rightChange, 0.05); break;
        }
    }
}

TEST (BandPipeline, MonoBusFiltersTheOneChannelAndNeverTouchesASecond)
{
    const auto input = makeSine (4096, 1000.0, sr, 0.5f);
    std::vector<float> reference;

    struct Case { int kind, place; bool filtered; };
    const Case cases[] = {
        { BandKind::eq, BandPlace::stereo, true }, { BandKind::eq, BandPlace::mid, true },
        { BandKind::eq, BandPlace::left, true },   { BandKind::eq, BandPlace::right, true },
        { BandKind::eq, BandPlace::side, false },  { BandKind::width, BandPlace::stereo, false },
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        auto& band = h.band (0, c.kind);
        band.gain = 9.0f;
        band.place = c.place;

        auto mono = input;
        std::vector<float> sentinel (input.size(), 7.0f);
        for (int pos = 0; pos < (int) input.size(); pos += 512)
        {
            float* channels[2] = { mono.data() + pos, sentinel.data() + pos };
            h.engine.process (channels, 1, 512, nullptr, 0, h.settings, h.transport);
        }

        SCOPED_TRACE ("place " + std::to_string (c.place) + " kind " + std::to_string (c.kind));
        EXPECT_EQ (sentinel, std::vector<float> (input.size(), 7.0f));
        if (! c.filtered)
        {
            EXPECT_EQ (mono, input);
            continue;
        }

        // Every place that filters a mono bus filters it the same way.
        if (reference.empty())
            reference = mono;
        EXPECT_EQ (mono, reference);
        EXPECT_NEAR (rmsDb (mono, 2048, 4096) - rmsDb (input, 2048, 4096), 9.0, 0.05);
    }
}

TEST (BandPipeline, BandsStartAtTheirTargetsAndGlideAfterwards)
{
    EngineHarness h;
    auto& band = h.band (2);
    band.freq = 1000.0f;
    band.gain = 6.0f;

    std::vector<float> block (16, 0.1f), other (16, 0.1f);
    h.run (block, &other);
    EXPECT_NEAR (h.engine.meters.liveFreqHz[2].load(), 1000.0f, 0.01f);
    EXPECT_NEAR (h.engine.meters.liveGainDb[2].load(), 6.0f, 1e-6f);

    // A change glides with 20 ms; a piece of 20 samples is a slice of 16 and one of 4.
    band.freq = 2000.0f;
    std::vector<float> piece (20, 0.1f), piece2 (20, 0.1f);
    h.run (piece, &piece2);
    double logFreq = std::log (1000.0);
    for (int m : { 16, 4 })
        logFreq += (std::log (2000.0) - logFreq) * (1.0 - std::exp (-m / (0.02 * sr)));
    EXPECT_NEAR (h.engine.meters.liveFreqHz[2].load(), std::exp (logFreq), 0.05);

    // With note following set (and no note detected) the band stays on its frequency, gliding in 6 ms.
    band.track = 2;
    band.freq = 1000.0f;
    const double from = std::log ((double) h.engine.meters.liveFreqHz[2].load());
    h.run (block, &other);
    const double expected = std::exp (from + (std::log (1000.0) - from) * (1.0 - std::exp (-16.0 / (0.006 * sr))));
    EXPECT_NEAR (h.engine.meters.liveFreqHz[2].load(), expected, 0.05);

    // Bypass publishes a live gain of 0 and keeps the other readouts; an off band keeps all of them.
    const float freqBefore = h.engine.meters.liveFreqHz[2].load();
    band.byp = true;
    h.run (block, &other);
    EXPECT_EQ (h.engine.meters.liveGainDb[2].load(), 0.0f);
    EXPECT_EQ (h.engine.meters.liveFreqHz[2].load(), freqBefore);

    band.byp = false;
    h.run (block, &other);
    const float gainBefore = h.engine.meters.liveGainDb[2].load();
    band.on = false;
    h.run (block, &other);
    EXPECT_EQ (h.engine.meters.liveGainDb[2].load(), gainBefore);
    EXPECT_FALSE (h.engine.getBandState (2).initialised); // the state went back to its reset values
}

TEST (BandPipeline, TargetFrequencyStaysBelowTheNyquistLimit)
{
    EngineHarness h (22050.0);
    h.band (0).freq = 20000.0f;
    auto input = makeSine (64, 440.0, 22050.0);
    h.runStereoCopy (input);
    EXPECT_NEAR (h.engine.meters.liveFreqHz[0].load(), 10804.5f, 0.05f);
}

TEST (BandPipeline, DynamicRangeFollowsTheDetectorAgainstTheThreshold)
{
    struct Case { float amplitude, threshold, expectedDb; };
    const Case cases[] = {
        { 1.0f, -30.0f, -12.0f },    // far above: the full range
        { 1.0f, -6.0f, -6.0f },      // 6 dB above: half way on the smooth curve
        { 0.001f, -30.0f, 0.0f },    // below: untouched
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        auto& band = h.band (0);
        band.freq = 1000.0f;
        band.dyn = -12.0f;
        band.thr = c.threshold;
        band.att = 1.0f;
        band.rel = 200.0f;

        auto input = makeSine (48000, 1000.0, sr, c.amplitude);
        const auto output = h.runStereoCopy (input);
        SCOPED_TRACE (c.threshold);
        const float detector = h.engine.meters.detectorDb[0].load();
        EXPECT_NEAR (detector, 20.0f * std::log10 (c.amplitude), 0.3f);

        const float s = juce::jlimit (0.0f, 1.0f, (detector - c.threshold) / 12.0f);
        EXPECT_NEAR (h.engine.meters.liveGainDb[0].load(), -12.0f * s * s * (3.0f - 2.0f * s), 1e-4f);
        EXPECT_NEAR (rmsDb (output, 38400, 48000) - rmsDb (input, 38400, 48000), c.expectedDb, 0.4);
    }
}

TEST (BandPipeline, AttackDrivenGainsFollowOnsetsOfATone)
{
    // Each band hears a tone that steps up by 12 dB after one second; the live gain is followed per 16 samples.
    struct Case { const char* name; int kind, mode, target; float gain, sus, onsetAbove, steadyDb, steadyTolerance; };
    const Case cases[] = {
        { "shape", BandKind::transient, TransientMode::shape, BandTarget::all, 12.0f, -3.0f, 6.0f, -3.0f, 0.15f },
        // Punch lifts the onset, then its power-weighted mean pulls the steady tone back to 0 dB.
        { "punch", BandKind::transient, TransientMode::punch, BandTarget::all, 9.0f, -6.0f, 3.0f, 0.0f, 0.3f },
        { "eq attack target", BandKind::eq, 0, BandTarget::attack, 10.0f, 0.0f, 5.0f, 0.0f, 0.1f },
        { "eq sustain target", BandKind::eq, 0, BandTarget::sustain, 10.0f, 0.0f, -100.0f, 10.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        auto& band = h.band (0, c.kind);
        band.tmode = c.mode;
        band.target = c.target;
        band.gain = c.gain;
        band.sus = c.sus;

        auto input = makeSine (48000 * 4, 1000.0, sr);
        for (size_t i = 0; i < 48000; ++i)
            input[i] *= 0.25f;

        float peakAttack = 0.0f, peakGain = -100.0f;
        for (size_t pos = 0; pos < input.size(); pos += 16)
        {
            std::vector<float> l (input.begin() + (long) pos, input.begin() + (long) pos + 16), r = l;
            h.run (l, &r, 16);
            peakAttack = std::max (peakAttack, h.engine.meters.attackLevel[0].load());
            if (pos >= 48000)
                peakGain = std::max (peakGain, h.engine.meters.liveGainDb[0].load());
        }

        SCOPED_TRACE (c.name);
        EXPECT_GT (peakAttack, 0.5f);
        EXPECT_LT (h.engine.meters.attackLevel[0].load(), 0.01f);
        EXPECT_GT (peakGain, c.onsetAbove);
        EXPECT_NEAR (h.engine.meters.liveGainDb[0].load(), c.steadyDb, c.steadyTolerance);
    }
}

TEST (BandPipeline, MotionStepsFollowSongPositionAndTempo)
{
    struct Case { int rate; double ppq; int step; };
    const Case cases[] = {
        { 2, 0.0, 0 }, { 2, 1.0, 4 }, { 2, 3.99, 15 }, { 2, 4.5, 2 },
        { 2, -0.25, 15 }, { 2, -4.1, 15 },          // pre-roll wraps into the pattern
        { 0, 0.5, 8 }, { 4, 8.0, 8 }, { 9, 8.0, 8 }, // "1 beat", "4 bars", and an index clamped to "4 bars"
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        h.settings.motRate = c.rate;
        h.settings.motSmooth = 0.0f;
        for (int k = 0; k < engineNumSteps; ++k)
            h.settings.motionSteps[k] = (float) k / 16.0f;

        auto& band = h.band (0);
        band.gain = 12.0f;
        band.mot = 1.0f;

        // A playing host held at one position: the band's motion factor settles on that step's value.
        h.transport = { true, c.ppq, 120.0 };
        std::vector<float> l (16, 0.1f), r (16, 0.1f);
        for (int i = 0; i < 60; ++i)
            h.run (l, &r, 16);

        SCOPED_TRACE (c.ppq);
        EXPECT_EQ (h.engine.meters.currentMotionStep.load(), c.step);
        EXPECT_NEAR (h.engine.meters.motionFactor[0].load(), (float) c.step / 16.0f, 1e-4f);
        EXPECT_NEAR (h.engine.meters.liveGainDb[0].load(), 12.0f * (float) c.step / 16.0f, 1e-3f);
    }

    // A stopped host: the pattern runs on at the host's tempo; a band's own steps replace the global ones.
    EngineHarness h;
    h.settings.motSmooth = 0.0f;
    auto& band = h.band (0);
    band.mot = 1.0f;
    band.hasCustomSteps = true;
    for (int k = 0; k < engineNumSteps; ++k)
        band.customSteps[k] = k == 4 ? 0.25f : 1.0f;
    h.transport = { false, 0.0, 60.0 };

    std::vector<float> second (48000, 0.1f), copy = second;
    h.run (second, &copy); // one quarter note at 60 bpm
    std::vector<float> l (16, 0.1f), r (16, 0.1f);
    for (int i = 0; i < 40; ++i)
        h.run (l, &r, 16); // 640 samples more: still inside step 4 (0.25 quarter notes long)
    EXPECT_EQ (h.engine.meters.currentMotionStep.load(), 4);
    EXPECT_NEAR (h.engine.meters.motionFactor[0].load(), 0.25f, 1e-3f);
}

TEST (BandPipeline, NoteFollowingMovesTheBandToTheDetectedNote)
{
    EngineHarness h;
    for (int track : { 1, 3 })
    {
        auto& band = h.band (track, BandKind::eq);
        band.freq = 5000.0f;
        band.track = track;
    }
    auto& still = h.band (7);
    still.freq = 5000.0f;

    auto input = makeSine (48000, 220.0, sr, 0.5f);
    h.runStereoCopy (input);

    EXPECT_NEAR (h.engine.meters.pitchHz.load(), 220.0f, 2.0f);
    EXPECT_GT (h.engine.meters.pitchConfidence.load(), 0.3f);
    EXPECT_NEAR (h.engine.meters.liveFreqHz[1].load(), 220.0f, 2.0f);
    EXPECT_NEAR (h.engine.meters.liveFreqHz[3].load(), 660.0f, 6.0f);
    EXPECT_NEAR (h.engine.meters.liveFreqHz[7].load(), 5000.0f, 0.1f);
}

TEST (BandPipeline, SidechainLevelHoldsItsPeak)
{
    EngineHarness h;
    std::vector<float> key (512, 0.0f);
    key[100] = -0.8f;
    const float* keys[2] = { key.data(), nullptr };

    std::vector<float> l (512, 0.0f), r (512, 0.0f);
    h.run (l, &r, 512, keys, 2); // a null second channel: the first is used for both
    EXPECT_FLOAT_EQ (h.engine.meters.sidechainLevel.load(), 0.8f);

    std::fill (key.begin(), key.end(), 0.0f);
    h.run (l, &r, 512, keys, 1);
    EXPECT_FLOAT_EQ (h.engine.meters.sidechainLevel.load(), 0.8f * 0.97f);

    h.run (l, &r);
    EXPECT_EQ (h.engine.meters.sidechainLevel.load(), 0.0f);
}

TEST (BandPipeline, DetectorsHearTheUnprocessedInputOrTheSidechain)
{
    auto detectorOfBandOne = [] (bool cutBefore, bool keyed) {
        EngineHarness h;
        if (cutBefore)
        {
            auto& cut = h.band (0);
            cut.freq = 1000.0f;
            cut.gain = -24.0f;
        }
        auto& band = h.band (1);
        band.freq = 1000.0f;
        band.sc = keyed;

        auto left = makeSine (9600, 1000.0, sr, keyed ? 0.0f : 0.5f), right = left;
        const auto key = makeSine (9600, 1000.0, sr, 0.25f);
        const float* keys[2] = { key.data(), key.data() };
        h.run (left, &right, 512, keys, 2);
        return h.engine.meters.detectorDb[1].load();
    };

    // A band cutting the same region earlier in the chain does not change what band 1 detects.
    EXPECT_EQ (detectorOfBandOne (true, false), detectorOfBandOne (false, false));

    // Keyed from the sidechain, the band detects the key (6 dB below the main input) even on a silent
    // main input.
    EXPECT_NEAR (detectorOfBandOne (false, true) - detectorOfBandOne (false, false), 20.0f * std::log10 (0.5f), 0.01f);
}
