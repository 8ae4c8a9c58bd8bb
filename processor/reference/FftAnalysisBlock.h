#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// One frame of spectrum analysis: a periodic 4-term Blackman-Harris window, a frequency-only FFT and the
// power of each non-negative bin, scaled so that a full-scale sine centred on a bin reads 1 (0 dB).
// Used by the processor's learning step, the reference-file job and the editor's spectrum display; each
// owns its own block, which is not shared between threads.
struct FftAnalysisBlock
{
    explicit FftAnalysisBlock (int fftOrder);
    ~FftAnalysisBlock();

    // Windows `size` samples of frame, transforms them and leaves bin k's power (|X[k]| * windowScale)^2
    // in bins[k] for k = 0 .. size / 2. Allocates nothing.
    void computePowerSpectrum (const float* frame) noexcept;

    int order;
    int size;
    juce::dsp::FFT fft;
    std::vector<float> window;
    std::vector<float> workBuffer;
    std::vector<float> bins;
    float windowScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (FftAnalysisBlock)
};
