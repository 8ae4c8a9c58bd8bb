#include "engine/stages/ResonanceSuppressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

// The suppressor's inner state, which these tests inspect directly.
struct ResonanceSuppressorTestAccess
{
    explicit ResonanceSuppressorTestAccess (const ResonanceSuppressor& r) : rs (r) {}

    const ResonanceSuppressor& rs;
    const std::vector<float>& displayLo = rs.displayLo;
    const std::vector<float>& displayHi = rs.displayHi;
    const std::vector<float>& smoothedReduction = rs.smoothedReduction;
    const std::vector<float>& smoothedLift = rs.smoothedLift;
    const std::vector<float>& localMean = rs.localMean;
    const std::vector<float>& levelDb = rs.levelDb;
    const int32_t& fftOrder = rs.fftOrder;
    const int32_t& hopSize = rs.hopSize;
};

namespace
{
ResonanceSuppressorTestAccess inside (const ResonanceSuppressor& r)
{
    return ResonanceSuppressorTestAccess (r);
}

constexpr double pi = 3.14159265358979323846;

using Meters = MeterReadings;

using Channels = std::vector<std::vector<float>>;

ResonanceParams paramsWith (float depth, float lift)
{
    ResonanceParams p;
    p.depth = depth;
    p.lift = lift;
    return p;
}

// Feeds [begin, end) of the channels through the suppressor in place, in irregular chunks so that frame
// boundaries never line up with the blocks.
void processRange (ResonanceSuppressor& rs, Channels& chans, int begin, int end, const ResonanceParams& p,
                   Meters& m)
{
    static constexpr int chunks[] = { 512, 97, 300, 1, 480, 64 };
    int k = 0;
    for (int pos = begin; pos < end; ++k)
    {
        const int n = std::min (chunks[k % 6], end - pos);
        float* ptrs[2] = { chans[0].data() + pos, chans.size() > 1 ? chans[1].data() + pos : nullptr };
        rs.process (ptrs, (int) chans.size(), n, p, m);
        pos += n;
    }
}

// A sum of sines (frequency Hz, amplitude) on every channel; channel c is scaled by 1 / (c + 1).
Channels sines (const std::vector<std::pair<double, double>>& partials, int numChannels, int length,
                double sampleRate)
{
    Channels chans ((size_t) numChannels, std::vector<float> ((size_t) length, 0.0f));
    for (int i = 0; i < length; ++i)
    {
        double v = 0.0;
        for (const auto& [freq, amp] : partials)
            v += amp * std::sin (2.0 * pi * freq * i / sampleRate);
        for (int c = 0; c < numChannels; ++c)
            chans[(size_t) c][(size_t) i] = (float) (v / (c + 1));
    }
    return chans;
}

// Amplitude of the component at freq over [begin, begin + len): exact when len holds whole periods.
double amplitudeAt (const std::vector<float>& x, int begin, int len, double freq, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < len; ++i)
    {
        const double ph = 2.0 * pi * freq * (begin + i) / sampleRate;
        re += x[(size_t) (begin + i)] * std::cos (ph);
        im += x[(size_t) (begin + i)] * std::sin (ph);
    }
    return 2.0 * std::hypot (re, im) / len;
}

double db (double ratio) { return 20.0 * std::log10 (ratio); }

// At 48 kHz with N = 2048 one FFT bin is 23.4375 Hz; tones on bin centres make the levels predictable and
// 4096 samples hold whole periods of each.
constexpr double rate48 = 48000.0;
constexpr double binHz48 = rate48 / 2048.0;
constexpr int toneBin = 100;  // 2343.75 Hz
const double toneHz = toneBin * binHz48;
constexpr int measureLength = 4096;
} // namespace

TEST (ResonanceSuppressorTest, FftSizeAndLatencyFollowTheSampleRate)
{
    struct Case { double rate; int size; int order; };
    const Case cases[] = { { 44100.0, 2048, 11 }, { 48000.0, 2048, 11 },  { 50000.0, 2048, 11 },
                           { 88200.0, 4096, 12 }, { 96000.0, 4096, 12 },  { 176400.0, 8192, 13 },
                           { 192000.0, 8192, 13 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ResonanceSuppressor rs;
        rs.prepare (c.rate);
        EXPECT_EQ (rs.getFftSize(), c.size);
        EXPECT_EQ (inside (rs).fftOrder, c.order);
        EXPECT_EQ (inside (rs).hopSize, c.size / 4);

        // An impulse with the default controls comes out once, exactly fftSize samples later.
        constexpr int at = 37;
        const int length = 3 * c.size;
        Channels chans (1, std::vector<float> ((size_t) length, 0.0f));
        chans[0][at] = 1.0f;
        Meters m;
        processRange (rs, chans, 0, length, ResonanceParams(), m);

        for (int i = 0; i < length; ++i)
            EXPECT_NEAR (chans[0][(size_t) i], i == at + c.size ? 1.0f : 0.0f, 1e-5f) << "sample " << i;
    }
}

TEST (ResonanceSuppressorTest, NoDepthAndNoLiftGiveTheInputDelayedByTheFftSize)
{
    struct Case { double rate; int channels; };
    const Case cases[] = { { 48000.0, 2 }, { 48000.0, 1 }, { 96000.0, 2 }, { 192000.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channel(s)");
        ResonanceSuppressor rs;
        rs.prepare (c.rate);
        const int n = rs.getFftSize();

        // Strong resonances over noise: anything but unity gain would show.
        const int length = 6 * n + 123;
        Channels input = sines ({ { 440.0, 0.5 }, { 3000.0, 0.3 } }, c.channels, length, c.rate);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
        for (auto& ch : input)
            for (auto& v : ch)
                v += noise (rng);

        ResonanceParams p = paramsWith (0.0f, 0.0f);
        p.selectivity = 0.0f;
        p.sharpness = 1.0f;
        p.focusLow = 20.0f;
        p.focusHigh = 20000.0f;

        Channels out = input;
        Meters m;
        processRange (rs, out, 0, length, p, m);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], i >= n ? input[(size_t) ch][(size_t) (i - n)] : 0.0f,
                             1e-5f) << "channel " << ch << " sample " << i;

        EXPECT_EQ (m.resoActivity, 0.0f);
    }
}

// A strong steady tone on an FFT bin centre, left at full and right at half level, run until the
// reduction has settled.
struct ToneRun
{
    ResonanceSuppressor rs;
    Meters m;
    Channels input, output;
    static constexpr int length = 72000;  // 1.5 s

    explicit ToneRun (const ResonanceParams& p)
    {
        rs.prepare (rate48);
        input = sines ({ { toneHz, 0.5 } }, 2, length, rate48);
        output = input;
        processRange (rs, output, 0, length, p, m);
    }

    // Change of the tone's level through the suppressor in dB, per channel, over the last samples.
    double changeDb (int ch) const
    {
        const int begin = length - measureLength;
        const auto& in = input[(size_t) ch];
        return db (amplitudeAt (output[(size_t) ch], begin, measureLength, toneHz, rate48)
                   / amplitudeAt (in, begin - 2048, measureLength, toneHz, rate48));
    }
};

TEST (ResonanceSuppressorTest, SteadyToneIsReducedInsideTheFocusOnly)
{
    const double quarterOctave = std::pow (2.0, 0.25), halfOctave = std::sqrt (2.0);
    struct Case
    {
        const char* what;
        float depth, focusLow, focusHigh;
        float reduction;             // settled reduction at the tone's bin, dB
        double minDrop, maxDrop;     // change of the tone's level, dB
    };
    const Case cases[] = {
        { "inside, full depth (capped at 24 dB)", 1.0f, 200.0f, 12000.0f, 24.0f, 15.0, 30.0 },
        { "inside, half depth (capped at 15 dB)", 0.5f, 200.0f, 12000.0f, 15.0f, 9.0, 20.0 },
        { "a quarter octave below the focus", 1.0f, (float) (toneHz * quarterOctave), 20000.0f, 12.0f, 6.0, 18.0 },
        { "a quarter octave above the focus", 1.0f, 20.0f, (float) (toneHz / quarterOctave), 12.0f, 6.0, 18.0 },
        { "half an octave below the focus", 1.0f, (float) (toneHz * halfOctave), 20000.0f, 0.0f, 0.0, 1.0 },
        { "half an octave above the focus", 1.0f, 20.0f, (float) (toneHz / halfOctave), 0.0f, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ResonanceParams p = paramsWith (c.depth, 0.0f);
        p.focusLow = c.focusLow;
        p.focusHigh = c.focusHigh;
        ToneRun run (p);

        EXPECT_NEAR (inside (run.rs).smoothedReduction[toneBin], c.reduction, 0.25f);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double drop = -run.changeDb (ch);
            EXPECT_GE (drop, c.minDrop) << "channel " << ch;
            EXPECT_LE (drop, c.maxDrop) << "channel " << ch;
        }
        // Both channels share the gains.
        EXPECT_NEAR (run.changeDb (0), run.changeDb (1), 0.01);
    }
}

TEST (ResonanceSuppressorTest, SelectivityRaisesTheThresholdByNineDbPerUnit)
{
    // Below the cap the reduction is 1.2 x depth x (excess - 9 x selectivity): the same tone asks for
    // 1.2 x 0.1 x 9 x 0.3 = 0.324 dB less at selectivity 0.3 than at 0.
    ResonanceParams loose = paramsWith (0.1f, 0.0f), strict = loose;
    loose.selectivity = 0.0f;
    strict.selectivity = 0.3f;
    ToneRun a (loose), b (strict);

    const float ra = inside (a.rs).smoothedReduction[toneBin], rb = inside (b.rs).smoothedReduction[toneBin];
    EXPECT_LT (ra, 18.0f * 0.1f + 6.0f - 0.5f);  // not capped
    EXPECT_NEAR (ra - rb, 0.324f, 0.005f);
}

TEST (ResonanceSuppressorTest, DisplayBinsShowTheLargestReductionOverTheirFftBins)
{
    ResonanceSuppressor rs;
    rs.prepare (rate48);
    const int k = 1024;

    // 20 Hz to about 22.3 Hz lies below FFT bin 1's centre: display bins 0 and 1 read only bin 1.
    for (int j = 0; j < 2; ++j)
    {
        EXPECT_EQ (inside (rs).displayLo[(size_t) j], 1.0f);
        EXPECT_EQ (inside (rs).displayHi[(size_t) j], 1.0f);
    }
    EXPECT_EQ (inside (rs).displayLo[2], 1.0f);
    EXPECT_EQ (inside (rs).displayHi[2], 2.0f);
    EXPECT_EQ (inside (rs).displayLo[64], 26.0f);   // 632.5 Hz = bin 26.98
    EXPECT_EQ (inside (rs).displayHi[64], 29.0f);   // 667.5 Hz = bin 28.48
    EXPECT_EQ (inside (rs).displayLo[100], 188.0f);
    EXPECT_EQ (inside (rs).displayHi[100], 199.0f);
    EXPECT_EQ (inside (rs).displayHi[127], 854.0f);  // ceil (20000 x 2048 / 48000)
    for (int j = 0; j < resoDisplayBins; ++j)
    {
        EXPECT_LE (inside (rs).displayLo[(size_t) j], inside (rs).displayHi[(size_t) j]);
        EXPECT_GE (inside (rs).displayLo[(size_t) j], 1.0f);
        EXPECT_LE (inside (rs).displayHi[(size_t) j], (float) k);
        if (j > 0)
        {
            EXPECT_GE (inside (rs).displayLo[(size_t) j], inside (rs).displayLo[(size_t) j - 1]);
        }
    }

    // Above Nyquist at a low rate every display bin reads the top FFT bin.
    ResonanceSuppressor low;
    low.prepare (8000.0);
    EXPECT_EQ (inside (low).displayLo[127], (float) k);
    EXPECT_EQ (inside (low).displayHi[127], (float) k);

    // A settled 24 dB reduction at 2343.75 Hz shows in the display bin covering it and nowhere below 1 kHz.
    ToneRun run (paramsWith (1.0f, 0.0f));
    const int toneDisplayBin = (int) std::floor (resoDisplayBins * std::log10 (toneHz / 20.0) / 3.0);
    ASSERT_LE (inside (run.rs).displayLo[(size_t) toneDisplayBin], (float) toneBin);
    ASSERT_GE (inside (run.rs).displayHi[(size_t) toneDisplayBin], (float) toneBin);
    EXPECT_NEAR (run.m.resoReduction[toneDisplayBin], 24.0f, 0.25f);

    float peak = 0.0f;
    for (int j = 0; j < resoDisplayBins; ++j)
    {
        const float v = run.m.resoReduction[j];
        EXPECT_GE (v, 0.0f);
        peak = std::max (peak, v);
        if (20.0 * std::pow (1000.0, (j + 1) / 128.0) < 1000.0)
        {
            EXPECT_EQ (v, 0.0f) << "display bin " << j;
        }
    }
    EXPECT_EQ (peak, run.m.resoReduction[toneDisplayBin]);

    // The activity is the mean reduction over all FFT bins: a few bins out of 1025.
    EXPECT_GT (run.m.resoActivity, 0.0f);
    EXPECT_LT (run.m.resoActivity, 1.0f);
}

TEST (ResonanceSuppressorTest, ListenPlaysOnlyTheChange)
{
    // With nothing to change the listen output is silence after the latency.
    {
        ResonanceSuppressor rs;
        rs.prepare (rate48);
        ResonanceParams p = paramsWith (0.0f, 0.0f);
        p.listen = true;
        Channels out = sines ({ { toneHz, 0.5 }, { 700.0, 0.3 } }, 2, 20000, rate48);
        Meters m;
        processRange (rs, out, 0, 20000, p, m);
        for (const auto& ch : out)
            for (float v : ch)
                ASSERT_NEAR (v, 0.0f, 1e-5f);
    }

    // Otherwise it is the processed signal minus the delayed input.
    ResonanceParams p = paramsWith (1.0f, 0.0f);
    ToneRun normal (p);
    p.listen = true;
    ToneRun listen (p);
    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 2048; i < ToneRun::length; ++i)
        {
            const float expected = normal.output[(size_t) ch][(size_t) i] - normal.input[(size_t) ch][(size_t) i - 2048];
            ASSERT_NEAR (listen.output[(size_t) ch][(size_t) i], expected, 1e-4f) << "channel " << ch << " sample " << i;
            energy += (double) expected * expected;
        }
    EXPECT_GT (energy, 1.0);
}

// A harmonic series on FFT bins 20, 40, ..., 160 (468.75 Hz and its overtones) whose third member, at
// bin 60, is weaker than the others by weakDb. Its neighbouring peaks within a ratio of 1.5 are bins 40,
// 60 and 80, so it lies 2/3 x weakDb below their mean; at 12 dB weaker that is 8 dB.
struct SeriesRun
{
    static constexpr int length = 72000;
    static constexpr int weakBin = 60;
    ResonanceSuppressor rs;
    Meters m;
    Channels input, output;

    static Channels makeSeries (int numSamples = length, double weakDb = 12.0, double amplitude = 0.1)
    {
        std::vector<std::pair<double, double>> partials;
        for (int h = 1; h <= 8; ++h)
            partials.push_back ({ 20 * h * binHz48, h == 3 ? amplitude * std::pow (10.0, -weakDb / 20.0) : amplitude });
        return sines (partials, 1, numSamples, rate48);
    }

    SeriesRun (const ResonanceParams& p, double weakDb, double amplitude)
    {
        rs.prepare (rate48);
        input = makeSeries (length, weakDb, amplitude);
        output = input;
        processRange (rs, output, 0, length, p, m);
    }

    double changeDb (int bin) const
    {
        const int begin = length - measureLength;
        return db (amplitudeAt (output[0], begin, measureLength, bin * binHz48, rate48)
                   / amplitudeAt (input[0], begin - 2048, measureLength, bin * binHz48, rate48));
    }
};

TEST (ResonanceSuppressorTest, LiftRaisesAWeakMemberOfASeries)
{
    // Levels: a bin-centred sine of amplitude 0.1 reads -17.9 dB; amplitude 7.85e-5 puts the strong
    // members at -80 dB and the weak one below the -90 dB peak floor.
    const double weakHz = SeriesRun::weakBin * binHz48;
    struct Case { const char* what; float lift; double weakDb, amplitude; float focusLow, expectedDb; };
    const Case cases[] = {
        { "8 dB below, full lift", 1.0f, 12.0, 0.1, 200.0f, 8.0f },
        { "8 dB below, half lift", 0.5f, 12.0, 0.1, 200.0f, 4.0f },
        { "13.3 dB below, capped at 12 dB", 1.0f, 20.0, 0.1, 200.0f, 12.0f },
        { "20 dB below, half lift capped at 7.5 dB", 0.5f, 30.0, 0.1, 200.0f, 7.5f },
        { "32 dB below is not part of the series", 1.0f, 48.0, 0.1, 200.0f, 0.0f },
        { "no lift", 0.0f, 12.0, 0.1, 200.0f, 0.0f },
        { "weak member under the peak floor", 1.0f, 12.0, 7.85e-5, 200.0f, 0.0f },
        { "a quarter octave below the focus", 1.0f, 12.0, 0.1, (float) (weakHz * std::pow (2.0, 0.25)), 4.0f },
        { "half an octave below the focus", 1.0f, 12.0, 0.1, (float) (weakHz * std::sqrt (2.0)), 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ResonanceParams p = paramsWith (0.0f, c.lift);
        p.focusLow = c.focusLow;
        SeriesRun run (p, c.weakDb, c.amplitude);

        // The lift covers the peak and two FFT bins either side.
        for (int b = SeriesRun::weakBin - 2; b <= SeriesRun::weakBin + 2; ++b)
            EXPECT_NEAR (inside (run.rs).smoothedLift[(size_t) b], c.expectedDb, 0.1f) << "bin " << b;
        EXPECT_NEAR (inside (run.rs).smoothedLift[SeriesRun::weakBin - 3], 0.0f, 1e-3f);
        EXPECT_NEAR (inside (run.rs).smoothedLift[SeriesRun::weakBin + 3], 0.0f, 1e-3f);

        float shown = 0.0f;
        for (const float v : run.m.resoLift)
            shown = std::max (shown, v);
        EXPECT_NEAR (shown, c.expectedDb, 0.1f);

        EXPECT_NEAR (run.changeDb (SeriesRun::weakBin), c.expectedDb, 0.3);
        for (int bin : { 20, 40, 80, 100, 160 })
            EXPECT_NEAR (run.changeDb (bin), 0.0, 0.1) << "bin " << bin;
    }
}

TEST (ResonanceSuppressorTest, SharpnessSetsTheNeighbourhoodWidth)
{
    // Half-width int(s x b), at least 2, with s = 0.414, 0.231 and 0.072 at sharpness 0, 0.5 and 1;
    // the neighbourhood is clipped to bins 1 to K.
    struct Case { float sharpness; int bin, lo, hi; };
    const Case cases[] = {
        { 0.0f, 1, 1, 3 },       { 0.5f, 1, 1, 3 },       { 1.0f, 1, 1, 3 },
        { 0.0f, 10, 6, 14 },     { 0.5f, 10, 8, 12 },     { 1.0f, 10, 8, 12 },
        { 0.0f, 100, 59, 141 },  { 0.5f, 100, 77, 123 },  { 1.0f, 100, 93, 107 },
        { 0.0f, 1024, 600, 1024 }, { 0.5f, 1024, 788, 1024 }, { 1.0f, 1024, 951, 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "sharpness " << c.sharpness << ", bin " << c.bin);
        ResonanceSuppressor rs;
        rs.prepare (rate48);
        Channels chans (1, std::vector<float> (2048));
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (auto& v : chans[0])
            v = noise (rng);
        ResonanceParams p = paramsWith (0.5f, 0.0f);
        p.sharpness = c.sharpness;
        Meters m;
        processRange (rs, chans, 0, 2048, p, m);  // four frames; the last one sees all the noise

        double sum = 0.0;
        for (int b = c.lo; b <= c.hi; ++b)
            sum += inside (rs).levelDb[(size_t) b];
        EXPECT_NEAR (inside (rs).localMean[(size_t) c.bin], sum / (c.hi - c.lo + 1), 2e-3);
    }
}

TEST (ResonanceSuppressorTest, ReductionAndLiftMoveWithTheirTimeConstants)
{
    // Settle with one set of controls, switch, and after F frames the remaining distance to the value
    // settled with the new controls has shrunk by the per-frame coefficient to the power F.
    constexpr int frames = 6;
    constexpr int hop = 512;
    const auto coefficient = [] (float ms) { return std::exp (-(float) hop / (48000.0f * std::max (ms * 0.001f, 0.001f))); };

    ResonanceParams base;
    base.attackMs = 200.0f;
    base.releaseMs = 40.0f;
    const float a = coefficient (base.attackMs), r = coefficient (base.releaseMs);

    struct Case
    {
        const char* what;
        bool series;               // harmonic series (lift) or tone (reduction)
        float depthBefore, liftBefore, depthAfter, liftAfter;
        float perFrame;
    };
    const Case cases[] = {
        { "reduction rises with the attack", false, 0.5f, 0.0f, 1.0f, 0.0f, a },
        { "reduction falls with the release", false, 1.0f, 0.0f, 0.0f, 0.0f, r },
        { "lift rises with the release", true, 0.0f, 0.5f, 0.0f, 1.0f, r },
        { "lift falls at half the release rate", true, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f - 0.5f * (1.0f - r) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ResonanceParams before = base, after = base;
        before.depth = c.depthBefore;
        before.lift = c.liftBefore;
        after.depth = c.depthAfter;
        after.lift = c.liftAfter;

        const int settle = 300 * hop;
        const int length = settle + frames * hop;
        Channels chans = c.series ? SeriesRun::makeSeries (length) : sines ({ { toneHz, 0.5 } }, 1, length, rate48);
        Channels settledChans = chans;

        const auto value = [&] (const ResonanceSuppressor& rs)
        { return c.series ? inside (rs).smoothedLift[SeriesRun::weakBin] : inside (rs).smoothedReduction[toneBin]; };

        ResonanceSuppressor rs, settled;
        rs.prepare (rate48);
        settled.prepare (rate48);
        Meters m;
        processRange (rs, chans, 0, settle, before, m);
        processRange (settled, settledChans, 0, settle, after, m);

        const float start = value (rs), target = value (settled);
        ASSERT_GT (std::abs (target - start), 1.0f);

        processRange (rs, chans, settle, settle + frames * hop, after, m);
        EXPECT_NEAR ((target - value (rs)) / (target - start), std::pow (c.perFrame, (float) frames), 2e-3f);
    }
}

TEST (ResonanceSuppressorTest, BinsAtOrBelowMinus100DbAreNeverReduced)
{
    // Bin-centred sines read 20 log10 (4 A / pi) dB: amplitude 5e-6 is at -104 dB, 3e-5 at -88.4 dB.
    struct Case { double amplitude; bool reduced; };
    for (const Case c : { Case { 5e-6, false }, Case { 3e-5, true } })
    {
        SCOPED_TRACE (c.amplitude);
        ResonanceSuppressor rs;
        rs.prepare (rate48);
        ResonanceParams p = paramsWith (1.0f, 0.0f);
        p.selectivity = 0.0f;
        const int length = 48000;
        Channels chans = sines ({ { toneHz, c.amplitude } }, 1, length, rate48);
        Meters m;
        processRange (rs, chans, 0, length, p, m);

        if (c.reduced)
        {
            EXPECT_GT (inside (rs).smoothedReduction[toneBin], 20.0f);
        }
        else
        {
            EXPECT_EQ (m.resoActivity, 0.0f);
        }
    }
}

TEST (ResonanceSuppressorTest, SilenceStaysSilentAndExtremeControlsStayFinite)
{
    struct Case { const char* what; ResonanceParams p; };
    const Case cases[] = {
        { "defaults", ResonanceParams() },
        { "everything at its top", { 1.0f, 1.0f, 1.0f, 20.0f, 20000.0f, 0.0f, 0.0f, false, 1.0f } },
        { "everything at its bottom, listening", { 0.0f, 0.0f, 0.0f, 20000.0f, 20.0f, 1000.0f, 5000.0f, true, 0.0f } },
        { "deep, sharp, unselective, instant", { 1.0f, 1.0f, 0.0f, 20.0f, 20000.0f, 0.0f, 0.0f, true, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ResonanceSuppressor rs;
        rs.prepare (rate48);
        Meters m;

        // Silence: nothing to reduce, nothing to lift, nothing out.
        Channels chans (2, std::vector<float> (20000, 0.0f));
        processRange (rs, chans, 0, 20000, c.p, m);
        for (const auto& ch : chans)
            for (float v : ch)
                ASSERT_EQ (v, 0.0f);
        EXPECT_EQ (m.resoActivity, 0.0f);

        // Loud noise, clipped square bursts, a single click and silence again: every value finite.
        const int length = 60000;
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (auto& ch : chans)
        {
            ch.assign ((size_t) length, 0.0f);
            for (int i = 0; i < 20000; ++i)
                ch[(size_t) i] = noise (rng);
            for (int i = 20000; i < 30000; ++i)
                ch[(size_t) i] = (i / 50) % 2 == 0 ? 1.0f : -1.0f;
        }
        chans[0][35000] = 1.0f;
        processRange (rs, chans, 0, length, c.p, m);

        for (const auto& ch : chans)
            for (float v : ch)
                ASSERT_TRUE (std::isfinite (v));
        for (int j = 0; j < resoDisplayBins; ++j)
        {
            ASSERT_TRUE (std::isfinite (m.resoReduction[j]));
            ASSERT_TRUE (std::isfinite (m.resoLift[j]));
        }
        EXPECT_TRUE (std::isfinite (m.resoActivity));

        // After a reset the rings and the lifts are clear: silence in, silence out.
        rs.reset();
        for (const float v : inside (rs).smoothedLift)
            EXPECT_EQ (v, 0.0f);
        Channels quiet (2, std::vector<float> (8192, 0.0f));
        processRange (rs, quiet, 0, 8192, c.p, m);
        for (const auto& ch : quiet)
            for (float v : ch)
                ASSERT_EQ (v, 0.0f);
    }
}
