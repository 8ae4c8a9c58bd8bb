#pragma once

#include "engine/filter/BandFilterDesign.h"

// The level and transient detectors of up to 24 bands, run side by side. Every band's detector reads the
// unprocessed input (or sidechain) as its stereo place hears it, and none depends on another, so lane l
// holds one band's detector filter, its three attack/release envelope followers and their states, and one
// pass over the samples advances a vector of lanes at once (4 or, with AVX, 8 floats wide).
// Each lane does exactly the arithmetic of the band-by-band form:
//   e = |svfStep (filter, x)|, then for each follower env := e + (env - e) x (e > env ? attack : release).
struct DetectorLanes
{
    static constexpr int maxLanes = 24;
    static constexpr int maxSamples = 16;

    // Adds a lane with the given filter (its per-sample constants), follower coefficients and states, and
    // the samples it hears; returns its index. Lanes that hear the same samples should share the pointer.
    int add (const SvfStepCoefs& filter, const float (&state)[2], const float (&envelopes)[3],
             const float (&attack)[3], const float (&release)[3], const float* input) noexcept;

    // Runs numSamples (at most maxSamples) samples of every lane, from sample `offset` of each lane's input,
    // then works out the followers' levels in decibels (levelsDb) into envelopeDb: the fast and slow ones
    // always, the level detector's when `withDetectorLevel` is set. Lanes kept for a whole piece run slice
    // after slice with their inputs given once, at the piece's start.
    void run (int numSamples, bool withDetectorLevel, int offset = 0) noexcept;

    // Envelope followers: 0 the level detector, 1 the fast and 2 the slow transient envelope.
    int count = 0;
    alignas (32) float a1[maxLanes], a2[maxLanes], a3[maxLanes], m0[maxLanes], m1[maxLanes], m2[maxLanes];
    alignas (32) float ic1eq[maxLanes], ic2eq[maxLanes];
    alignas (32) float envelope[3][maxLanes], attack[3][maxLanes], release[3][maxLanes];
    alignas (32) float envelopeDb[3][maxLanes];
    const float* input[maxLanes];

    // Sample i of lane l at gathered[i][l], when the lanes hear different samples.
    alignas (32) float gathered[maxSamples][maxLanes];
};
