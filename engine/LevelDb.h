#pragma once

#include <algorithm>
#include <cmath>

// A linear level in dB, floored at -180 dB (1e-9), in single precision as the detectors use it.
inline float levelDb (float linear) noexcept
{
    return 20.0f * std::log10 (std::max (linear, 1.0e-9f));
}
