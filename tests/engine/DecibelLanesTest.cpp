#include "engine/detect/DecibelLanes.h"
#include "engine/core/DspMath.h"
#include "engine/core/WideVectors.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Distance in float steps between two finite floats of the same sign.
int64_t floatSteps (float a, float b)
{
    int32_t ia, ib;
    std::memcpy (&ia, &a, sizeof (ia));
    std::memcpy (&ib, &b, sizeof (ib));
    if (ia < 0)
        ia = std::numeric_limits<int32_t>::min() - ia;
    if (ib < 0)
        ib = std::numeric_limits<int32_t>::min() - ib;
    return std::abs ((int64_t) ia - (int64_t) ib);
}
} // namespace

// Levels of envelope values from far below the floor to far above full scale, every one within two float steps
// of the library's 20 log10 (a step of log10 grows by the factor 20), in both the narrow and the wide form; the floor, NaN and infinity pass as the
// library passes them.
TEST (DecibelLanes, LevelsStayWithinTwoFloatStepsOfTheLibrary)
{
    std::vector<float> in;
    for (double e = -12.0; e < 6.0; e += 1.0e-5)
        in.push_back ((float) std::pow (10.0, e));
    for (const float special : { 0.0f, -0.5f, 1.0e-9f, 1.0f, 2.0f, 0.5f, 1.41421356f, 1.4142137f, 0.70710677f,
                                 std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        in.push_back (special);
    in.resize ((in.size() + 7) / 8 * 8, 1.0f);

    for (const bool wide : { false, true })
    {
        allowWideVectors (wide);
        std::vector<float> out (in.size());
        levelsDb (in.data(), out.data(), (int) in.size());
        allowWideVectors (true);

        int64_t worst = 0;
        size_t exact = 0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float expected = levelDb (in[i]);
            if (std::isnan (expected))
            {
                EXPECT_TRUE (std::isnan (out[i])) << i;
                continue;
            }
            if (std::isinf (expected))
            {
                EXPECT_EQ (out[i], expected) << i;
                continue;
            }
            const int64_t steps = floatSteps (out[i], expected);
            worst = std::max (worst, steps);
            exact += steps == 0 ? 1u : 0u;
            ASSERT_LE (steps, 2) << (wide ? "wide: " : "narrow: ") << in[i] << " gives " << out[i] << ", library " << expected;
        }
        std::cout << (wide ? "wide" : "narrow") << ": " << exact << " of " << in.size() << " exact, worst " << worst << " steps\n";
    }
}
