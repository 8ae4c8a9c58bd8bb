#include "engine/core/BandChoices.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;

// A +6 dB bell at 1 kHz, heard through a 1 kHz tone.
void addBoost (EngineHarness& h, float gainDb = 6.0f)
{
    auto& band = h.band (0);
    band.freq = 1000.0f;
    band.gain = gainDb;
}
} // namespace

TEST (OutputStage, MixDeltaAndLayerSoloAgainstTheDryInput)
{
    const auto input = makeSine (4096, 1000.0, sr, 0.5f);

    EngineHarness plain;
    addBoost (plain);
    const auto processed = plain.runStereoCopy (input);

    struct Case { const char* name; float mix; bool delta, layerSolo; std::function<float (size_t)> expected; double tolerance; };
    const Case cases[] = {
        { "mix 0 is the input", 0.0f, false, false, [&] (size_t i) { return input[i]; }, 0.0 },
        { "mix 0 with delta is silent", 0.0f, true, false, [] (size_t) { return 0.0f; }, 0.0 },
        { "delta is the processing's difference", 1.0f, true, false,
          [&] (size_t i) { return processed[i] - input[i]; }, 1e-6 },
        { "half mix", 0.5f, false, false, [&] (size_t i) { return input[i] + (processed[i] - input[i]) * 0.5f; }, 1e-6 },
        { "layer solo hears only the (silent) layer", 1.0f, false, true, [] (size_t) { return 0.0f; }, 0.0 },
        { "layer solo is still mixed with the dry input", 0.5f, false, true,
          [&] (size_t i) { return input[i] * 0.5f; }, 1e-7 },
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        addBoost (h);
        h.settings.mix = c.mix;
        h.settings.delta = c.delta;
        h.settings.layerSolo = c.layerSolo;
        const auto out = h.runStereoCopy (input);

        double worst = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - c.expected (i)));
        EXPECT_LE (worst, c.tolerance) << c.name;
    }

    // With no band at all, delta listening is silence.
    EngineHarness idle;
    idle.settings.delta = true;
    EXPECT_EQ (idle.runStereoCopy (input), std::vector<float> (input.size(), 0.0f));
}

TEST (OutputStage, SuppressorLatencyIsMatchedOnTheDryPath)
{
    EngineHarness h;
    h.settings.resoOn = true;
    h.settings.resoDepth = 0.0f;
    h.settings.resoLift = 0.0f;
    const int latency = h.engine.getResonanceFftSize();
    ASSERT_EQ (latency, 2048);

    // Noise comes out delayed by exactly the FFT size.
    juce::Random random (11);
    std::vector<float> left ((size_t) (3 * latency + 300)), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() - 0.5f;
        right[i] = random.nextFloat() - 0.5f;
    }
    const auto inLeft = left, inRight = right;
    h.run (left, &right);

    double worst = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float expectedL = i >= (size_t) latency ? inLeft[i - (size_t) latency] : 0.0f;
        const float expectedR = i >= (size_t) latency ? inRight[i - (size_t) latency] : 0.0f;
        worst = std::max ({ worst, (double) std::abs (left[i] - expectedL), (double) std::abs (right[i] - expectedR) });
    }
    EXPECT_LT (worst, 1e-5);

    // Half mix: the delayed dry impulse and the delayed processed one coincide, so it comes out once.
    EngineHarness mixed;
    mixed.settings.resoOn = true;
    mixed.settings.resoDepth = 0.0f;
    mixed.settings.mix = 0.5f;
    std::vector<float> impulse ((size_t) (3 * latency), 0.0f);
    impulse[100] = 1.0f;
    const auto out = mixed.runStereoCopy (impulse);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], i == (size_t) (100 + latency) ? 1.0f : 0.0f, 1e-5) << i;

    // Switched off, the suppressor's readouts fall to 0 and the signal is no longer delayed.
    mixed.settings.resoOn = false;
    std::vector<float> step (64, 0.25f);
    EXPECT_EQ (mixed.runStereoCopy (step), step);
    EXPECT_EQ (mixed.engine.meters.resoActivity.load(), 0.0f);
    EXPECT_EQ (mixed.engine.meters.resoLift[0].load(), 0.0f);
}

TEST (OutputStage, OutputGainRampsLinearlyOver30Milliseconds)
{
    EngineHarness h;
    std::vector<float> ones (2000, 1.0f);
    EXPECT_EQ (h.runStereoCopy (ones), ones);

    h.settings.out = -6.0f;
    const auto ramp = h.runStereoCopy (ones);
    const float target = std::pow (10.0f, -0.3f);
    for (int i = 0; i < 2000; ++i)
    {
        const float expected = i < 1440 ? 1.0f + (target - 1.0f) * (float) (i + 1) / 1440.0f : target;
        ASSERT_NEAR (ramp[(size_t) i], expected, 5e-5f) << i; // the ramp accumulates its steps in float
    }
    EXPECT_NEAR (target, 0.501187f, 1e-6f);

    // An unchanged setting starts no new ramp; both channels take the gain, each on its own samples.
    EXPECT_EQ (h.runStereoCopy (ones), std::vector<float> (2000, target));
    std::vector<float> left (2000, 1.0f), right (2000, -0.5f);
    h.run (left, &right);
    EXPECT_EQ (left, std::vector<float> (2000, target));
    EXPECT_EQ (right, std::vector<float> (2000, -0.5f * target));
}

TEST (OutputStage, AutoGainCompensatesUpToTwelveDecibels)
{
    struct Case { float boostDb, expectedDb; };
    for (const auto& c : { Case { 6.0f, -6.0f }, Case { 20.0f, -12.0412f } })
    {
        EngineHarness h;
        addBoost (h, c.boostDb);
        h.settings.autoGain = true;

        auto input = makeSine (48000 * 8, 1000.0, sr, 0.1f);
        const auto out = h.runStereoCopy (input);
        const int end = (int) out.size();

        SCOPED_TRACE (c.boostDb);
        EXPECT_NEAR (h.engine.meters.autoGainDb.load(), c.expectedDb, 0.15f);
        EXPECT_NEAR (rmsDb (out, end - 4800, end) - rmsDb (input, end - 4800, end), c.boostDb + c.expectedDb, 0.2);
    }

    // Off: the readout is 0 and the signal keeps the boost.
    EngineHarness off;
    addBoost (off);
    off.runStereoCopy (makeSine (4800, 1000.0, sr, 0.1f));
    EXPECT_EQ (off.engine.meters.autoGainDb.load(), 0.0f);
}

TEST (OutputStage, AuditionPlaysOnlyTheAuditionedBandsRegion)
{
    auto levelThrough = [] (int soloBand, bool secondBandOn, double freqHz) {
        EngineHarness h;
        auto& band = h.band (4);
        band.freq = 1000.0f;
        band.gain = 0.0f;
        h.settings.bands[9].on = secondBandOn;
        h.settings.soloBand = soloBand;
        h.settings.autoGain = true; // ignored while a band is auditioned
        auto input = makeSine (24000, freqHz, sr, 0.5f);
        const auto out = h.runStereoCopy (input);
        return rmsDb (out, 14400, 24000) - rmsDb (input, 14400, 24000);
    };

    EXPECT_NEAR (levelThrough (4, false, 1000.0), 0.0, 0.05);  // unity at the band's centre
    EXPECT_LT (levelThrough (4, false, 60.0), -20.0);          // far outside its region
    EXPECT_LT (levelThrough (4, false, 15000.0), -20.0);

    // A band that is off, or no band at all, means no audition.
    for (int solo : { 9, 24, -1, -7 })
        EXPECT_NEAR (levelThrough (solo, false, 60.0), 0.0, 1e-3) << solo;
}

TEST (OutputStage, SwitchingTheSuppressorOffClearsItsReadoutsAndWhatItHolds)
{
    // Noise with a strong resonance and a series of weak peaks, so both reductions and lifts are shown.
    EngineHarness h;
    h.settings.resoOn = true;
    h.settings.resoDepth = 1.0f;
    h.settings.resoSelect = 0.0f;
    h.settings.resoLift = 1.0f;

    juce::Random random (5);
    std::vector<float> left (8192), right (8192);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto tone = (float) (0.5 * std::sin (2.0 * 3.141592653589793 * 1500.0 * (double) i / sr));
        left[i] = random.nextFloat() - 0.5f + tone;
        right[i] = random.nextFloat() - 0.5f + tone;
    }
    h.run (left, &right);

    float largestReduction = 0.0f;
    for (const auto& reduction : h.engine.meters.resoReduction)
        largestReduction = std::max (largestReduction, reduction.load());
    ASSERT_GT (largestReduction, 1.0f);
    ASSERT_GT (h.engine.meters.resoActivity.load(), 0.0f);

    // Off: every readout falls to 0.
    h.settings.resoOn = false;
    std::vector<float> silence (4096, 0.0f), silenceRight (4096, 0.0f);
    h.run (silence, &silenceRight);
    EXPECT_EQ (h.engine.meters.resoActivity.load(), 0.0f);
    for (int bin = 0; bin < resoDisplayBins; ++bin)
    {
        ASSERT_EQ (h.engine.meters.resoReduction[bin].load(), 0.0f) << bin;
        ASSERT_EQ (h.engine.meters.resoLift[bin].load(), 0.0f) << bin;
    }

    // On again with silence: nothing of the noise heard before comes back.
    h.settings.resoOn = true;
    std::fill (silence.begin(), silence.end(), 0.0f);
    std::fill (silenceRight.begin(), silenceRight.end(), 0.0f);
    h.run (silence, &silenceRight);
    float peak = 0.0f;
    for (size_t i = 0; i < silence.size(); ++i)
        peak = std::max ({ peak, std::abs (silence[i]), std::abs (silenceRight[i]) });
    EXPECT_EQ (peak, 0.0f);
}
