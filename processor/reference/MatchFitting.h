#pragma once

#include <vector>

// Fitting EQ bands that move one 256-band curve (see SpectrumBands.h) toward another.

struct MatchBand
{
    int type;   // 0 Bell, 1 Low Shelf, 2 High Shelf
    float freq; // Hz
    float gain; // dB
    float q;
};

// reference - track with its mean over 100 Hz..10 kHz removed, averaged over +-widthOctaves/2, faded out
// toward 20 Hz and 20 kHz and limited to +-12 dB.
std::vector<float> differenceCurve (const float* track, const float* reference, float widthOctaves);

// Greedily fits up to maxBands bell or shelf bands to curve * amount; each pass takes the largest remaining
// deviation between 30 Hz and 16 kHz (stopping below 0.6 dB) and subtracts the designed band's response
// at 48 kHz from curve, which is left holding the remaining error.
std::vector<MatchBand> fitMatchBands (std::vector<float>& curve, float amount, int maxBands);
