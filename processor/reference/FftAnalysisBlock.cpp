/*
 * Computes the window and its scale once, then turns each frame into bin powers through one work
 * buffer that every call overwrites, so calls on one block must not overlap.
 */
#include "processor/reference/FftAnalysisBlock.h"

#include <algorithm>
#include <cmath>

FftAnalysisBlock::FftAnalysisBlock (int fftOrder)
    : order (fftOrder),
      size (1 << fftOrder),
      fft (fftOrder),
      window ((size_t) size, 0.0f),
      workBuffer ((size_t) (2 * size), 0.0f),
      bins ((size_t) (size / 2 + 1), 0.0f)
{
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double a = 2.0 * juce::MathConstants<double>::pi * i / size;
        window[(size_t) i] = (float) (0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2.0 * a)
                                      - 0.01168 * std::cos (3.0 * a));
        sum += window[(size_t) i];
    }
    // A sine splits between a positive and a negative bin, sum / 2 each, hence the 2; bin 0 has no
    // such twin, so a constant 1 reads 4 there.
    windowScale = (float) (2.0 / sum);
}

FftAnalysisBlock::~FftAnalysisBlock() = default;

void FftAnalysisBlock::computePowerSpectrum (const float* frame) noexcept
{
    for (int k = 0; k < size; ++k)
        workBuffer[(size_t) k] = frame[k] * window[(size_t) k];
    std::fill (workBuffer.begin() + size, workBuffer.end(), 0.0f);

    // Transforms in place and needs 2 * size floats, hence the buffer's length.
    fft.performFrequencyOnlyForwardTransform (workBuffer.data(), true);

    for (int k = 0; k <= size / 2; ++k)
    {
        const float magnitude = workBuffer[(size_t) k] * windowScale;
        bins[(size_t) k] = magnitude * magnitude;
    }
}
