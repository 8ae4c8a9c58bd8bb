/*
 * Measures how strongly each curve passes a sine's fundamental, looks that up by drive, and
 * supplies harmonic weights. The caller owns the table and must fill it with
 * buildFundamentalGainTable before fundamentalGain reads it; both rely on the same even column
 * spacing. The harmonic weights do not depend on the table.
 */
#include "engine/stages/SaturationShapes.h"

#include "engine/core/BandChoices.h"

namespace
{
constexpr int analysisLength = 1024;
constexpr double twoPi = 6.283185307179586476925;
} // namespace

const float harmonicFlavours[numHarmonicFlavours][numFlavourHarmonics] = {
    { 0.8f, 0.3f, 0.14f, 0.06f, 0.03f }, // Warm
    { 0.9f, 0.0f, 0.4f, 0.0f, 0.16f },   // Even
    { 0.0f, 0.8f, 0.0f, 0.32f, 0.0f },   // Odd
    { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },    // Octave
    { 0.7f, 0.55f, 0.4f, 0.3f, 0.2f },   // Rich
};

void buildFundamentalGainTable (float table[numSaturationCharacters][fundamentalGainColumns])
{
    for (int c = 0; c < numSaturationCharacters; ++c)
    {
        for (int j = 0; j < fundamentalGainColumns; ++j)
        {
            const float drive = std::max ((float) j * fundamentalGainMaxDrive / (float) (fundamentalGainColumns - 1),
                                          0.001f);
            double sum = 0.0;

            for (int n = 0; n < analysisLength; ++n)
            {
                const double s = std::sin (twoPi * n / analysisLength);
                sum += (double) shapeSample (c, (float) s * drive) * s;
            }

            // Correlating with the input sine cancels the offset and the other low harmonics. The
            // entry is an output amplitude, not a ratio: digital at column 7 (drive 0.667) does
            // not clip and gives 0.667.
            table[c][j] = (float) (2.0 * sum / analysisLength);
        }
    }
}

float fundamentalGain (const float table[numSaturationCharacters][fundamentalGainColumns], int character,
                       float drive) noexcept
{
    const auto* row = table[std::clamp (character, 0, numSaturationCharacters - 1)];
    constexpr float lastColumn = (float) (fundamentalGainColumns - 1);

    // Written so that a NaN drive lands on the first column rather than in an undefined integer conversion.
    float p = drive / fundamentalGainMaxDrive * lastColumn;
    p = p > 0.0f ? std::min (p, lastColumn) : 0.0f;

    // Stopping at column 62 keeps row[i + 1] in range: drive 6 gives p = 63, i = 62 and fraction
    // 1, hence the last column. Drive 1 gives p = 10.5, midway between columns 10 and 11.
    const int i = std::min ((int) p, fundamentalGainColumns - 2);
    const float value = row[i] + (p - (float) i) * (row[i + 1] - row[i]);
    return std::max (value, 1.0e-6f);
}

void harmonicFlavourWeights (float out[numFlavourHarmonics], int kind, int hmode, int character) noexcept
{
    std::fill (out, out + numFlavourHarmonics, 0.0f);

    if (kind == BandKind::harmonics)
    {
        const float* row = harmonicFlavours[std::clamp (hmode, 0, numHarmonicFlavours - 1)];
        // Warm, with a peak of 0.8, becomes 1, 0.375, 0.175, 0.075, 0.0375. The 0.01 floor
        // prevents division by zero if a row were all zeros.
        const float strongest = std::max (0.01f, *std::max_element (row, row + numFlavourHarmonics));

        for (int k = 0; k < numFlavourHarmonics; ++k)
            out[k] = row[k] / strongest;

        return;
    }

    for (int k = 0; k < numFlavourHarmonics; ++k)
    {
        const int harmonic = k + 2;
        const bool evenHarmonic = harmonic % 2 == 0;

        if ((character == SaturationCharacter::even && ! evenHarmonic)
            || (character == SaturationCharacter::odd && evenHarmonic))
            continue;

        // Gives 1, 0.66, 0.52, 0.44, 0.38 for harmonics 2 to 6. Skipped harmonics keep the zero
        // filled in above, and the rest are not rescaled, so Odd peaks at 0.66.
        out[k] = std::pow ((float) (harmonic - 1), -0.6f);
    }
}
