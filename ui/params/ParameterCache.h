#pragma once

#include "processor/params/ParameterLayout.h"

#include <atomic>
#include <cmath>

class QuorvaneProcessor;

namespace ui
{
// v when it is a finite number, otherwise `fallback`: what the editor reads from the processor, the engine's
// meters or the state tree never reaches a coordinate or an integer conversion as NaN or infinity.
inline float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

// A float truncated toward zero as an int; 0 for non-finite values, large values held at +-1e6.
inline int truncatedInt (float v) noexcept
{
    return std::isfinite (v) ? (int) (v < -1.0e6f ? -1.0e6f : v > 1.0e6f ? 1.0e6f : v) : 0;
}

// Lock-free reads of the plug-in's parameters by position, through pointers looked up once by identifier.
// An identifier the tree does not hold reads 0, as does a value that is not finite.
class ParameterCache
{
public:
    explicit ParameterCache (QuorvaneProcessor&);

    float band (int b, BandParam p) const noexcept
    {
        return juce::isPositiveAndBelow (b, numBands) ? read (bandPtrs[b][p]) : 0.0f;
    }
    int bandInt (int b, BandParam p) const noexcept { return truncatedInt (band (b, p)); }
    bool bandOn (int b) const noexcept { return band (b, bpOn) >= 0.5f; }

    float global (GlobalParam p) const noexcept { return read (globalPtrs[p]); }

private:
    static float read (const std::atomic<float>* p) noexcept { return p != nullptr ? finiteOr (p->load(), 0.0f) : 0.0f; }

    std::atomic<float>* bandPtrs[numBands][numBandParams] {};
    std::atomic<float>* globalPtrs[numGlobalParams] {};
};
} // namespace ui
