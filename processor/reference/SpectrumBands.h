#pragma once

#include <vector>

// The 256-band curve every spectrum is reduced to: band i is centred at 20 * 1000^(i / 255) Hz, so the
// bands run from 20 Hz to 20 kHz, evenly spaced in octaves; a band's value is a level in dB.
constexpr int numCurveBands = 256;
constexpr float curveBandOctaves = 0.039081506f;

// Centre frequency of band i in Hz (single precision).
float curveBandHz (int band) noexcept;

// Reduces power bins (bin k at k * sampleRate / fftSize Hz) to 256 band levels in dB: each band averages
// the bins of its twelfth of an octave, or interpolates between the two nearest bins where that is
// narrower than two bins. Zero power reads -140 dB.
void spectrumTo256Bands (const std::vector<float>& bins, int fftSize, float* out, double sampleRate);

// True when every one of the 256 values is a finite number: a curve that is not is never kept.
bool isFiniteCurve (const float* curve) noexcept;
