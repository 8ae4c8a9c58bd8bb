#include "engine/BandChoices.h"
#include "engine/BandEngine.h"
#include "engine/Placement.h"

// The band filter of one control slice, applied in place by the band's stereo place. The coefficients
// glide linearly from the slice's previous design to the new one across the slice, so gain, frequency and
// Q changes never step.

namespace
{
inline float lerp (float from, float to, float u) noexcept
{
    return from + (to - from) * u;
}

// The design at fraction u of the way from `from` to `to`; only the sections, first-order section and
// output gain that `to` uses are interpolated.
void interpolateDesign (BandFilterDesign& out, const BandFilterDesign& from, const BandFilterDesign& to,
                        float u) noexcept
{
    out.sectionCount = to.sectionCount;
    for (int j = 0; j < to.sectionCount; ++j)
    {
        const SvfSection& a = from.sections[j];
        const SvfSection& b = to.sections[j];
        out.sections[j] = { lerp (a.g, b.g, u), lerp (a.k, b.k, u), lerp (a.m0, b.m0, u),
                            lerp (a.m1, b.m1, u), lerp (a.m2, b.m2, u) };
    }

    out.hasFirstOrder = to.hasFirstOrder;
    out.firstOrderHighPass = to.firstOrderHighPass;
    out.firstOrderG = lerp (from.firstOrderG, to.firstOrderG, u);
    out.outputGain = lerp (from.outputGain, to.outputGain, u);
}
} // namespace

void BandEngine::applyBandFilter (const PieceContext& piece, const BandSlice& slice, const BandSettings& set)
{
    BandState& st = bands[slice.band];

    BandFilterDesign next;
    designBandFilter (next, slice.effectiveType, set.slope, slice.liveFreq, slice.liveGainDb, st.smoothedQ, sampleRate);

    const bool interpolate = st.designValid && st.designedType == slice.effectiveType && st.designedSlope == set.slope;
    if (! interpolate)
    {
        for (auto& channel : st.cascadeState)
            for (auto& section : channel)
                section[0] = section[1] = 0.0f;
        st.firstOrderState[0] = st.firstOrderState[1] = 0.0f;
    }

    const bool stereo = piece.numChannels == 2;
    const int place = slice.effectivePlace;

    // A side-placed filter has nothing to work on in a single channel.
    if (stereo || place != BandPlace::side)
    {
        float* left = piece.channels[0] + slice.start;
        float* right = piece.channels[1] + slice.start;
        const int m = slice.length;

        BandFilterDesign glide;
        for (int i = 0; i < m; ++i)
        {
            // The last sample of the slice uses the new design exactly.
            const BandFilterDesign* d = &next;
            if (interpolate && i < m - 1)
            {
                interpolateDesign (glide, st.design, next, (float) (i + 1) / (float) m);
                d = &glide;
            }

            processByPlace (place, stereo, left[i], right[i], [&st, d] (int ch, float x) {
                return processBandFilterSample (*d, x, st.cascadeState[ch], st.firstOrderState[ch]);
            });
        }
    }

    st.design = next;
    st.designValid = true;
    st.designedType = slice.effectiveType;
    st.designedSlope = set.slope;
}
