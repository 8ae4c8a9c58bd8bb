#pragma once

#include "processor/presets/FactoryPresets.h"

namespace testing_support
{
// The factory program that switches on the most bands: the heaviest editor to draw.
inline int programWithMostBands()
{
    const auto& presets = buildFactoryPresets();
    int best = 0;
    size_t bestOn = 0;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        size_t on = 0;
        for (const auto& v : presets[i].values)
            on += (v.id.size() > 2 && v.id[0] == 'b' && v.id.compare (v.id.size() - 2, 2, "on") == 0 && v.value > 0.5f);
        if (on > bestOn)
            bestOn = on, best = (int) i;
    }
    return best;
}
} // namespace testing_support
