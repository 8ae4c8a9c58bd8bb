#pragma once

#include "engine/core/BandChoices.h"

// Runs a band's per-channel process on one sample pair as its stereo place asks: Mid and Side go through
// channel 0's state and are recombined, Left uses channel 0, Right channel 1, Stereo both. With one
// channel (left and right naming the same sample) every place but Side runs channel 0 on it, and Side
// leaves it alone. `run (channel, x)` returns the processed sample.
template <typename Run>
inline void processByPlace (int place, bool stereo, float& left, float& right, Run&& run)
{
    if (! stereo)
    {
        if (place != BandPlace::side)
            left = run (0, left);
        return;
    }

    switch (place)
    {
        case BandPlace::mid:
        {
            const float mid = run (0, (left + right) * 0.5f);
            const float side = (left - right) * 0.5f;
            left = mid + side;
            right = mid - side;
            break;
        }
        case BandPlace::side:
        {
            const float mid = (left + right) * 0.5f;
            const float side = run (0, (left - right) * 0.5f);
            left = mid + side;
            right = mid - side;
            break;
        }
        case BandPlace::left:
            left = run (0, left);
            break;
        case BandPlace::right:
            right = run (1, right);
            break;
        default:
            left = run (0, left);
            right = run (1, right);
            break;
    }
}
