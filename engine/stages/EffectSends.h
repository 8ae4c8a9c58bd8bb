#pragma once
// What the width, delay and reverb stages share: the region filter of a band's send, the gain of what a
// send returns, and the hand-out of the four shared effect units to the bands that use them.

#include "engine/filter/BandFilterDesign.h"
#include "engine/core/EngineRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

constexpr int numEffectUnits = 4;

// Region filter of the effect sends: shelves pick the low or high part, every other type a unity-peak
// band-pass with its Q floored at minQ.
inline SvfSection effectRegion (int type, float freqHz, float q, float minQ, double sampleRate) noexcept
{
    const bool shelf = type == BandFilterType::lowShelf || type == BandFilterType::highShelf;
    return regionSection (shelf ? type : (int) BandFilterType::bell, freqHz, q, minQ, sampleRate);
}

inline float regionStep (const SvfSection& s, float x, float (&state)[2]) noexcept
{
    return svfSectionStep (s, x, state[0], state[1]);
}

// Gain of what a send returns: nothing at -29.9 dB and below, the band gain (at most +6 dB) otherwise.
inline float sendGain (float gainDb, float motionFactor) noexcept
{
    if (gainDb <= -29.9f)
        return 0.0f;
    return std::pow (10.0f, std::min (gainDb, 6.0f) * 0.05f) * motionFactor;
}

// Hands the units, in band order, to the first bands of the given kind that are on (bypassed ones too).
// onNewBand runs for each unit whose band changes; units left over are freed.
template <typename OnNewBand>
void assignEffectUnits (const EngineSettings& settings, int kind, int32_t (&slotBand)[numEffectUnits],
                        int (&unitOfBand)[engineNumBands], OnNewBand&& onNewBand)
{
    int unit = 0;
    for (int b = 0; b < engineNumBands && unit < numEffectUnits; ++b)
    {
        const auto& band = settings.bands[b];
        if (! band.on || band.kind != kind)
            continue;

        if (slotBand[unit] != b)
        {
            onNewBand (unit);
            slotBand[unit] = b;
        }

        unitOfBand[b] = unit++;
    }

    for (; unit < numEffectUnits; ++unit)
        slotBand[unit] = -1;
}
