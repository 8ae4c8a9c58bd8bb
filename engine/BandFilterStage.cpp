#include "engine/BandChoices.h"
#include "engine/BandEngine.h"
#include "engine/BandFilterSlice.h"

#include <cstring>

// The band filter of one control slice, applied in place by the band's stereo place. The coefficients
// glide linearly from the slice's previous design to the new one across the slice, so gain, frequency and
// Q changes never step. A design depends on nothing but its inputs, so while they stay put the stored
// design is reused and the slice runs on fixed coefficients.

namespace
{
inline bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

void BandEngine::applyBandFilter (const PieceContext& piece, const BandSlice& slice, const BandSettings& set)
{
    BandState& st = bands[slice.band];
    const int m = slice.length;
    jassert (m <= BandFilterSlice::maxGlideLength);

    const bool interpolate = st.designValid && st.designedType == slice.effectiveType && st.designedSlope == set.slope;
    if (! interpolate)
    {
        for (auto& channel : st.cascadeState)
            for (auto& section : channel)
                section[0] = section[1] = 0.0f;
        st.firstOrderState[0] = st.firstOrderState[1] = 0.0f;
    }

    const bool unchanged = interpolate && sameBits (st.designedFreq, slice.liveFreq)
                           && sameBits (st.designedGainDb, slice.liveGainDb) && sameBits (st.designedQ, st.smoothedQ);

    BandFilterDesign next;
    if (! unchanged)
        designBandFilterPrewarped (next, slice.effectiveType, set.slope, slice.liveG, slice.liveGainDb, st.smoothedQ);
    const BandFilterDesign& to = unchanged ? st.design : next;

    const bool stereo = piece.numChannels == 2;
    const int place = slice.effectivePlace;

    // A side-placed filter has nothing to work on in a single channel.
    if (stereo || place != BandPlace::side)
    {
        BandFilterSlice filter;
        filter.prepare (st.design, to, interpolate, m);

        float* left = piece.channels[0] + slice.start;
        float* right = piece.channels[1] + slice.start;
        float (*leftStates)[2] = st.cascadeState[0];
        float (*rightStates)[2] = st.cascadeState[1];
        float* leftFirstOrder = &st.firstOrderState[0];
        float* rightFirstOrder = &st.firstOrderState[1];

        const auto runOne = [&] (float* x, float (*states)[2], float* firstOrder) {
            filter.run (&x, 1, &states, &firstOrder, m);
        };

        if (! stereo || place == BandPlace::left)
        {
            runOne (left, leftStates, leftFirstOrder);
        }
        else if (place == BandPlace::right)
        {
            runOne (right, rightStates, rightFirstOrder);
        }
        else if (place == BandPlace::mid || place == BandPlace::side)
        {
            // Mid and side run through the left states and are recombined.
            float mid[BandFilterSlice::maxGlideLength], side[BandFilterSlice::maxGlideLength];
            for (int i = 0; i < m; ++i)
            {
                mid[i] = (left[i] + right[i]) * 0.5f;
                side[i] = (left[i] - right[i]) * 0.5f;
            }

            runOne (place == BandPlace::mid ? mid : side, leftStates, leftFirstOrder);

            for (int i = 0; i < m; ++i)
            {
                left[i] = mid[i] + side[i];
                right[i] = mid[i] - side[i];
            }
        }
        else
        {
            float* chains[2] = { left, right };
            float (*states[2])[2] = { leftStates, rightStates };
            float* firstOrder[2] = { leftFirstOrder, rightFirstOrder };
            filter.run (chains, 2, states, firstOrder, m);
        }
    }

    if (! unchanged)
        st.design = next;
    st.designValid = true;
    st.designedType = slice.effectiveType;
    st.designedSlope = set.slope;
    st.designedFreq = slice.liveFreq;
    st.designedGainDb = slice.liveGainDb;
    st.designedQ = st.smoothedQ;
}
