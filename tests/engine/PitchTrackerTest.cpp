#include "engine/detect/PitchTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// The tracker's inner state, which these tests set up and inspect directly.
struct PitchTrackerTestAccess
{
    explicit PitchTrackerTestAccess (const PitchTracker& t) : tracker (const_cast<PitchTracker&> (t)) {}

    void detect() { tracker.detect(); }

    PitchTracker& tracker;
    double& inputRate = tracker.inputRate;
    double& decimatedRate = tracker.decimatedRate;
    int32_t& decimation = tracker.decimation;
    int32_t& hop = tracker.hop;
    int32_t& hopCount = tracker.hopCount;
    int32_t& windowLength = tracker.windowLength;
    int32_t& minLag = tracker.minLag;
    int32_t& maxLag = tracker.maxLag;
    SvfSection (&lowPass)[2] = tracker.lowPass;
    std::vector<float>& ring = tracker.ring;
    std::vector<float>& frame = tracker.frame;
    std::vector<float>& cmnd = tracker.cmnd;
    int32_t& writePos = tracker.writePos;
    int32_t& historyCount = tracker.historyCount;
    int32_t& decimationCount = tracker.decimationCount;
    float& pitch = tracker.pitch;
    float& confidence = tracker.confidence;
};

namespace
{
PitchTrackerTestAccess inside (const PitchTracker& t)
{
    return PitchTrackerTestAccess (t);
}

constexpr double twoPi = 6.283185307179586;

// Feeds `seconds` of a harmonic tone (amplitude of harmonic h = amps[h - 1]) in 512-sample pieces.
void feedTone (PitchTracker& t, double rate, double f0, const std::vector<double>& amps, double seconds,
               double startSample = 0.0)
{
    const int total = (int) (seconds * rate);
    std::vector<float> piece (512);
    for (int done = 0; done < total;)
    {
        const int n = std::min (512, total - done);
        for (int i = 0; i < n; ++i)
        {
            const double s = startSample + done + i;
            double v = 0.0;
            for (size_t h = 0; h < amps.size(); ++h)
                v += amps[h] * std::sin (twoPi * f0 * (double) (h + 1) * s / rate);
            piece[(size_t) i] = (float) v;
        }
        t.process (piece.data(), n);
        done += n;
    }
}

void feedSine (PitchTracker& t, double rate, double f, double amp, double seconds)
{
    feedTone (t, rate, f, { amp }, seconds);
}

// Feeds exactly one hop of silence, so one analysis runs.
void feedSilentHop (PitchTracker& t)
{
    std::vector<float> zeros ((size_t) (inside (t).hop * inside (t).decimation), 0.0f);
    t.process (zeros.data(), (int) zeros.size());
}

// Writes a sine of frequency f (at the decimated rate) straight into the ring and analyses it,
// leaving out the low-pass so the estimate sequence is fully under the test's control.
void analyseRingSine (PitchTracker& t, double f)
{
    for (int i = 0; i < PitchTracker::ringSize; ++i)
        inside (t).ring[(size_t) i] = (float) (0.5 * std::sin (twoPi * f * i / inside (t).decimatedRate));
    inside (t).writePos = 0;
    inside (t).detect();
}

double ringRmsDb (const PitchTracker& t, double amp)
{
    double sum = 0.0;
    for (float v : inside (t).ring)
        sum += (double) v * v;
    return 20.0 * std::log10 (std::sqrt (sum / (double) inside (t).ring.size()) / (amp / std::sqrt (2.0)));
}
} // namespace

TEST (PitchTracker, RatesLagsWindowAndLowPassFollowTheSampleRate)
{
    struct Case { double rate; int decimation; double decimatedRate; int minLag, maxLag, window, hop; double lowPassHz; };
    const Case cases[] = {
        { 44100.0, 4, 11025.0, 11, 367, 352, 88, 4630.5 },
        { 48000.0, 4, 12000.0, 12, 400, 384, 96, 5040.0 },
        { 96000.0, 8, 12000.0, 12, 400, 384, 96, 5040.0 },
        { 8000.0, 1, 8000.0, 8, 266, 256, 64, 3360.0 },
        { 22050.0, 2, 11025.0, 11, 367, 352, 88, 4630.5 },
        { 192000.0, 16, 12000.0, 12, 400, 384, 96, 5040.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        PitchTracker t;
        t.prepare (c.rate);
        EXPECT_EQ (inside (t).inputRate, c.rate);
        EXPECT_EQ (inside (t).decimation, c.decimation);
        EXPECT_DOUBLE_EQ (inside (t).decimatedRate, c.decimatedRate);
        EXPECT_EQ (inside (t).minLag, c.minLag);
        EXPECT_EQ (inside (t).maxLag, c.maxLag);
        EXPECT_EQ (inside (t).windowLength, c.window);
        EXPECT_EQ (inside (t).hop, c.hop);
        EXPECT_EQ (inside (t).ring.size(), 4096u);
        EXPECT_EQ (inside (t).frame.size(), (size_t) (c.window + c.maxLag + 4));
        EXPECT_EQ (inside (t).cmnd.size(), (size_t) (c.maxLag + 4));

        const float g = (float) std::tan (3.141592653589793 * c.lowPassHz / c.rate);
        const float k[2] = { 1.8477458f, 0.7653452f };
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_FLOAT_EQ (inside (t).lowPass[s].g, g);
            EXPECT_NEAR (inside (t).lowPass[s].k, k[s], 1e-6f);
            EXPECT_EQ (inside (t).lowPass[s].m0, 0.0f);
            EXPECT_EQ (inside (t).lowPass[s].m1, 0.0f);
            EXPECT_EQ (inside (t).lowPass[s].m2, 1.0f);
        }
    }
}

TEST (PitchTracker, AntiAliasLowPassIsAFourthOrderButterworth)
{
    struct Case { double freq, minDb, maxDb; };
    const Case cases[] = {
        { 300.0, -0.05, 0.05 },      // pass band
        { 5040.0, -3.2, -2.8 },      // corner: -3.01 dB
        { 15000.0, -200.0, -45.0 },  // would alias onto 3 kHz without the filter
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.freq);
        PitchTracker t;
        t.prepare (48000.0);
        feedSine (t, 48000.0, c.freq, 0.5, 1.0);
        const double db = ringRmsDb (t, 0.5);
        EXPECT_GT (db, c.minDb);
        EXPECT_LT (db, c.maxDb);
    }
}

TEST (PitchTracker, SteadyTonesAreFoundAtSeveralPitchesAndRates)
{
    struct Case { double rate, f0; std::vector<double> amps; };
    const std::vector<double> sine { 0.5 };
    const std::vector<double> harmonic { 0.4, 0.3, 0.2, 0.15, 0.1 };
    const Case cases[] = {
        { 48000.0, 220.0, sine },
        { 48000.0, 40.0, sine },
        { 48000.0, 987.0, sine },
        { 44100.0, 82.41, sine },
        { 96000.0, 440.0, sine },
        { 8000.0, 300.0, sine },
        { 22050.0, 523.25, sine },
        { 48000.0, 110.0, harmonic },
        { 44100.0, 196.0, harmonic },
        { 96000.0, 61.7, harmonic },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz rate, " << c.f0 << " Hz tone, " << c.amps.size() << " harmonics");
        PitchTracker t;
        t.prepare (c.rate);
        feedTone (t, c.rate, c.f0, c.amps, 0.5);
        // Within a tenth of a decimated sample of the true period: the refinement leaves a small
        // bias at the short lags of high notes, while a whole-sample lag would miss by up to 0.5.
        ASSERT_GT (inside (t).pitch, 0.0f);
        EXPECT_NEAR (inside (t).decimatedRate / inside (t).pitch, inside (t).decimatedRate / c.f0, 0.1);
        EXPECT_NEAR (inside (t).pitch, c.f0, c.f0 * 0.005);
        EXPECT_GT (inside (t).confidence, 0.9f);
    }
}

TEST (PitchTracker, ToneAboveTheLagRangeIsFoundAtTwiceItsPeriod)
{
    PitchTracker t;
    t.prepare (48000.0);
    feedSine (t, 48000.0, 1500.0, 0.5, 0.5);
    EXPECT_NEAR (inside (t).pitch, 750.0f, 750.0f * 0.01f);
    EXPECT_GT (inside (t).confidence, 0.5f);
}

TEST (PitchTracker, SilenceKeepsThePitchAndDecaysTheConfidence)
{
    PitchTracker t;
    t.prepare (48000.0);
    feedSine (t, 48000.0, 220.0, 0.5, 0.5);
    const float held = inside (t).pitch;
    ASSERT_NEAR (held, 220.0f, 0.5f);
    ASSERT_GT (inside (t).confidence, 0.95f);

    // Let the tone leave the analysed window, then every analysis of silence scales by 0.8.
    for (int i = 0; i < 6; ++i)
        feedSilentHop (t);
    EXPECT_NEAR (inside (t).pitch, 220.0f, 0.5f);

    const float before = inside (t).confidence;
    for (int i = 1; i <= 6; ++i)
    {
        feedSilentHop (t);
        EXPECT_FLOAT_EQ (inside (t).confidence, before * std::pow (0.8f, (float) i));
    }
    EXPECT_NEAR (inside (t).pitch, 220.0f, 0.5f);

    // From a confidence of 1 the note-following threshold of 0.3 is crossed after 6 silent hops.
    inside (t).confidence = 1.0f;
    for (int i = 0; i < 6; ++i)
        feedSilentHop (t);
    EXPECT_LT (inside (t).confidence, 0.3f);
    EXPECT_GT (inside (t).confidence, 0.8f * 0.3f);
}

TEST (PitchTracker, QuietToneBelowTheSilenceGateIsIgnored)
{
    // The gate compares the rms of the newest window with 0.0015; a 220 Hz sine passes the
    // low-pass unchanged, so its rms is amplitude / sqrt 2.
    struct Case { double rmsFactor; bool found; };
    for (const Case c : { Case { 0.9, false }, Case { 1.2, true } })
    {
        SCOPED_TRACE (c.rmsFactor);
        PitchTracker t;
        t.prepare (48000.0);
        feedSine (t, 48000.0, 220.0, 0.0015 * std::sqrt (2.0) * c.rmsFactor, 0.5);
        if (c.found)
        {
            EXPECT_NEAR (inside (t).pitch, 220.0f, 0.5f);
            EXPECT_GT (inside (t).confidence, 0.9f);
        }
        else
        {
            EXPECT_EQ (inside (t).pitch, 0.0f);
            EXPECT_EQ (inside (t).confidence, 0.0f);
        }
    }
}

TEST (PitchTracker, UnsureAnalysesKeepThePitchAndBlendTheConfidence)
{
    PitchTracker t;
    t.prepare (48000.0);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> piece (512);
    auto feedNoise = [&] (double seconds)
    {
        for (int done = 0; done < (int) (seconds * 48000.0); done += 512)
        {
            for (auto& v : piece)
                v = noise (rng);
            t.process (piece.data(), 512);
        }
    };

    // Noise alone is never accepted.
    feedNoise (0.5);
    EXPECT_EQ (inside (t).pitch, 0.0f);
    EXPECT_GT (inside (t).confidence, 0.0f);
    EXPECT_LE (inside (t).confidence, 0.5f);

    feedSine (t, 48000.0, 330.0, 0.5, 0.5);
    ASSERT_NEAR (inside (t).pitch, 330.0f, 1.0f);
    const float sure = inside (t).confidence;

    // One hop of noise into the window: the pitch stays, the confidence moves by 0.8 old + 0.2 new,
    // which lies between 0.8 of the old value and the old value.
    std::vector<float> hopNoise ((size_t) (inside (t).hop * inside (t).decimation));
    for (int i = 0; i < 20; ++i)
    {
        for (auto& v : hopNoise)
            v = noise (rng);
        const float before = inside (t).confidence;
        t.process (hopNoise.data(), (int) hopNoise.size());
        EXPECT_NEAR (inside (t).pitch, 330.0f, 1.0f);
        if (inside (t).confidence <= 0.5f)
        {
            EXPECT_GE (inside (t).confidence, 0.8f * before);
            EXPECT_LE (inside (t).confidence, 0.8f * before + 0.1f);
        }
    }
    EXPECT_LT (inside (t).confidence, 0.5f * sure);
    EXPECT_NEAR (inside (t).pitch, 330.0f, 1.0f);
}

TEST (PitchTracker, PitchIsTheMedianOfTheLastFiveAcceptedEstimates)
{
    PitchTracker t;
    t.prepare (48000.0);

    // Each step analyses one clean sine and expects the reported pitch: with k estimates the
    // reported value is entry k / 2 of the sorted estimates, so an even count reports the upper middle.
    struct Step { double f; double expected; };
    const Step steps[] = {
        { 300.0, 300.0 }, // median of one: taken at once
        { 200.0, 300.0 }, // {300, 200}: upper middle
        { 200.0, 200.0 }, // {300, 200, 200}
        { 300.0, 300.0 }, // {300, 200, 200, 300}: upper middle
        { 300.0, 300.0 }, // {300, 200, 200, 300, 300}
        { 200.0, 200.0 }, // {200, 200, 200, 300, 300}: the oldest estimate left
        { 200.0, 200.0 }, // {200, 200, 200, 300, 300}
        { 200.0, 200.0 }, // {200, 200, 200, 300, 300}
        { 500.0, 200.0 }, // {200, 200, 200, 500, 300}: a single outlier does not show
    };

    for (const auto& s : steps)
    {
        analyseRingSine (t, s.f);
        EXPECT_NEAR (inside (t).pitch, s.expected, s.expected * 0.002) << "after analysing " << s.f << " Hz";
        EXPECT_GT (inside (t).confidence, 0.95f);
    }
    EXPECT_EQ (inside (t).historyCount, 9);
}

TEST (PitchTracker, DifferenceFunctionComparesTheMiddleOfTheFrame)
{
    // The compared segments sit symmetrically in the frame, so for short lags the oldest
    // samples of the frame are not looked at: loud noise there leaves a 500 Hz tone intact.
    PitchTracker t;
    t.prepare (48000.0);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int i = 0; i < PitchTracker::ringSize; ++i)
        inside (t).ring[(size_t) i] = (float) (0.5 * std::sin (twoPi * 500.0 * i / inside (t).decimatedRate));
    const int frameStart = PitchTracker::ringSize - inside (t).windowLength - inside (t).maxLag;
    for (int i = 0; i < 150; ++i)
        inside (t).ring[(size_t) (frameStart + i)] = noise (rng);
    inside (t).writePos = 0;
    inside (t).detect();

    EXPECT_NEAR (inside (t).pitch, 500.0f, 0.5f);
    EXPECT_GT (inside (t).confidence, 0.99f);
}

TEST (PitchTracker, ResetClearsTheSignalStateAndTheHistory)
{
    PitchTracker t;
    t.prepare (48000.0);
    feedSine (t, 48000.0, 200.0, 0.5, 0.5);
    ASSERT_NEAR (inside (t).pitch, 200.0f, 0.5f);

    t.reset();
    EXPECT_EQ (inside (t).pitch, 0.0f);
    EXPECT_EQ (inside (t).confidence, 0.0f);
    EXPECT_EQ (inside (t).writePos, 0);
    EXPECT_EQ (inside (t).historyCount, 0);

    // The low-pass state is cleared: silence after the reset leaves the ring exactly zero,
    // and the analyses it triggers see silence.
    for (int i = 0; i < 3; ++i)
        feedSilentHop (t);
    for (float v : inside (t).ring)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (inside (t).pitch, 0.0f);
    EXPECT_EQ (inside (t).hopCount, 0);

    // The old estimates no longer count: the first accepted one becomes the pitch at once.
    analyseRingSine (t, 300.0);
    EXPECT_NEAR (inside (t).pitch, 300.0f, 0.6f);
}

TEST (PitchTracker, AnalysisRunsOncePerHopWhateverThePieceSizes)
{
    // The same signal cut into different piece sizes gives the same state.
    PitchTracker whole, pieces;
    whole.prepare (44100.0);
    pieces.prepare (44100.0);

    std::vector<float> signal (44100 / 2);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (float) (0.4 * std::sin (twoPi * 147.0 * (double) i / 44100.0));

    whole.process (signal.data(), (int) signal.size());
    const int sizes[] = { 1, 7, 512, 33, 100, 3 };
    for (size_t done = 0, s = 0; done < signal.size(); ++s)
    {
        const int n = (int) std::min<size_t> ((size_t) sizes[s % 6], signal.size() - done);
        pieces.process (signal.data() + done, n);
        done += (size_t) n;
    }

    EXPECT_EQ (inside (whole).pitch, inside (pieces).pitch);
    EXPECT_EQ (inside (whole).confidence, inside (pieces).confidence);
    EXPECT_EQ (inside (whole).writePos, inside (pieces).writePos);
    EXPECT_EQ (inside (whole).hopCount, inside (pieces).hopCount);
    EXPECT_EQ (inside (whole).decimationCount, inside (pieces).decimationCount);
    // 22050 input samples: 5512 kept samples (remainder 2), 62 analyses of 88 (remainder 56).
    EXPECT_EQ (inside (whole).writePos, 5512 % 4096);
    EXPECT_EQ (inside (whole).decimationCount, 2);
    EXPECT_EQ (inside (whole).hopCount, 56);
    EXPECT_NEAR (inside (whole).pitch, 147.0f, 0.3f);
}
