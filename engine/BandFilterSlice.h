#pragma once

#include "engine/BandFilterDesign.h"

// The band filter of one control slice. Its coefficients glide linearly from the previous design to the new
// one: sample i of m uses old + (new - old) x (i + 1) / m, so the last sample uses the new design exactly.
// Two equal designs glide nowhere, and then the slice runs on fixed coefficients whose per-sample constants
// are worked out once. The samples run section by section through the cascade, one or two chains (the two
// channels of a stereo band) side by side; every sample sees exactly the arithmetic of a per-sample run
// through processBandFilterSample with the interpolated design.
struct BandFilterSlice
{
    static constexpr int maxGlideLength = 16;

    // Sets the slice up for `length` samples: gliding from `from` to `to` when `interpolate` is set and the two
    // differ, else fixed on `to`. A gliding slice holds at most maxGlideLength samples; a fixed one any.
    void prepare (const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate, int length) noexcept;

    // Runs `numChains` (1 or 2) sample runs of `length` samples in place; chain c keeps its section states
    // in sectionStates[c] and its first-order state in *firstOrderStates[c].
    void run (float* const* chains, int numChains, float (*const* sectionStates)[2],
              float* const* firstOrderStates, int length) const noexcept;

    bool gliding = false;
    int32_t sectionCount = 0;
    bool hasFirstOrder = false, firstOrderHighPass = false;
    SvfStepCoefs fixed[4];
    float fixedFirstOrderG = 0.0f, fixedOutputGain = 1.0f;
    // Per-sample constants of a gliding slice; only the live entries are written.
    SvfStepCoefs glide[4][maxGlideLength];
    float glideFirstOrderG[maxGlideLength], glideOutputGain[maxGlideLength];
};

// True when the two designs hold the same live sections, first-order section and output gain, bit for bit.
bool sameDesign (const BandFilterDesign& a, const BandFilterDesign& b) noexcept;
