#include "engine/stages/SaturationShapes.h"

#include "engine/core/BandChoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr double pi = 3.14159265358979323846;
namespace C = SaturationCharacter;

using GainTable = float[numSaturationCharacters][fundamentalGainColumns];

const GainTable& builtTable()
{
    static GainTable table {};
    static const bool built = [] { buildFundamentalGainTable (table); return true; }();
    (void) built;
    return table;
}

// Amplitude of harmonic h in a sine of the given amplitude sent through a character, by a DFT over one period.
double harmonicAmplitude (int character, float amplitude, int h)
{
    constexpr int n = 4096;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = 2.0 * pi * i / n;
        const double y = shapeSample (character, amplitude * (float) std::sin (phase));
        re += y * std::cos (h * phase);
        im += y * std::sin (h * phase);
    }
    return 2.0 * std::hypot (re, im) / n;
}

// Fundamental of a sine of amplitude a hard-clipped at +-1.
double clippedSineFundamental (double a)
{
    if (a <= 1.0)
        return a;
    return 2.0 / pi * (a * std::asin (1.0 / a) + std::sqrt (1.0 - 1.0 / (a * a)));
}
} // namespace

// The rational itself stays within 9.4e-7 of tanh up to |x| = 3; evaluated in single precision it picks up to
// about 2e-7 of rounding noise on top, so a fine sweep is held to 1.2e-6.
TEST (SaturationShapes, TanhApproxFollowsTanhUpTo3)
{
    double worst = 0.0;
    for (int i = -300000; i <= 300000; ++i)
    {
        const float x = (float) (i * 1.0e-5);
        worst = std::max (worst, std::abs ((double) tanhApprox (x) - std::tanh ((double) x)));
    }
    EXPECT_LE (worst, 1.2e-6);
}

// Rounding makes the single-precision curve wobble by a few ulps between neighbouring inputs, so the rise is
// checked on a 0.001 grid; the ceiling of 1 holds at every input.
TEST (SaturationShapes, TanhApproxRisesToItsClampAndNeverPassesOne)
{
    const float atClamp = tanhApprox (4.95f);
    EXPECT_NEAR (atClamp, 0.9999924f, 1.0e-7f);

    for (float beyond : { 4.951f, 10.0f, 1.0e6f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (tanhApprox (beyond), atClamp) << beyond;
        EXPECT_EQ (tanhApprox (-beyond), -atClamp) << beyond;
    }

    EXPECT_EQ (tanhApprox (0.0f), 0.0f);
    float previous = 0.0f;
    for (int i = 1; i <= 4950; ++i)
    {
        const float y = tanhApprox ((float) (i * 1.0e-3));
        ASSERT_GT (y, previous) << "x = " << i * 1.0e-3;
        previous = y;
    }

    for (int i = 0; i <= 495000; ++i)
        ASSERT_LE (tanhApprox ((float) (i * 1.0e-5)), 1.0f) << "x = " << i * 1.0e-5;
}

TEST (SaturationShapes, TubeOffsetIsTheLibraryTanhOf035)
{
    EXPECT_EQ (tubeOffset(), 0.33637553f);
}

TEST (SaturationShapes, EachCharacterFollowsItsCurve)
{
    const double t035 = std::tanh (0.35);
    struct Case
    {
        int character;
        float x;
        double expected;
    };
    const Case cases[] = {
        { C::tube, 0.0f, 0.0 },
        { C::tube, 1.0f, std::tanh (1.35) - t035 },
        { C::tube, -1.0f, std::tanh (-0.65) - t035 },
        { C::tube, 10.0f, 0.9999924 - t035 },
        { C::tape, 0.0f, 0.0 },
        { C::tape, 1.0f, std::tanh (0.92) },
        { C::tape, -1.0f, std::tanh (-0.88) },
        { C::tape, 2.0f, std::tanh (1.8 + 0.16 / 3.0) },
        { C::analog, 0.0f, 0.0 },
        { C::analog, 1.0f, std::tanh (1.0) + 0.12 * std::tanh (1.0) * std::tanh (1.0) },
        { C::analog, -1.0f, -std::tanh (1.0) + 0.12 * std::tanh (1.0) * std::tanh (1.0) },
        { C::digital, 3.0f, 1.0 },
        { C::digital, -3.0f, -1.0 },
        { C::digital, 0.5f, 0.5 },
        { C::even, 0.0f, 0.0 },
        { C::even, 1.0f, 1.0 + 0.7 * (std::sqrt (2.0) - 1.0) },
        { C::even, -1.0f, -1.0 + 0.7 * (std::sqrt (2.0) - 1.0) },
        { C::even, 3.0f, 3.0 + 0.7 * (std::sqrt (10.0) - 1.0) },
        { C::odd, 1.0f, 0.5 },
        { C::odd, -3.0f, -0.75 },
        { C::odd, 0.0f, 0.0 },
        { 6, 2.5f, 2.5 },
        { -1, -7.0f, -7.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (shapeSample (c.character, c.x), c.expected, 2.0e-6)
            << "character " << c.character << ", x " << c.x;
}

// The Even and Odd characters (and the symmetric Digital clip) make only the harmonics they are named for;
// the biased or squared curves make both.
TEST (SaturationShapes, CharactersMakeTheHarmonicsTheirSymmetryAllows)
{
    struct Case
    {
        int character;
        bool even, odd;
    };
    const Case cases[] = {
        { C::tube, true, true },     { C::tape, true, true }, { C::analog, true, true },
        { C::digital, false, true }, { C::even, true, false }, { C::odd, false, true },
    };

    for (const auto& c : cases)
    {
        for (int h : { 2, 3 })
        {
            const double amplitude = harmonicAmplitude (c.character, 2.0f, h);
            if (h == 2 ? c.even : c.odd)
                EXPECT_GT (amplitude, 1.0e-4) << "character " << c.character << ", H" << h;
            else
                EXPECT_LT (amplitude, 1.0e-6) << "character " << c.character << ", H" << h;
        }
    }
}

TEST (SaturationShapes, GainTableHoldsTheFundamentalOfEachShapedSine)
{
    const auto& table = builtTable();
    struct Case
    {
        int character, column;
        double expected;
    };
    const Case cases[] = {
        { C::digital, 0, 0.00100 }, { C::digital, 10, 0.95238 }, { C::digital, 63, 1.26732 },
        { C::even, 21, 2.0 },       { C::even, 63, 6.0 },        { C::tube, 0, 0.00089 },
        { C::tube, 63, 1.25607 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (table[c.character][c.column], c.expected, 5.0e-6)
            << "character " << c.character << ", column " << c.column;

    // Whole rows against closed forms: the Even curve adds only even harmonics, so its fundamental is the
    // drive; the Digital clip follows the clipped-sine formula (within the 1024-point sampling error).
    for (int j = 0; j < fundamentalGainColumns; ++j)
    {
        const double drive = std::max (j * 6.0 / 63.0, 0.001);
        EXPECT_NEAR (table[C::even][j], drive, 1.0e-5 * drive) << "column " << j;
        EXPECT_NEAR (table[C::digital][j], clippedSineFundamental (drive), 1.0e-4) << "column " << j;
    }
}

TEST (SaturationShapes, FundamentalGainInterpolatesBetweenColumns)
{
    // Distinct rows with curvature, so a wrong row, column or weight shows.
    static GainTable table {};
    for (int c = 0; c < numSaturationCharacters; ++c)
        for (int j = 0; j < fundamentalGainColumns; ++j)
            table[c][j] = (float) (100 * (c + 1) + j * j);

    const auto at = [] (int c, int j) { return table[c][j]; };
    struct Case
    {
        int character;
        float drive;
        float expected;
    };
    const Case cases[] = {
        { C::tape, 6.0f, at (1, 63) },
        { C::tape, 3.0f, 0.5f * (at (1, 31) + at (1, 32)) },
        { C::tape, -1.0f, at (1, 0) },
        { C::tape, 0.0f, at (1, 0) },
        { C::tape, 40.0f, at (1, 63) },
        { C::tape, 6.0f * 62.25f / 63.0f, at (1, 62) + 0.25f * (at (1, 63) - at (1, 62)) },
        { C::odd, 3.0f, 0.5f * (at (5, 31) + at (5, 32)) },
        { 9, 3.0f, 0.5f * (at (5, 31) + at (5, 32)) },
        { -3, 3.0f, 0.5f * (at (0, 31) + at (0, 32)) },
        { C::analog, std::numeric_limits<float>::quiet_NaN(), at (2, 0) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (fundamentalGain (table, c.character, c.drive), c.expected, 1.0e-5f * c.expected)
            << "character " << c.character << ", drive " << c.drive;

    // The floor keeps a division by the gain finite.
    static GainTable zeros {};
    zeros[C::tube][10] = -0.5f;
    EXPECT_EQ (fundamentalGain (zeros, C::tube, 0.0f), 1.0e-6f);
    EXPECT_EQ (fundamentalGain (zeros, C::tube, 6.0f * 10.0f / 63.0f), 1.0e-6f);

    // On the real table, drive 6 is the last column exactly.
    EXPECT_EQ (fundamentalGain (builtTable(), C::tube, 6.0f), builtTable()[C::tube][63]);
}

TEST (SaturationShapes, FlavourWeightsByKindFlavourAndCharacter)
{
    constexpr int eqKind = BandKind::eq, harmonicsKind = BandKind::harmonics;
    constexpr int saturationKind = BandKind::saturation;
    struct Case
    {
        const char* name;
        int kind, hmode, character;
        float expected[5];
    };
    const Case cases[] = {
        { "Harmonics Warm", harmonicsKind, 0, 0, { 1.0f, 0.375f, 0.175f, 0.075f, 0.0375f } },
        { "Harmonics Even", harmonicsKind, 1, 0, { 1.0f, 0.0f, 0.4444444f, 0.0f, 0.1777778f } },
        { "Harmonics Odd (character ignored)", harmonicsKind, 2, C::even, { 0.0f, 1.0f, 0.0f, 0.4f, 0.0f } },
        { "Harmonics Octave", harmonicsKind, 3, 0, { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Harmonics Rich", harmonicsKind, 4, 0, { 1.0f, 0.7857143f, 0.5714286f, 0.4285714f, 0.2857143f } },
        { "Harmonics hmode 9 is Rich", harmonicsKind, 9, 0,
          { 1.0f, 0.7857143f, 0.5714286f, 0.4285714f, 0.2857143f } },
        { "Harmonics hmode -2 is Warm", harmonicsKind, -2, 0, { 1.0f, 0.375f, 0.175f, 0.075f, 0.0375f } },
        { "Saturation Tube", saturationKind, 0, C::tube,
          { 1.0f, 0.6597540f, 0.5172818f, 0.4352753f, 0.3807308f } },
        { "Saturation Digital (hmode ignored)", saturationKind, 3, C::digital,
          { 1.0f, 0.6597540f, 0.5172818f, 0.4352753f, 0.3807308f } },
        { "Saturation character 8", saturationKind, 0, 8,
          { 1.0f, 0.6597540f, 0.5172818f, 0.4352753f, 0.3807308f } },
        { "Saturation Even", saturationKind, 0, C::even, { 1.0f, 0.0f, 0.5172818f, 0.0f, 0.3807308f } },
        { "Saturation Odd", saturationKind, 0, C::odd, { 0.0f, 0.659754f, 0.0f, 0.435275f, 0.0f } },
        { "EQ with harm, Odd", eqKind, 1, C::odd, { 0.0f, 0.659754f, 0.0f, 0.435275f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        float out[5] = { 9.0f, 9.0f, 9.0f, 9.0f, 9.0f }; // every weight must be written
        harmonicFlavourWeights (out, c.kind, c.hmode, c.character);
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (out[k], c.expected[k], 1.0e-6f) << c.name << ", H" << k + 2;
    }
}
