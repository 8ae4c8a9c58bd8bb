#pragma once
// The saturation characters shared by Saturation bands and EQ bands with "harm": six memoryless curves over a
// cheap rational tanh, the table of each curve's fundamental gain over the drive range (so the generator can
// take the fundamental back out of a shaped signal), and the harmonic weights by flavour or character.
// Everything here is reentrant; nothing allocates.

#include <algorithm>
#include <cmath>

// Saturation characters (the band's "char" choice).
namespace SaturationCharacter
{
enum : int
{
    tube = 0,
    tape = 1,
    analog = 2,
    digital = 3,
    even = 4,
    odd = 5
};
}

constexpr int numSaturationCharacters = 6;
constexpr int fundamentalGainColumns = 64;   // drive 0 to 6 in 63 steps
constexpr float fundamentalGainMaxDrive = 6.0f;

// Harmonic flavours (the band's "hmode" choice): rows of weights for harmonics 2 to 6.
constexpr int numHarmonicFlavours = 5;
constexpr int numFlavourHarmonics = 5;
extern const float harmonicFlavours[numHarmonicFlavours][numFlavourHarmonics];

// Rational (7/6 Padé) tanh in single precision. The input is clamped to +-4.95, where the curve reaches
// 0.9999924; it is monotonic, never exceeds 1 and stays within about 1e-6 of tanh for |x| <= 3.
inline float tanhApprox (float x) noexcept
{
    x = std::clamp (x, -4.95f, 4.95f);
    const float x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
             / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

// tanh(0.35) from the standard library's single-precision tanh, worked out once per process on first use
// (thread-safe: the engine's constructor and the audio thread may both get here first).
inline float tubeOffset() noexcept
{
    static const float offset = std::tanh (0.35f);
    return offset;
}

// One sample through the given character's curve; any other character passes the sample through.
inline float shapeSample (int character, float x) noexcept
{
    switch (character)
    {
        case SaturationCharacter::tube:
            return tanhApprox (x + 0.35f) - tubeOffset(); // biased, hence asymmetric: even harmonics
        case SaturationCharacter::tape:
            return tanhApprox (0.9f * x + 0.04f * x * x / (std::abs (x) + 1.0f));
        case SaturationCharacter::analog:
        {
            const float t = tanhApprox (x);
            return t + 0.12f * t * t;
        }
        case SaturationCharacter::digital:
            return std::clamp (x, -1.0f, 1.0f);
        case SaturationCharacter::even:
            return x + 0.7f * (std::sqrt (x * x + 1.0f) - 1.0f);
        case SaturationCharacter::odd:
            return x / (std::abs (x) + 1.0f);
        default:
            return x;
    }
}

// Fills table[character][j] with the amplitude of the fundamental in the shaped sine of amplitude
// j * 6 / 63 (at least 0.001), measured over one 1024-point period. Done once; not real-time.
void buildFundamentalGainTable (float table[numSaturationCharacters][fundamentalGainColumns]);

// The fundamental gain of a character at a drive, interpolated linearly between columns. Characters outside
// the table use the nearest row, drives outside 0 to 6 the end columns; the result is at least 1e-6.
float fundamentalGain (const float table[numSaturationCharacters][fundamentalGainColumns], int character,
                       float drive) noexcept;

// Weights of harmonics 2 to 6. A Harmonics band uses its flavour row scaled so the strongest harmonic is 1;
// every other kind uses (h - 1)^-0.6, keeping only the even harmonics for the Even character and only the
// odd ones for the Odd character.
void harmonicFlavourWeights (float out[numFlavourHarmonics], int kind, int hmode, int character) noexcept;
