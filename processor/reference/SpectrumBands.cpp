/*
 * Maps linear FFT power bins onto logarithmically spaced bands in dB, interpolating where bins are
 * sparse and averaging where they are dense.
 */
#include "processor/reference/SpectrumBands.h"

#include <algorithm>
#include <cmath>

float curveBandHz (int band) noexcept
{
    return 20.0f * std::pow (1000.0f, (float) band / 255.0f);
}

void spectrumTo256Bands (const std::vector<float>& bins, int fftSize, float* out, double sampleRate)
{
    // At least 2 bins are needed: the clamp below has its upper end at m - 2.
    const int m = (int) bins.size();
    const float binHz = (float) sampleRate / (float) fftSize;

    for (int band = 0; band < numCurveBands; ++band)
    {
        const float fc = curveBandHz (band);
        const float lo = fc * 0.9715f / binHz;
        const float hi = fc * 1.0293f / binHz;

        double power = 0.0;
        // At 48 kHz and 8192 points, bands below about 203 Hz interpolate. Band 0 (20 Hz) falls at
        // x = 3.41, so it takes 0.59 of bin 3 and 0.41 of bin 4.
        if (hi - lo < 2.0f)
        {
            const float x = fc / binHz;
            const int j = std::clamp ((int) x, 0, m - 2);
            const float f = x - (float) j;
            power = (1.0f - f) * bins[(size_t) j] + f * bins[(size_t) j + 1];
        }
        else
        {
            // Both ends are clamped, so a band wholly above half the sample rate repeats the last
            // bin.
            const int i0 = std::min (std::max ((int) lo, 0), m - 1);
            const int i1 = std::min (std::max ((int) hi, 0), m - 1);
            const int count = i1 - i0 + 1;

            double sum = 0.0;
            for (int k = i0; k <= i1; ++k)
                sum += bins[(size_t) k];
            power = sum / (count < 2 ? 1 : count);
        }

        // The added floor keeps the logarithm finite at zero power.
        out[band] = 10.0f * (float) std::log10 (power + 1e-14);
    }
}

bool isFiniteCurve (const float* curve) noexcept
{
    return std::all_of (curve, curve + numCurveBands, [] (float value) { return std::isfinite (value); });
}
