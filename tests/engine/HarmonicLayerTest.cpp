#include "engine/core/BandChoices.h"
#include "support/AllocationGuard.h"
#include "support/EngineHarness.h"
#include "support/ToneProbe.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;
constexpr int length = 96 * 512;
constexpr int from = length - 24000, to = length;   // last half second

struct LayerOutput
{
    std::vector<float> left, right;
};

// A Harmonics band (Rich, amount 1) at 1 kHz; left carries the sine at 0.5, right at 0.25.
struct LayerFixture
{
    LayerFixture()
    {
        auto& band = h.band (1, BandKind::harmonics);
        band.freq = 1000.0f;
        band.gain = 24.0f;
        band.hmode = 4;
        h.settings.layerSolo = true;
    }

    LayerOutput run (bool stereo = true)
    {
        auto left = makeSine (length, 1000.0, sr, 0.5f);
        auto right = makeSine (length, 1000.0, sr, 0.25f);
        h.run (left, stereo ? &right : nullptr);
        return { left, right };
    }

    EngineHarness h;
};

LayerOutput layerWith (void (*change) (EngineSettings&), bool stereo = true)
{
    LayerFixture f;
    change (f.h.settings);
    return f.run (stereo);
}

void unchanged (EngineSettings&) {}
} // namespace

TEST (HarmonicLayer, LevelScalesTheLayer)
{
    const auto reference = layerWith (unchanged);
    ASSERT_GT (rmsDb (reference.left, from, to), -30.0);

    LayerFixture quieter;
    quieter.h.settings.layerDb = -6.0f;
    const auto out = quieter.run();
    const float gain = std::pow (10.0f, -6.0f * 0.05f);
    for (int i = from; i < to; i += 97)
    {
        EXPECT_NEAR (out.left[(size_t) i], reference.left[(size_t) i] * gain, 1.0e-6);
        EXPECT_NEAR (out.right[(size_t) i], reference.right[(size_t) i] * gain, 1.0e-6);
    }

    // The meter holds the left level of the piece.
    std::vector<float> lastPiece (reference.left.end() - 512, reference.left.end());
    EXPECT_NEAR (quieter.h.engine.meters.layerRms.load(),
                 std::sqrt (std::pow (10.0, rmsDb (lastPiece, 0, 512) / 10.0)) * gain, 1.0e-3);
}

TEST (HarmonicLayer, LayerOffSilencesTheLayerAndLetsTheMeterFall)
{
    LayerFixture f;
    f.run();
    const float held = f.h.engine.meters.layerRms.load();
    ASSERT_GT (held, 0.01f);

    f.h.settings.layerOn = false;
    auto left = makeSine (3 * 512, 1000.0, sr, 0.5f), right = left;
    f.h.run (left, &right);

    EXPECT_FLOAT_EQ (f.h.engine.meters.layerRms.load(), held * 0.92f * 0.92f * 0.92f);
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ (left[(size_t) i], 0.0f);
        EXPECT_EQ (f.h.engine.getLayerFeed()[(size_t) i], 0.0f);
    }
}

TEST (HarmonicLayer, LayerFeedIsTheShapedLayersMonoSum)
{
    LayerFixture f;
    f.h.settings.layerWidth = 1.5f;
    const auto out = f.run();
    const auto& feed = f.h.engine.getLayerFeed();
    for (int i = 0; i < 512; ++i)
        EXPECT_FLOAT_EQ (feed[(size_t) i], (out.left[(size_t) (length - 512 + i)] + out.right[(size_t) (length - 512 + i)]) * 0.5f);
}

TEST (HarmonicLayer, FiltersStayOutOfThePathAtTheirLimits)
{
    const auto reference = layerWith (unchanged);

    struct Case { float low, high; bool bypassed; };
    const Case cases[] = { { 21.0f, 20000.0f, true }, { 21.5f, 20000.0f, false },
                           { 20.0f, 19900.0f, true }, { 20.0f, 19899.0f, false } };

    for (const auto& c : cases)
    {
        LayerFixture f;
        f.h.settings.layerLow = c.low;
        f.h.settings.layerHigh = c.high;
        const auto out = f.run();
        EXPECT_EQ (out.left == reference.left && out.right == reference.right, c.bypassed) << c.low << " " << c.high;
    }
}

TEST (HarmonicLayer, FiltersShapeTheOvertonesLikeTheirSections)
{
    const auto reference = layerWith (unchanged);

    struct Case { float low, high; };
    const Case cases[] = { { 4000.0f, 20000.0f }, { 20.0f, 2500.0f }, { 2500.0f, 4000.0f } };

    for (const auto& c : cases)
    {
        LayerFixture f;
        f.h.settings.layerLow = c.low;
        f.h.settings.layerHigh = c.high;
        const auto out = f.run();

        for (int k = 2; k <= 6; ++k)
        {
            double expected = 1.0;
            if (c.low > 21.0f)
                expected *= svfHighPassGain (1000.0 * k, c.low, sr);
            if (c.high < 19900.0f)
                expected *= svfLowPassGain (1000.0 * k, c.high, sr);

            const double measured = toneAmplitude (out.left, 1000.0 * k, sr, from, to)
                                    / toneAmplitude (reference.left, 1000.0 * k, sr, from, to);
            EXPECT_NEAR (toDb (measured), toDb (expected), 0.05) << c.low << " " << c.high << " H" << k;
        }
    }
}

TEST (HarmonicLayer, WidthScalesTheSideOfAStereoLayerOnly)
{
    const auto reference = layerWith (unchanged);

    for (float width : { 0.0f, 0.5f, 2.0f })
    {
        LayerFixture f;
        f.h.settings.layerWidth = width;
        const auto out = f.run();
        for (int i = from; i < to; i += 31)
        {
            const float l = reference.left[(size_t) i], r = reference.right[(size_t) i];
            EXPECT_NEAR (out.left[(size_t) i] + out.right[(size_t) i], l + r, 1.0e-6) << width;
            EXPECT_NEAR (out.left[(size_t) i] - out.right[(size_t) i], (l - r) * width, 1.0e-6) << width;
        }
    }

    // With one input channel width changes nothing.
    const auto monoReference = layerWith (unchanged, false);
    const auto mono = layerWith ([] (EngineSettings& s) { s.layerWidth = 0.0f; }, false);
    EXPECT_EQ (mono.left, monoReference.left);
}

TEST (HarmonicLayer, SoloPlaysTheLayerAloneOtherwiseItIsAddedToTheMain)
{
    const auto solo = layerWith (unchanged);
    const auto mixed = layerWith ([] (EngineSettings& s) { s.layerSolo = false; });
    const auto left = makeSine (length, 1000.0, sr, 0.5f), right = makeSine (length, 1000.0, sr, 0.25f);

    for (int i = 0; i < length; i += 13)
    {
        EXPECT_NEAR (mixed.left[(size_t) i], left[(size_t) i] + solo.left[(size_t) i], 1.0e-6);
        EXPECT_NEAR (mixed.right[(size_t) i], right[(size_t) i] + solo.right[(size_t) i], 1.0e-6);
    }
}

TEST (HarmonicLayer, PunchLowersTheLayerOnASteadyTone)
{
    // On a steady tone the punch detector sees no attack (q falls to 0): positive punch leaves 1 - P of
    // the layer, negative punch leaves it as it is.
    const auto reference = layerWith (unchanged);
    const double referenceDb = rmsDb (reference.left, from, to);

    for (float punch : { 0.5f, 0.9f, -1.0f })
    {
        LayerFixture f;
        f.h.settings.layerPunch = punch;
        const auto out = f.run();
        const double expected = punch > 0.0f ? 1.0 - punch : 1.0;
        EXPECT_NEAR (rmsDb (out.left, from, to) - referenceDb, toDb (expected), 0.05) << punch;
    }
}

TEST (HarmonicLayer, PunchLiftsTheLayerOnAnAttack)
{
    LayerFixture f;
    f.h.settings.layerPunch = 1.0f;

    // Silence, then a tone: at its onset the detector sees an attack and the layer rises above its plain
    // level, which a steady part brings back down to nothing.
    auto left = makeSine (length, 1000.0, sr, 0.5f);
    std::fill (left.begin(), left.begin() + length / 2, 0.0f);
    auto right = left;
    f.h.run (left, &right);

    const auto reference = layerWith (unchanged);
    double plainPeak = 0.0, onsetPeak = 0.0;
    for (int i = from; i < to; ++i)
        plainPeak = std::max (plainPeak, (double) std::abs (reference.left[(size_t) i]));
    for (int i = length / 2; i < length / 2 + 4800; ++i)
        onsetPeak = std::max (onsetPeak, (double) std::abs (left[(size_t) i]));
    EXPECT_GT (onsetPeak, 1.2 * plainPeak);
    EXPECT_LT (rmsDb (left, length - 4800, length), rmsDb (reference.left, from, to) - 40.0);
}

namespace
{
// The pitch-follow generator alone on a steady stereo note.
struct GeneratorFixture
{
    GeneratorFixture()
    {
        h.settings.pfOn = true;
        h.settings.pfAmount = 0.5f;
        h.settings.layerSolo = true;
    }

    LayerOutput run (const std::vector<float>& input)
    {
        auto left = input, right = input;
        h.run (left, &right);
        return { left, right };
    }

    EngineHarness h;
};
} // namespace

TEST (PitchFollowGenerator, AddsTheWeightedHarmonicsOfASteadyNote)
{
    struct Case { float weights[5]; };
    const Case cases[] = { { { 0.8f, 0.5f, 0.3f, 0.15f, 0.08f } }, { { 0.0f, 1.0f, 0.0f, 0.4f, 0.2f } } };
    constexpr double note = 220.0;

    for (const auto& c : cases)
    {
        GeneratorFixture g;
        float* targets[5] = { &g.h.settings.pfH2, &g.h.settings.pfH3, &g.h.settings.pfH4, &g.h.settings.pfH5,
                              &g.h.settings.pfH6 };
        for (int j = 0; j < 5; ++j)
            *targets[j] = c.weights[j];

        const auto out = g.run (makeSine (length, note, sr, 0.5f));
        ASSERT_NEAR (g.h.engine.meters.pitchHz.load(), note, 1.0);

        // e (the note through two unity-peak band-passes) x pfAmount x 0.8 x weight, then the high-pass at
        // 1.4 x the note.
        double strongest = 0.0;
        for (int k = 2; k <= 6; ++k)
        {
            const double expected = 0.5 * 0.5 * 0.8 * c.weights[k - 2] * svfHighPassGain (k * note, 1.4 * note, sr);
            const double measured = toneAmplitude (out.left, k * note, sr, from, to);
            strongest = std::max (strongest, measured);
            if (c.weights[k - 2] > 0.0f)
            {
                EXPECT_NEAR (toDb (measured), toDb (expected), 0.5) << "H" << k;
            }
            else
            {
                EXPECT_LT (measured, 0.005) << "H" << k;
            }
        }
        EXPECT_LT (toneAmplitude (out.left, note, sr, from, to), 0.01 * strongest);
        EXPECT_EQ (out.left, out.right);
    }
}

TEST (PitchFollowGenerator, StaysSilentWhenOffOutOfRangeOrAuditioned)
{
    struct Case { const char* name; void (*change) (EngineSettings&); };
    const Case cases[] = {
        { "pfOn off", [] (EngineSettings& s) { s.pfOn = false; } },
        { "amount 0.001", [] (EngineSettings& s) { s.pfAmount = 0.001f; } },
        { "layer off", [] (EngineSettings& s) { s.layerOn = false; } },
        { "note above pfHigh", [] (EngineSettings& s) { s.pfHigh = 200.0f; } },
        { "note below pfLow", [] (EngineSettings& s) { s.pfLow = 300.0f; } },
        { "band auditioned", [] (EngineSettings& s) { s.bands[0].on = true; s.soloBand = 0; } },
    };

    for (const auto& c : cases)
    {
        GeneratorFixture g;
        c.change (g.h.settings);
        const auto input = makeSine (length, 220.0, sr, 0.5f);
        auto left = input, right = input;
        g.h.run (left, &right);
        const auto& feed = g.h.engine.getLayerFeed();
        EXPECT_EQ (*std::max_element (feed.begin(), feed.begin() + 512), 0.0f) << c.name;
        EXPECT_EQ (*std::min_element (feed.begin(), feed.begin() + 512), 0.0f) << c.name;
    }
}

TEST (PitchFollowGenerator, ANoteJumpMutesTheGeneratorBriefly)
{
    // 220 Hz, then a jump to 330 Hz (far more than half a semitone): the dip holds the generator at 0 for
    // 7 ms. A glide to 224 Hz (within half a semitone) is followed without a dip.
    for (double second : { 330.0, 224.0 })
    {
        GeneratorFixture g;
        auto input = makeSine (length, 220.0, sr, 0.5f);
        const auto next = makeSine (length, second, sr, 0.5f);
        std::copy (next.begin() + length / 2, next.end(), input.begin() + length / 2);
        const auto out = g.run (input);

        double peak = 0.0;
        for (int i = length / 2 - 4800; i < length / 2; ++i)
            peak = std::max (peak, (double) std::abs (out.left[(size_t) i]));

        int longestQuiet = 0;
        for (int i = length / 2, run = 0; i < length / 2 + 9600; ++i)
        {
            run = std::abs (out.left[(size_t) i]) < 0.05 * peak ? run + 1 : 0;
            longestQuiet = std::max (longestQuiet, run);
        }

        // (The tracker may pass through another note on its way, which is a jump of its own.)
        if (second > 300.0)
        {
            EXPECT_GE (longestQuiet, 150) << second;
        }
        else
        {
            EXPECT_LT (longestQuiet, 60) << second;
        }
        EXPECT_NEAR (g.h.engine.meters.pitchHz.load(), second, 2.0);
    }
}

TEST (PitchFollowGenerator, TheWholeHarmonicPathAllocatesNothing)
{
    // Every generating kind and placement, the generator and every layer shaping stage at once.
    GeneratorFixture g;
    const int places[] = { BandPlace::stereo, BandPlace::mid, BandPlace::side, BandPlace::left, BandPlace::right };
    for (int b = 0; b < 10; ++b)
    {
        auto& band = g.h.band (b, b % 2 == 0 ? BandKind::harmonics : BandKind::saturation);
        band.freq = 200.0f * (float) (b + 1);
        band.gain = b < 8 ? 18.0f : -9.0f;   // the last two cut
        band.place = places[b % 5];
    }
    g.h.settings.layerLow = 100.0f;
    g.h.settings.layerHigh = 9000.0f;
    g.h.settings.layerPunch = 0.5f;
    g.h.settings.layerWidth = 1.5f;

    auto left = makeSine (length, 220.0, sr, 0.5f), right = makeSine (length, 220.0, sr, 0.3f);
    AllocationGuard guard;
    g.h.run (left, &right, 700);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_GT (g.h.engine.meters.layerRms.load(), 0.01f);
}
