#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// Measurements of tones in engine output, and the exact magnitudes of the engine's small fixed filters.
namespace testing_support
{
constexpr double probePi = 3.14159265358979323846;

// Amplitude of the sinusoid at freqHz in samples [from, to); exact when the span holds whole periods.
inline double toneAmplitude (const std::vector<float>& x, double freqHz, double sampleRate, int from, int to)
{
    std::complex<double> sum;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * std::polar (1.0, -2.0 * probePi * freqHz * i / sampleRate);
    return 2.0 * std::abs (sum) / (to - from);
}

// Magnitude of the trapezoidal state-variable high-pass (Butterworth damping) at cutoff fc, heard at f.
inline double svfHighPassGain (double f, double fc, double sampleRate)
{
    const double w = std::tan (probePi * f / sampleRate) / std::tan (probePi * fc / sampleRate);
    const double k = 1.4142271;
    return w * w / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + k * k * w * w);
}

// The same section as a low-pass.
inline double svfLowPassGain (double f, double fc, double sampleRate)
{
    const double w = std::tan (probePi * f / sampleRate) / std::tan (probePi * fc / sampleRate);
    const double k = 1.4142271;
    return 1.0 / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + k * k * w * w);
}

// Magnitude of the one-pole smoother z += (x - z) * (1 - c), c = exp(-2 pi fc / sr), at f.
inline double onePoleLowPassGain (double f, double fc, double sampleRate)
{
    const double c = std::exp (-2.0 * probePi * fc / sampleRate);
    return (1.0 - c) / std::abs (1.0 - c * std::polar (1.0, -2.0 * probePi * f / sampleRate));
}

inline double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-30)); }
} // namespace testing_support
