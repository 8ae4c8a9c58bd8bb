#include "processor/reference/FftAnalysisBlock.h"
#include "processor/reference/SpectrumBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
std::vector<float> sine (int n, double cyclesPerSample, float amplitude)
{
    std::vector<float> frame ((size_t) n);
    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i);
    return frame;
}

int loudestBand (const float* curve)
{
    return (int) (std::max_element (curve, curve + numCurveBands) - curve);
}
} // namespace

TEST (FftAnalysisBlock, PeriodicBlackmanHarrisWindowAndScale)
{
    FftAnalysisBlock block (13);
    EXPECT_EQ (block.size, 8192);
    EXPECT_EQ (block.bins.size(), 4097u);
    EXPECT_EQ (block.workBuffer.size(), 16384u);

    const double sum = std::accumulate (block.window.begin(), block.window.end(), 0.0);
    EXPECT_NEAR (sum, 2938.88, 0.01);
    EXPECT_FLOAT_EQ (block.windowScale, (float) (2.0 / sum));

    // Periodic: starts at the 4-term minimum, peaks at 1 in the middle and is symmetric about it.
    EXPECT_NEAR (block.window[0], 6.0e-5f, 1e-6f);
    EXPECT_NEAR (block.window[4096], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ (block.window[1], block.window[8191]);
}

TEST (FftAnalysisBlock, FullScaleSineOnABinReadsZeroDecibels)
{
    FftAnalysisBlock block (13);
    for (const int bin : { 64, 683, 3000 })
    {
        const auto frame = sine (block.size, bin / 8192.0, 1.0f);
        block.computePowerSpectrum (frame.data());
        EXPECT_NEAR (10.0 * std::log10 (block.bins[(size_t) bin]), 0.0, 0.01) << bin;
        EXPECT_LT (block.bins[(size_t) bin + 8], 1e-9f) << "leakage far from the main lobe, bin " << bin;
    }

    // The work buffer's upper half is cleared for every frame, so a frame of silence gives silence.
    const std::vector<float> silence ((size_t) block.size, 0.0f);
    block.computePowerSpectrum (silence.data());
    EXPECT_EQ (*std::max_element (block.bins.begin(), block.bins.end()), 0.0f);
}

TEST (SpectrumBands, CentresRunFrom20HzTo20kHz)
{
    EXPECT_FLOAT_EQ (curveBandHz (0), 20.0f);
    EXPECT_NEAR (curveBandHz (255), 20000.0f, 0.05f);
    EXPECT_NEAR (std::log2 (curveBandHz (101) / curveBandHz (100)), curveBandOctaves, 1e-6);
}

TEST (SpectrumBands, ZeroPowerReadsMinus140AndFlatPowerReadsItsLevel)
{
    float out[numCurveBands];
    spectrumTo256Bands (std::vector<float> (4097, 0.0f), 8192, out, 48000.0);
    for (float v : out)
        EXPECT_FLOAT_EQ (v, -140.0f);

    // Averaged (wide) and interpolated (narrow) bands both give back a flat spectrum's level.
    spectrumTo256Bands (std::vector<float> (4097, 0.01f), 8192, out, 48000.0);
    for (float v : out)
        EXPECT_NEAR (v, -20.0f, 1e-4f);
}

TEST (SpectrumBands, NarrowBandsInterpolateBetweenTheTwoNearestBins)
{
    // At 48 kHz a bin is 5.86 Hz: the bands below about 100 Hz are narrower than two bins.
    std::vector<float> bins (4097, 0.0f);
    const float binHz = 48000.0f / 8192.0f;
    const float x = curveBandHz (0) / binHz; // 3.41
    bins[3] = 1.0f;

    float out[numCurveBands];
    spectrumTo256Bands (bins, 8192, out, 48000.0);
    EXPECT_NEAR (out[0], 10.0f * std::log10 (1.0f - (x - 3.0f)), 1e-3f);
}

TEST (SpectrumBands, MinusTwentyDbSineAt1kHzReadsItsBandAverage)
{
    FftAnalysisBlock block (13);
    const auto frame = sine (block.size, 1000.0 / 48000.0, 0.1f);
    block.computePowerSpectrum (frame.data());

    float out[numCurveBands];
    spectrumTo256Bands (block.bins, block.size, out, 48000.0);
    const int band = loudestBand (out);
    EXPECT_TRUE (band == 144 || band == 145) << band;
    EXPECT_NEAR (out[band], -27.39f, 0.1f);
    EXPECT_LT (out[120], -120.0f); // two octaves away only the window's far leakage remains
}
