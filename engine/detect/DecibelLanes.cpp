// Every function that handles 32-byte vectors here is inlined into its caller, so none passes them across
// a call (which is what the compiler's ABI note is about).
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/detect/DecibelLanes.h"
#include "engine/core/VectorTypes.h"
#include "engine/core/WideVectors.h"

#include <cstring>

namespace
{
using Floats = VectorTypes<4>::Floats;
using Ints = VectorTypes<4>::Ints;
using Doubles = VectorTypes<4>::Doubles;

// 20 log10 (max (x, 1e-9)) of four values. With x = 2^e m and m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh (s) = 2 (s + s^3/3 + s^5/5 + ...) where s = (m - 1) / (m + 1), |s| < 0.1716; the terms
// up to s^19 leave an error near 1e-16, far below a float step.
QUORVANE_INLINE_BODY void levelsDb4 (const float* in, float* out) noexcept
{
    Floats x;
    std::memcpy (&x, in, sizeof (x));
    const Floats floor = Floats {} + 1.0e-9f;
    x = x < floor ? floor : x;   // a NaN stays

    const Ints bits = (Ints) x;
    Ints exponent = ((bits >> 23) & 0xff) - 127;
    Floats m = (Floats) ((bits & 0x7fffff) | 0x3f800000);   // in [1, 2)
    const Ints high = m > 1.41421356f;                      // -1 where m is halved
    m = high ? m * 0.5f : m;
    exponent -= high;

    const Doubles md = __builtin_convertvector (m, Doubles);
    const Doubles s = (md - 1.0) / (md + 1.0);
    const Doubles s2 = s * s;
    Doubles series = Doubles {} + 1.0 / 19.0;
    for (const double c : { 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0, 1.0 / 9.0, 1.0 / 7.0, 1.0 / 5.0, 1.0 / 3.0, 1.0 })
        series = series * s2 + c;

    constexpr double ln2 = 0.693147180559945309417232121458176568;
    constexpr double log10e = 0.434294481903251827651128918916605082;
    const Doubles ln = __builtin_convertvector (exponent, Doubles) * ln2 + 2.0 * s * series;
    Floats level = 20.0f * __builtin_convertvector (ln * log10e, Floats);

    // Infinity and NaN carry the largest exponent; they pass as they are.
    const Ints special = ((bits >> 23) & 0xff) == 0xff;
    level = special ? x : level;
    std::memcpy (out, &level, sizeof (level));
}

QUORVANE_WIDE void levelsDbWide (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 4)
        levelsDb4 (in + i, out + i);
}

void levelsDbNarrow (const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; i += 4)
        levelsDb4 (in + i, out + i);
}
} // namespace

void levelsDb (const float* in, float* out, int count) noexcept
{
    const int padded = (count + 7) / 8 * 8;
    if (useWideVectors())
        levelsDbWide (in, out, padded);
    else
        levelsDbNarrow (in, out, padded);
}
