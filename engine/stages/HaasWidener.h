#pragma once
// Width bands: a short Haas delay on the right channel inside the band's region. One delay line per band.

#include "engine/stages/BandState.h"
#include "engine/core/PieceContext.h"

#include <cstdint>
#include <vector>

class HaasWidener
{
public:
    // Sizes the lines for up to 21 ms at the rate. Not real-time safe.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Runs one width band's slice on the right channel in place.
    void process (const PieceContext& piece, const BandSlice& slice, const BandSettings& set,
                  BandState& st) noexcept;

private:
    double sampleRate = 48000.0;
    std::vector<float> lines;          // engineNumBands lines of `length` samples
    int32_t length = 0;
};
