#include "engine/BandFilterSlice.h"
#include "engine/BandChoices.h"

#include <algorithm>
#include <juce_core/juce_core.h>
#include <cstring>

namespace
{
inline float lerp (float from, float to, float u) noexcept
{
    return from + (to - from) * u;
}

} // namespace

bool sameDesign (const BandFilterDesign& a, const BandFilterDesign& b) noexcept
{
    return a.sectionCount == b.sectionCount && a.hasFirstOrder == b.hasFirstOrder
           && a.firstOrderHighPass == b.firstOrderHighPass
           && std::memcmp (&a.firstOrderG, &b.firstOrderG, sizeof (float)) == 0
           && std::memcmp (&a.outputGain, &b.outputGain, sizeof (float)) == 0
           && std::memcmp (a.sections, b.sections, sizeof (SvfSection) * (size_t) std::clamp (a.sectionCount, 0, 4)) == 0;
}

void BandFilterSlice::prepare (const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate,
                               int length, Glide& store) noexcept
{
    sectionCount = std::clamp (to.sectionCount, 0, 4);
    hasFirstOrder = to.hasFirstOrder;
    firstOrderHighPass = to.firstOrderHighPass;
    gliding = interpolate && length > 1 && ! sameDesign (from, to);

    for (int j = 0; j < sectionCount; ++j)
        fixed[j] = svfStepCoefs (to.sections[j]);
    fixedFirstOrderG = to.firstOrderG;
    fixedOutputGain = to.outputGain;

    glide = gliding ? &store : nullptr;
    if (! gliding)
        return;

    const int m = std::min (length, maxGlideLength);
    for (int i = 0; i < m - 1; ++i)
    {
        const float u = (float) (i + 1) / (float) m;
        for (int j = 0; j < sectionCount; ++j)
        {
            const SvfSection& a = from.sections[j];
            const SvfSection& b = to.sections[j];
            store.sections[j][i] = svfStepCoefs ({ lerp (a.g, b.g, u), lerp (a.k, b.k, u), lerp (a.m0, b.m0, u),
                                          lerp (a.m1, b.m1, u), lerp (a.m2, b.m2, u) });
        }
        store.firstOrderG[i] = lerp (from.firstOrderG, to.firstOrderG, u);
        store.outputGain[i] = lerp (from.outputGain, to.outputGain, u);
    }

    for (int j = 0; j < sectionCount; ++j)
        store.sections[j][m - 1] = fixed[j];
    store.firstOrderG[m - 1] = fixedFirstOrderG;
    store.outputGain[m - 1] = fixedOutputGain;
}

void BandFilterRun::add (int place, float (*sectionStates)[4][2], float* firstOrderStates,
                         const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate, int length) noexcept
{
    jassert (count < maxBands);
    const int index = count++;
    Entry& e = entries[index];
    e.place = place;
    e.sectionStates = sectionStates;
    e.firstOrderStates = firstOrderStates;
    e.filter.prepare (from, to, interpolate, length, glides[index]);
}

void BandFilterRun::begin (Entry& e, bool stereo) noexcept
{
    // A stereo band runs left and right in lanes 0 and 1; every other band runs one chain, on the right
    // states for a Right band and the left ones otherwise. Lane 1 of a one-chain band repeats lane 0.
    const bool twoChains = stereo && e.place == BandPlace::stereo;
    e.lanes = twoChains ? 2 : 1;
    e.channel[0] = (stereo && e.place == BandPlace::right) ? 1 : 0;
    e.channel[1] = twoChains ? 1 : e.channel[0];

    const int c0 = e.channel[0], c1 = e.channel[1];
    for (int j = 0; j < 4; ++j)
    {
        e.ic1eq[j] = Lanes { e.sectionStates[c0][j][0], e.sectionStates[c1][j][0], 0.0f, 0.0f };
        e.ic2eq[j] = Lanes { e.sectionStates[c0][j][1], e.sectionStates[c1][j][1], 0.0f, 0.0f };
    }
    e.firstOrder = Lanes { e.firstOrderStates[c0], e.firstOrderStates[c1], 0.0f, 0.0f };
}

void BandFilterRun::end (Entry& e) noexcept
{
    for (int lane = 0; lane < e.lanes; ++lane)
    {
        const int c = e.channel[lane];
        for (int j = 0; j < e.filter.sectionCount; ++j)
        {
            e.sectionStates[c][j][0] = e.ic1eq[j][lane];
            e.sectionStates[c][j][1] = e.ic2eq[j][lane];
        }
        if (e.filter.hasFirstOrder)
            e.firstOrderStates[c] = e.firstOrder[lane];
    }
}

void BandFilterRun::run (float* left, float* right, bool stereo, int length) noexcept
{
    const int k = count;
    count = 0;
    if (k == 0 || length <= 0)
        return;

    for (int e = 0; e < k; ++e)
        begin (entries[e], stereo);

    for (int t = 0; t < length + k - 1; ++t)
    {
        const int first = std::max (0, t - length + 1), last = std::min (k - 1, t);
        for (int e = first; e <= last; ++e)
        {
            Entry& entry = entries[e];
            const int i = t - e;
            float& l = left[i];
            float& r = right[i];

            if (! stereo)
            {
                l = entry.filter.step (i, Lanes { l, l, 0.0f, 0.0f }, entry.ic1eq, entry.ic2eq, entry.firstOrder)[0];
                continue;
            }

            switch (entry.place)
            {
                case BandPlace::mid:
                case BandPlace::side:
                {
                    // One of mid and side runs through the filter; the two are recombined.
                    const bool onMid = entry.place == BandPlace::mid;
                    const float mid = (l + r) * 0.5f;
                    const float side = (l - r) * 0.5f;
                    const float x = onMid ? mid : side;
                    const float y = entry.filter.step (i, Lanes { x, x, 0.0f, 0.0f }, entry.ic1eq, entry.ic2eq,
                                                       entry.firstOrder)[0];
                    const float a = onMid ? y : mid;
                    const float b = onMid ? side : y;
                    l = a + b;
                    r = a - b;
                    break;
                }
                case BandPlace::left:
                    l = entry.filter.step (i, Lanes { l, l, 0.0f, 0.0f }, entry.ic1eq, entry.ic2eq, entry.firstOrder)[0];
                    break;
                case BandPlace::right:
                    r = entry.filter.step (i, Lanes { r, r, 0.0f, 0.0f }, entry.ic1eq, entry.ic2eq, entry.firstOrder)[0];
                    break;
                default:
                {
                    const Lanes y = entry.filter.step (i, Lanes { l, r, 0.0f, 0.0f }, entry.ic1eq, entry.ic2eq,
                                                       entry.firstOrder);
                    l = y[0];
                    r = y[1];
                    break;
                }
            }
        }
    }

    for (int e = 0; e < k; ++e)
        end (entries[e]);
}
