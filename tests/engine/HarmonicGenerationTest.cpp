#include "engine/core/BandChoices.h"
#include "engine/stages/SaturationShapes.h"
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
constexpr int length = 48000;                  // one second
constexpr int from = 24000, to = 48000;        // measured over the last half second (whole periods)

// The layer alone, left and right, for a stereo input.
struct LayerOutput
{
    std::vector<float> left, right;
};

LayerOutput runLayer (EngineHarness& h, std::vector<float> left, std::vector<float> right)
{
    h.settings.layerSolo = true;
    h.run (left, &right);
    return { left, right };
}

LayerOutput runLayerOnSine (EngineHarness& h, double freqHz, float amplitude = 0.5f)
{
    const auto sine = makeSine (length, freqHz, sr, amplitude);
    return runLayer (h, sine, sine);
}

// Peak of the layer feed over the last 512-sample block.
float lastBlockPeak (const EngineHarness& h)
{
    float peak = 0.0f;
    for (int i = 0; i < 512; ++i)
        peak = std::max (peak, std::abs (h.engine.getLayerFeed()[(size_t) i]));
    return peak;
}

// A Harmonics band at freqHz with +24 dB (amount 1), flavour hmode.
EngineHarness& harmonicsBand (EngineHarness& h, float freqHz, int hmode)
{
    auto& band = h.band (2, BandKind::harmonics);
    band.freq = freqHz;
    band.gain = 24.0f;
    band.hmode = hmode;
    return h;
}

// Expected level of harmonic k of a Harmonics band on a steady sine of amplitude e at the band's
// frequency: e * 0.9 * weight, through the clean-up high-pass at 1.41 f and low-pass at 7 f.
double expectedHarmonic (double e, double f, int k, double weight)
{
    const double lowPass = std::min (std::max (7.0 * f, 3000.0), 18000.0);
    return e * 0.9 * weight * svfHighPassGain (k * f, 1.41 * f, sr) * onePoleLowPassGain (k * f, lowPass, sr);
}
} // namespace

TEST (HarmonicGeneration, HarmonicsBandAddsTheFlavourRowAsStoredAndNoFundamental)
{
    const int flavours[] = { 0, 1, 2, 3, 4 };   // Warm, Even, Odd, Octave, Rich

    for (int hmode : flavours)
    {
        EngineHarness h;
        harmonicsBand (h, 1000.0f, hmode);
        const auto out = runLayerOnSine (h, 1000.0);

        const double strongest = toneAmplitude (out.left, 2000.0, sr, from, to)
                                 + toneAmplitude (out.left, 3000.0, sr, from, to);
        EXPECT_LT (toneAmplitude (out.left, 1000.0, sr, from, to), 0.01 * strongest) << "flavour " << hmode;

        for (int k = 2; k <= 6; ++k)
        {
            const double weight = harmonicFlavours[hmode][k - 2];
            const double measured = toneAmplitude (out.left, 1000.0 * k, sr, from, to);
            const double expected = expectedHarmonic (0.5, 1000.0, k, weight);
            if (weight > 0.0)
                EXPECT_NEAR (toDb (measured), toDb (expected), 0.5) << "flavour " << hmode << " H" << k;
            else
                EXPECT_LT (measured, 0.01 * strongest) << "flavour " << hmode << " H" << k;
        }

        EXPECT_EQ (out.left, out.right);
        EXPECT_GT (h.engine.meters.harmonicRms[2].load(), 0.05f);
    }
}

TEST (HarmonicGeneration, EachHarmonicFadesOutBetween14And17kHz)
{
    // Octave flavour: only the 2nd harmonic, at full weight up to 14 kHz, 1/3 at 16 kHz, none at 17 kHz.
    struct Case { float freq; double fade; };
    const Case cases[] = { { 3000.0f, 1.0 }, { 7000.0f, 1.0 }, { 8000.0f, 1.0 / 3.0 }, { 8500.0f, 0.0 } };

    for (const auto& c : cases)
    {
        EngineHarness h;
        harmonicsBand (h, c.freq, 3);
        const auto out = runLayerOnSine (h, c.freq);
        const double measured = toneAmplitude (out.left, 2.0 * c.freq, sr, from, to);

        if (c.fade > 0.0)
            EXPECT_NEAR (toDb (measured), toDb (expectedHarmonic (0.5, c.freq, 2, c.fade)), 0.5) << c.freq;
        else
            EXPECT_LT (rmsDb (out.left, from, to), -80.0) << c.freq;
    }
}

TEST (HarmonicGeneration, SaturationLayerHoldsOvertonesWithoutTheFundamental)
{
    for (int character = 0; character < numSaturationCharacters; ++character)
    {
        EngineHarness h;
        auto& band = h.band (4, BandKind::saturation);
        band.freq = 1000.0f;
        band.gain = 24.0f;
        band.character = character;
        const auto out = runLayerOnSine (h, 1000.0);

        // The shaper's character decides which overtones appear; the fundamental is always taken out.
        double overtones = 0.0;
        for (int k = 2; k <= 6; ++k)
            overtones = std::max (overtones, toneAmplitude (out.left, 1000.0 * k, sr, from, to));

        EXPECT_GT (overtones, 0.02) << "char " << character;
        EXPECT_LT (toneAmplitude (out.left, 1000.0, sr, from, to), 0.01 * overtones) << "char " << character;

        // Symmetric shapers make no even overtones.
        if (character == SaturationCharacter::odd || character == SaturationCharacter::digital)
        {
            EXPECT_LT (toneAmplitude (out.left, 2000.0, sr, from, to), 0.01 * overtones) << "char " << character;
        }
    }
}

TEST (HarmonicGeneration, OnlyBandsWithAnAmountGenerate)
{
    struct Case { const char* name; int kind; int type; float gain; float harm; bool layerOn; bool generates; };
    const Case cases[] = {
        { "saturation at 0 dB", BandKind::saturation, BandFilterType::bell, 0.0f, 0.0f, true, false },
        { "saturation at +12 dB", BandKind::saturation, BandFilterType::bell, 12.0f, 0.0f, true, true },
        { "EQ bell with harm", BandKind::eq, BandFilterType::bell, 0.0f, 0.5f, true, true },
        { "EQ tilt with harm", BandKind::eq, BandFilterType::tilt, 0.0f, 0.5f, true, true },
        { "EQ low cut with harm", BandKind::eq, BandFilterType::lowCut, 0.0f, 0.5f, true, false },
        { "EQ notch with harm", BandKind::eq, BandFilterType::notch, 0.0f, 0.5f, true, false },
        { "transient with gain", BandKind::transient, BandFilterType::bell, 12.0f, 0.5f, true, false },
        { "harmonics, layer off", BandKind::harmonics, BandFilterType::bell, 12.0f, 0.0f, false, false },
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        auto& band = h.band (0, c.kind);
        band.type = c.type;
        band.freq = 1000.0f;
        band.gain = c.gain;
        band.harm = c.harm;
        h.settings.layerOn = c.layerOn;

        auto mono = makeSine (40 * 512, 1000.0, sr, 0.5f);
        h.run (mono);
        const double layerDb = rmsDb (h.engine.getLayerFeed(), 0, 512);   // the last block

        if (c.generates)
        {
            EXPECT_GT (layerDb, -60.0) << c.name;
            EXPECT_GT (h.engine.meters.harmonicRms[0].load(), 1.0e-3f) << c.name;
        }
        else
        {
            EXPECT_LT (layerDb, -200.0) << c.name;
            EXPECT_EQ (h.engine.meters.harmonicRms[0].load(), 0.0f) << c.name;
        }
    }
}

TEST (HarmonicGeneration, HarmonicLevelDecaysOncePerPieceWhenTheBandStops)
{
    EngineHarness h;
    harmonicsBand (h, 1000.0f, 4);
    auto sine = makeSine (4096, 1000.0, sr, 0.5f);
    h.run (sine);
    const float held = h.engine.meters.harmonicRms[2].load();
    ASSERT_GT (held, 0.0f);

    // With the layer off no band generates: the held level falls by 0.9 per piece.
    h.settings.layerOn = false;
    std::vector<float> quiet (512 * 3, 0.0f);
    h.run (quiet);
    EXPECT_NEAR (h.engine.meters.harmonicRms[2].load(), held * 0.9f * 0.9f * 0.9f, held * 1.0e-5f);
}

TEST (HarmonicGeneration, PlaceRoutesTheOvertonesIntoTheLayer)
{
    // Left carries the sine at 0.5, right at 0.25: a Harmonics band's overtones scale with its source.
    struct Case { int place; double left, right; };   // expected amplitude of the source per layer channel (signed)
    const Case cases[] = {
        { BandPlace::stereo, 0.5, 0.25 },
        { BandPlace::mid, 0.375, 0.375 },
        { BandPlace::side, 0.125, -0.125 },
        { BandPlace::left, 0.5, 0.0 },
        { BandPlace::right, 0.0, 0.25 },
    };

    for (const auto& c : cases)
    {
        EngineHarness h;
        harmonicsBand (h, 1000.0f, 3);
        h.settings.bands[2].place = c.place;
        const auto out = runLayer (h, makeSine (length, 1000.0, sr, 0.5f), makeSine (length, 1000.0, sr, 0.25f));

        const double full = expectedHarmonic (1.0, 1000.0, 2, 1.0);
        EXPECT_NEAR (toneAmplitude (out.left, 2000.0, sr, from, to), std::abs (c.left) * full, 0.03 * full) << c.place;
        EXPECT_NEAR (toneAmplitude (out.right, 2000.0, sr, from, to), std::abs (c.right) * full, 0.03 * full) << c.place;

        if (c.left != 0.0 && c.right != 0.0)
        {
            double cross = 0.0;
            for (int i = from; i < to; ++i)
                cross += (double) out.left[(size_t) i] * out.right[(size_t) i];
            EXPECT_EQ (cross > 0.0, c.left * c.right > 0.0) << c.place;
        }
    }
}

TEST (HarmonicGeneration, MonoInputGeneratesOneChannelForEveryPlaceButSide)
{
    for (int place : { BandPlace::stereo, BandPlace::mid, BandPlace::left, BandPlace::right, BandPlace::side })
    {
        EngineHarness h;
        harmonicsBand (h, 1000.0f, 3);
        h.settings.bands[2].place = place;
        h.settings.layerSolo = true;
        auto mono = makeSine (length, 1000.0, sr, 0.5f);
        h.run (mono);

        const double expected = place == BandPlace::side ? 0.0 : expectedHarmonic (0.5, 1000.0, 2, 1.0);
        EXPECT_NEAR (toneAmplitude (mono, 2000.0, sr, from, to), expected, 0.03 * 0.45) << place;
    }
}

TEST (HarmonicGeneration, AuditionKeepsOtherBandsOutOfTheLayerButTheirMetersMove)
{
    EngineHarness h;
    harmonicsBand (h, 1000.0f, 4);
    h.band (3, BandKind::eq);
    h.settings.soloBand = 3;

    auto sine = makeSine (4096, 1000.0, sr, 0.5f);
    h.run (sine);
    EXPECT_EQ (lastBlockPeak (h), 0.0f);
    EXPECT_GT (h.engine.meters.harmonicRms[2].load(), 0.05f);

    h.settings.soloBand = 2;   // the harmonics band itself: its overtones stay in the layer
    h.run (sine);
    EXPECT_GT (lastBlockPeak (h), 0.05f);
}

TEST (HarmonicGeneration, CutModeDipsTheWeightedHarmonicsOfTheMainSignal)
{
    struct Case { int kind, hmode, character; };
    const Case cases[] = {
        { BandKind::harmonics, 4, 0 },                         // Rich: all five
        { BandKind::harmonics, 2, 0 },                         // Odd flavour: H3, H5
        { BandKind::saturation, 0, SaturationCharacter::even }, // H2, H4, H6
    };
    constexpr float f0 = 400.0f, gain = -12.0f;

    for (const auto& c : cases)
    {
        float weights[numFlavourHarmonics];
        harmonicFlavourWeights (weights, c.kind, c.hmode, c.character);

        // The cut cascade: one bell of Q 4 per weighted harmonic, each designed like a band's bell.
        std::vector<BandFilterDesign> bells;
        for (int j = 0; j < numFlavourHarmonics; ++j)
            if (weights[j] >= 0.01f)
            {
                bells.emplace_back();
                designBandFilter (bells.back(), BandFilterType::bell, 0, f0 * (float) (j + 2), weights[j] * gain * 0.6f, 4.0f, sr);
            }

        for (int k = 1; k <= 6; ++k)
        {
            EngineHarness h;
            auto& band = h.band (5, c.kind);
            band.freq = f0;
            band.gain = gain;
            band.q = 1.0f;
            band.hmode = c.hmode;
            band.character = c.character;

            const auto input = makeSine (length, f0 * k, sr, 0.25f);
            const auto output = h.runStereoCopy (input);
            const double dipDb = rmsDb (output, from, to) - rmsDb (input, from, to);

            double expectedDb = 0.0;
            for (const auto& bell : bells)
                expectedDb += filterResponseDb (bell, f0 * (float) k, sr);
            EXPECT_NEAR (dipDb, expectedDb, 0.05) << "kind " << c.kind << " H" << k;

            // At its centre each bell cuts its own depth, w_k x gain x 0.6; its neighbours only deepen that.
            if (k >= 2 && weights[k - 2] >= 0.01f)
            {
                EXPECT_LT (dipDb, weights[k - 2] * gain * 0.6 + 0.05) << "kind " << c.kind << " H" << k;
            }
        }
    }
}

TEST (HarmonicGeneration, CutModeSendsNothingToTheLayerAndSkipsBellsAboveTheLimit)
{
    // At 4400 Hz the bells at 2f, 3f and 4f cut; 5f (22 kHz) lies above 0.45 x sr and 6f beyond Nyquist.
    constexpr float f0 = 4400.0f, gain = -12.0f;
    float weights[numFlavourHarmonics];
    harmonicFlavourWeights (weights, BandKind::harmonics, 4, 0);
    BandFilterDesign bells[3];
    for (int j = 0; j < 3; ++j)
        designBandFilter (bells[j], BandFilterType::bell, 0, f0 * (float) (j + 2), weights[j] * gain * 0.6f, 4.0f, sr);

    for (double tone : { 8800.0, 22000.0 })
    {
        EngineHarness h;
        auto& band = h.band (5, BandKind::harmonics);
        band.freq = f0;
        band.gain = gain;
        band.hmode = 4;

        const auto input = makeSine (length, tone, sr, 0.25f);
        const auto output = h.runStereoCopy (input);
        double expectedDb = 0.0;
        for (const auto& bell : bells)
            expectedDb += filterResponseDb (bell, (float) tone, sr);
        EXPECT_NEAR (rmsDb (output, from, to) - rmsDb (input, from, to), expectedDb, 0.05) << tone;

        EXPECT_EQ (lastBlockPeak (h), 0.0f);
        EXPECT_EQ (h.engine.meters.harmonicRms[5].load(), 0.0f);
    }
}

// Reads the engine's per-sample weight ramps.
struct BandEngineTestAccess
{
    static const std::vector<float>& harmonicRamp (const BandEngine& engine) { return engine.harmonicGenerator.getWeightRamps(); }
};

TEST (HarmonicGeneration, WeightRampRunsOnWithoutStepsAcrossSlicesAndPieces)
{
    // A motion pattern that swings the band's weight between 1 and 0 four times per beat, unsmoothed: the
    // ramp must glide from where the last slice (or piece) left it, never jump.
    EngineHarness h;
    harmonicsBand (h, 1000.0f, 3);
    h.settings.bands[2].mot = 1.0f;
    h.settings.motSmooth = 0.0f;
    h.settings.motRate = 0;
    for (int step = 0; step < engineNumSteps; ++step)
        h.settings.motionSteps[step] = (float) (step % 2);

    const auto sine = makeSine (512, 1000.0, sr, 0.5f);
    std::vector<float> ramp;
    for (int piece = 0; piece < 60; ++piece)
    {
        auto block = sine;
        h.run (block);
        const auto& r = BandEngineTestAccess::harmonicRamp (h.engine);
        ramp.insert (ramp.end(), r.begin() + 2 * 512, r.begin() + 3 * 512);
    }

    float lowest = 1.0f, highest = 0.0f, largestStep = 0.0f;
    for (size_t i = 1; i < ramp.size(); ++i)
    {
        lowest = std::min (lowest, ramp[i]);
        highest = std::max (highest, ramp[i]);
        largestStep = std::max (largestStep, std::abs (ramp[i] - ramp[i - 1]));
    }
    EXPECT_LT (lowest, 0.2f);
    EXPECT_GT (highest, 0.8f);
    EXPECT_LE (largestStep, 1.0f / 16.0f + 1.0e-6f);   // at most one slice's change spread over its 16 samples
}
