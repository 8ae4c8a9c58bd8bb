/*
 * Widens a stereo band by delaying the part of the right channel that lies in its region. prepare
 * sizes one ring per band, and process then runs slice by slice, with the write index and filter
 * state kept in the band's BandState.
 */
#include "engine/stages/HaasWidener.h"
#include "engine/core/BandChoices.h"
#include "engine/stages/EffectSends.h"

#include <algorithm>

void HaasWidener::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    length = (int32_t) (0.021 * sampleRate) + 4;
    lines.assign ((size_t) (engineNumBands * length), 0.0f);
}

void HaasWidener::reset() noexcept
{
    std::fill (lines.begin(), lines.end(), 0.0f);
}

void HaasWidener::process (const PieceContext& piece, const BandSlice& slice, const BandSettings& set,
                           BandState& st) noexcept
{
    if (set.kind != BandKind::width || piece.numChannels != 2 || ! (set.haas > 0.05f))
        return;

    const int hl = length;
    // At 48000 Hz a haas of 10 gives 480 samples, in a ring of just over 1000.
    const int d = juce::jlimit (1, hl - 2, (int) (sampleRate * set.haas * 0.001));
    const float w = juce::jlimit (0.0f, 1.0f, st.control.motionFactor);
    const SvfSection region = effectRegion (set.type, slice.liveFreq, st.smoothedQ, 0.4f, sampleRate);

    // Only the right channel's region is delayed; the left channel stays as the band filter left it.
    float* line = lines.data() + (size_t) slice.band * (size_t) hl;
    float* right = piece.channels[1] + slice.start;
    int index = st.haasWriteIndex;

    for (int i = 0; i < slice.length; ++i)
    {
        const float y = regionStep (region, right[i], st.haasFilterState);
        line[index] = y;
        const float r = line[(index + hl - d) % hl];
        index = (index + 1) % hl;
        // Swaps the region for its delayed copy: at w = 1 only r remains of it, at 0 nothing
        // changes.
        right[i] += (r - y) * w;
    }

    st.haasWriteIndex = index;
}
