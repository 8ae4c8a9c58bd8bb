#include "engine/core/BandChoices.h"
#include "engine/pipeline/BandEngine.h"
#include "engine/filter/BandFilterRun.h"
#include "engine/core/DspMath.h"

#include <algorithm>

// The band filter of one control slice, applied in place by the band's stereo place (gathered here and run
// together with the other bands' filters of the slice by runBandFilters). The coefficients
// glide linearly from the slice's previous design to the new one across the slice, so gain, frequency and
// Q changes never step. A design depends on nothing but its inputs, so while they stay put the stored
// design is reused and the slice runs on fixed coefficients.


void BandEngine::applyBandFilter (const PieceContext& piece, const BandSlice& slice, const BandSettings& set)
{
    BandState& st = bands[slice.band];
    const int m = slice.length;
    jassert (m <= BandFilterSlice::maxGlideLength);

    const bool interpolate = st.designValid && st.designedType == slice.effectiveType && st.designedSlope == set.slope;
    if (! interpolate)
    {
        bandFilterRun.flush();   // held samples of the band run on its states before they are cleared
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

    // The per-sample constants of the design's sections cost a division each: worked out once per design.
    if (! unchanged)
        for (int j = 0; j < std::clamp (next.sectionCount, 0, 4); ++j)
            st.designSteps[j] = svfStepCoefs (next.sections[j]);

    const bool stereo = piece.numChannels == 2;
    const int place = slice.effectivePlace;

    // A side-placed filter has nothing to work on in a single channel.
    if (stereo || place != BandPlace::side)
        bandFilterRun.add (place, st.cascadeState, st.firstOrderState, st.design, to, interpolate, m, st.designSteps,
                           unchanged && shortcutsAllowed);

    if (! unchanged)
        st.design = next;
    st.designValid = true;
    st.designedType = slice.effectiveType;
    st.designedSlope = set.slope;
    st.designedFreq = slice.liveFreq;
    st.designedGainDb = slice.liveGainDb;
    st.designedQ = st.smoothedQ;
}

bool BandEngine::filterIsAllOfBand (const BandSlice& slice, const EngineSettings& settings) const noexcept
{
    // EQ and Transient bands have no stage after the filter that touches the main signal: the harmonic
    // analysis of an EQ band that adds harmonics to the layer listens to the dry input, not to the filter.
    const int kind = settings.bands[slice.band].kind;
    return kind == BandKind::eq || kind == BandKind::transient;
}

void BandEngine::runBandFilters (const PieceContext& piece, int start, int length) noexcept
{
    bandFilterRun.run (piece.channels[0] + start, piece.channels[1] + start, piece.numChannels == 2, length);
}
