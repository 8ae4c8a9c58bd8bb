#pragma once

#include "engine/BandFilterDesign.h"

// The level and transient detectors of up to 24 bands, run side by side. Every band's detector reads the
// same unprocessed input (or sidechain) and none depends on another, so lane l holds one band's detector
// filter, its three attack/release envelope followers and their states, and one pass over the samples
// advances all lanes at once (the loop over lanes is plain arrays the compiler turns into vector code).
// Each lane does exactly the arithmetic of the band-by-band form:
//   e = |svfStep (filter, x)|, then for each follower env := e + (env - e) x (e > env ? attack : release).
struct DetectorLanes
{
    static constexpr int maxLanes = 24;

    // Adds a lane with the given filter (its per-sample constants) and follower coefficients and states;
    // returns its index.
    int add (const SvfStepCoefs& filter, const float (&state)[2], const float (&envelopes)[3],
             const float (&attack)[3], const float (&release)[3]) noexcept;

    // Runs numSamples samples; input holds sample i of lane l at input[i * maxLanes + l].
    void run (const float* input, int numSamples) noexcept;

    // Envelope followers: 0 the level detector, 1 the fast and 2 the slow transient envelope.
    int count = 0;
    alignas (16) float a1[maxLanes], a2[maxLanes], a3[maxLanes], m0[maxLanes], m1[maxLanes], m2[maxLanes];
    alignas (16) float ic1eq[maxLanes], ic2eq[maxLanes];
    alignas (16) float envelope[3][maxLanes], attack[3][maxLanes], release[3][maxLanes];
};
