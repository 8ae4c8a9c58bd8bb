/*
 * Runs a series of band filters in place over one or two channels, each band on the output of the
 * one before it. A slice first turns its design into per-sample constants, fixed or gliding. The
 * run gathers such slices with add, then either runs them at once or, through endSlice, holds a
 * fixed stretch so that matching neighbours join into one longer run. Filter states live in the
 * caller's arrays: they are loaded into vector lanes before the samples and written back after
 * them. Held audio and states stay unprocessed until flush, so flush must come before either is
 * read.
 */
#include "engine/BandFilterSlice.h"
#include "engine/BandChoices.h"
#include "engine/DspMath.h"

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

// Compares bit patterns, not values, so 0.0 and -0.0 count as different and a NaN equals an
// identical NaN. Sections past sectionCount are ignored, as they may hold leftovers.
bool sameDesign (const BandFilterDesign& a, const BandFilterDesign& b) noexcept
{
    return a.sectionCount == b.sectionCount && a.hasFirstOrder == b.hasFirstOrder
           && a.firstOrderHighPass == b.firstOrderHighPass
           && sameBits (a.firstOrderG, b.firstOrderG) && sameBits (a.outputGain, b.outputGain)
           && std::memcmp (a.sections, b.sections, sizeof (SvfSection) * (size_t) std::clamp (a.sectionCount, 0, 4)) == 0;
}

void BandFilterSlice::prepare (const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate,
                               int length, Glide& store) noexcept
{
    // The structure is taken from the new design alone, while a glide reads the same section
    // numbers from the old one. Interpolation therefore needs two designs of the same structure.
    sectionCount = std::clamp (to.sectionCount, 0, 4);
    hasFirstOrder = to.hasFirstOrder;
    firstOrderHighPass = to.firstOrderHighPass;
    // A one-sample slice never glides, since its only sample already uses the new design. The
    // address test skips the comparison when the caller passes the stored design as both ends.
    gliding = interpolate && length > 1 && &from != &to && ! sameDesign (from, to);

    for (int j = 0; j < sectionCount; ++j)
        fixed[j] = svfStepCoefs (to.sections[j]);
    fixedFirstOrderG = to.firstOrderG;
    fixedOutputGain = to.outputGain;

    // Only a pointer is kept, so the store must outlive the use of a gliding slice.
    glide = gliding ? &store : nullptr;
    if (! gliding)
        return;

    const int m = std::min (length, maxGlideLength);
    for (int i = 0; i < m - 1; ++i)
    {
        // With m = 4 the loop gives u = 0.25, 0.5 and 0.75; the fourth sample is filled in after
        // it.
        const float u = (float) (i + 1) / (float) m;
        for (int j = 0; j < sectionCount; ++j)
        {
            const SvfSection& a = from.sections[j];
            const SvfSection& b = to.sections[j];
            // The design values are interpolated first and the step constants derived from the
            // result. Interpolating the step constants themselves would give different filters
            // along the glide.
            store.sections[j][i] = svfStepCoefs ({ lerp (a.g, b.g, u), lerp (a.k, b.k, u), lerp (a.m0, b.m0, u),
                                          lerp (a.m1, b.m1, u), lerp (a.m2, b.m2, u) });
        }
        store.firstOrderG[i] = lerp (from.firstOrderG, to.firstOrderG, u);
        store.outputGain[i] = lerp (from.outputGain, to.outputGain, u);
    }

    // The last sample copies the fixed constants instead of interpolating with u = 1, because from
    // + (to - from) can round to something other than to. The glide thus lands exactly where a
    // following fixed slice starts.
    for (int j = 0; j < sectionCount; ++j)
        store.sections[j][m - 1] = fixed[j];
    store.firstOrderG[m - 1] = fixedFirstOrderG;
    store.outputGain[m - 1] = fixedOutputGain;
}

// Bands are filtered in the order they are added. The designs are turned into constants here, but
// the state pointers are only followed when the entries run, so the state arrays must stay in
// place until then.
void BandFilterRun::add (int place, float (*sectionStates)[4][2], float* firstOrderStates,
                         const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate, int length) noexcept
{
    jassert (count < maxBands);
    const int index = count++;
    Entry& e = entries[index];
    e.place = place;
    e.sectionStates = sectionStates;
    e.firstOrderStates = firstOrderStates;
    // Each entry glides from the store of its own index. Flush swaps entries but not glides, so
    // these pointers stay right.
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
    // All four sections are loaded, live or not; end writes back only the live ones, so the stored
    // states of unused sections stay as they were.
    for (int j = 0; j < 4; ++j)
    {
        e.ic1eq[j] = Lanes { e.sectionStates[c0][j][0], e.sectionStates[c1][j][0], 0.0f, 0.0f };
        e.ic2eq[j] = Lanes { e.sectionStates[c0][j][1], e.sectionStates[c1][j][1], 0.0f, 0.0f };
    }
    e.firstOrder = Lanes { e.firstOrderStates[c0], e.firstOrderStates[c1], 0.0f, 0.0f };
}

void BandFilterRun::end (Entry& e) noexcept
{
    // Only the lanes that carry a chain are stored. For a one-chain band lane 1 is a repeat and is
    // dropped.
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

namespace
{
using Lanes = BandFilterRun::Lanes;

// Lane layout of a pair: the first band's left and right in lanes 0 and 1, the second band's in 2
// and 3. Both channels of a band share one constant.
inline Lanes spread (float a, float b) noexcept
{
    return Lanes { a, a, b, b };
}

inline SvfStepLanes<Lanes> spread (const SvfStepCoefs& a, const SvfStepCoefs& b) noexcept
{
    return { spread (a.a1, b.a1), spread (a.a2, b.a2), spread (a.a3, b.a3),
             spread (a.m0, b.m0), spread (a.m1, b.m1), spread (a.m2, b.m2) };
}

// Hands lanes `from` and from + 1 of a pair's states (BandFilterRun::Pair) to an entry as its
// lanes 0 and 1.
template <typename Entry, typename Pair>
inline void takeLanes (Entry& e, const Pair& p, int from) noexcept
{
    for (int j = 0; j < 4; ++j)
    {
        e.ic1eq[j] = Lanes { p.ic1eq[j][from], p.ic1eq[j][from + 1], 0.0f, 0.0f };
        e.ic2eq[j] = Lanes { p.ic2eq[j][from], p.ic2eq[j][from + 1], 0.0f, 0.0f };
    }
    e.firstOrder = Lanes { p.firstOrder[from], p.firstOrder[from + 1], 0.0f, 0.0f };
}

// Step s of a pair (BandFilterRun::Pair and PairCoefs) on the four lanes x.
template <typename Pair, typename PairCoefs>
inline Lanes filterPair (Pair& p, const PairCoefs& c, int s, Lanes x) noexcept
{
    // A pair without a glide has a single set of constants, at index 0.
    const int k = p.gliding ? s : 0;
    for (int j = 0; j < p.sectionCount; ++j)
        x = svfStepOf (c.sections[j][k], x, p.ic1eq[j], p.ic2eq[j]);
    if (p.hasFirstOrder)
        x = firstOrderStepOf (c.firstOrderG[k], p.firstOrderHighPass, x, p.firstOrder);
    return x * c.outputGain[k];
}
} // namespace

// Relies on lanes, so begin must have run on both entries. Constants may differ between the two
// bands, but section count and first-order kind must match because one loop drives all four lanes.
bool BandFilterRun::pairsWithNext (int e, int k) const noexcept
{
    // Two stereo bands of the same structure share one vector.
    if (e + 1 >= k || entries[e].lanes != 2 || entries[e + 1].lanes != 2)
        return false;

    const BandFilterSlice& a = entries[e].filter;
    const BandFilterSlice& b = entries[e + 1].filter;
    return a.sectionCount == b.sectionCount && a.hasFirstOrder == b.hasFirstOrder
           && (! a.hasFirstOrder || a.firstOrderHighPass == b.firstOrderHighPass);
}

// Pairs greedily from the front: three alike stereo bands give one pair of 0 and 1, and band 2
// runs alone. The states are copied from the entries, so this must follow begin.
void BandFilterRun::pairUp (int k, int length) noexcept
{
    pairCount = 0;
    for (int e = 0; e < k; ++e)
    {
        pairOfEntry[e] = single;
        if (! pairsWithNext (e, k))
            continue;

        const int index = pairCount++;
        pairOfEntry[e] = index;
        pairOfEntry[e + 1] = secondOfPair;
        pairs[index].first = e;
        beginPair (pairs[index], pairCoefs[index], length);
        ++e;
    }
}

void BandFilterRun::beginPair (Pair& p, PairCoefs& c, int length) noexcept
{
    const Entry& a = entries[p.first];
    const Entry& b = entries[p.first + 1];
    // One gliding band is enough to give the whole pair per-step constants.
    p.gliding = a.filter.gliding || b.filter.gliding;
    p.sectionCount = a.filter.sectionCount;
    p.hasFirstOrder = a.filter.hasFirstOrder;
    p.firstOrderHighPass = a.filter.firstOrderHighPass;

    for (int j = 0; j < 4; ++j)
    {
        p.ic1eq[j] = Lanes { a.ic1eq[j][0], a.ic1eq[j][1], b.ic1eq[j][0], b.ic1eq[j][1] };
        p.ic2eq[j] = Lanes { a.ic2eq[j][0], a.ic2eq[j][1], b.ic2eq[j][0], b.ic2eq[j][1] };
    }
    p.firstOrder = Lanes { a.firstOrder[0], a.firstOrder[1], b.firstOrder[0], b.firstOrder[1] };

    // Step s runs sample s of the first band and s - 1 of the second; the steps at either end run one band
    // only, and the other's lanes take any valid constants there.
    const int steps = p.gliding ? length + 1 : 1;
    for (int s = 0; s < steps; ++s)
    {
        // The second band trails by one sample because it needs the first band's output. With
        // length 16 there are 17 steps: step 1 takes constants 1 and 0, while step 16 takes 15 for
        // both, the first band being idle by then.
        const int ia = std::min (s, length - 1), ib = std::max (s - 1, 0);
        for (int j = 0; j < p.sectionCount; ++j)
            c.sections[j][s] = spread (a.filter.sectionAt (j, ia), b.filter.sectionAt (j, ib));
        c.firstOrderG[s] = spread (a.filter.firstOrderGAt (ia), b.filter.firstOrderGAt (ib));
        c.outputGain[s] = spread (a.filter.outputGainAt (ia), b.filter.outputGainAt (ib));
    }
}

// Must run before end, which reads the entries' lanes and not the pair's.
void BandFilterRun::endPair (const Pair& p) noexcept
{
    takeLanes (entries[p.first], p, 0);
    takeLanes (entries[p.first + 1], p, 2);
}

void BandFilterRun::stepPair (Pair& p, const PairCoefs& c, int s, int length, float* left, float* right) noexcept
{
    // One end of the pair's steps (run does the ones between): only one band has a sample; the other
    // band's lanes keep their states.
    jassert (s == 0 || s == length);
    juce::ignoreUnused (length);
    // At step 0 the second band has no sample yet, so lanes 2 and 3 idle; at step length the first
    // band is done, so lanes 0 and 1 do.
    const int idle = s == 0 ? 2 : 0;
    // The filter advances all four lanes, and the zeros fed to the idle ones would still change
    // their states. The copy lets those lanes be put back.
    Pair held = p;
    const Lanes y = s == 0 ? filterPair (p, c, s, Lanes { left[0], right[0], 0.0f, 0.0f })
                           : filterPair (p, c, s, Lanes { 0.0f, 0.0f, left[s - 1], right[s - 1] });
    for (int lane = idle; lane < idle + 2; ++lane)
    {
        for (int j = 0; j < 4; ++j)
        {
            p.ic1eq[j][lane] = held.ic1eq[j][lane];
            p.ic2eq[j][lane] = held.ic2eq[j][lane];
        }
        p.firstOrder[lane] = held.firstOrder[lane];
    }

    if (s == 0)
    {
        left[0] = y[0];
        right[0] = y[1];
    }
    else
    {
        left[s - 1] = y[2];
        right[s - 1] = y[3];
    }
}

void BandFilterRun::run (float* left, float* right, bool stereo, int length) noexcept
{
    // Held samples run first, because the new entries may continue from the same states or audio.
    flush();
    const int k = count;
    count = 0;
    runEntries (k, left, right, stereo, length);
}

// True when the gathered entries would carry on the held run unchanged: same bands, states and
// constants, on samples that start right where the held ones stop. Held entries never glide, so
// only the new ones are tested for it.
bool BandFilterRun::continuesHeld (const float* left, const float* right, bool stereo) const noexcept
{
    if (count != heldCount || stereo != heldStereo || left != heldLeft + heldLength || right != heldRight + heldLength)
        return false;

    for (int e = 0; e < count; ++e)
    {
        const Entry& a = entries[e];
        const Entry& b = heldEntries[e];
        const BandFilterSlice& fa = a.filter;
        const BandFilterSlice& fb = b.filter;
        if (a.sectionStates != b.sectionStates || a.firstOrderStates != b.firstOrderStates || a.place != b.place
            || fa.gliding || fa.sectionCount != fb.sectionCount || fa.hasFirstOrder != fb.hasFirstOrder
            || fa.firstOrderHighPass != fb.firstOrderHighPass
            || std::memcmp (fa.fixed, fb.fixed, sizeof (SvfStepCoefs) * (size_t) fa.sectionCount) != 0
            || ! sameBits (fa.fixedFirstOrderG, fb.fixedFirstOrderG) || ! sameBits (fa.fixedOutputGain, fb.fixedOutputGain))
            return false;
    }
    return true;
}

void BandFilterRun::endSlice (float* left, float* right, bool stereo, int length) noexcept
{
    if (heldCount > 0 && continuesHeld (left, right, stereo))
    {
        // The gathered entries are dropped, since the held ones do the same work over the longer
        // stretch: 16 held samples and 16 new ones become one run of 32.
        heldLength += length;
        count = 0;
        return;
    }

    flush();
    const int k = count;
    count = 0;
    if (k == 0 || length <= 0)
        return;

    bool gliding = false;
    for (int e = 0; e < k; ++e)
        gliding = gliding || entries[e].filter.gliding;

    // A glide has constants for this slice only, so it cannot be extended and runs at once.
    if (gliding)
    {
        runEntries (k, left, right, stereo, length);
        return;
    }

    std::swap (entries, heldEntries);
    heldCount = k;
    heldLength = length;
    heldLeft = left;
    heldRight = right;
    heldStereo = stereo;
}

void BandFilterRun::flush() noexcept
{
    if (heldCount == 0)
        return;

    // The held entries run from the gathering store; what is being gathered moves aside meanwhile.
    std::swap (entries, heldEntries);
    const int k = heldCount;
    heldCount = 0;
    runEntries (k, heldLeft, heldRight, heldStereo, heldLength);
    std::swap (entries, heldEntries);
}

void BandFilterRun::runEntries (int k, float* left, float* right, bool stereo, int length) noexcept
{
    if (k == 0 || length <= 0)
        return;

    bool gliding = false;
    for (int e = 0; e < k; ++e)
    {
        begin (entries[e], stereo);
        gliding = gliding || entries[e].filter.gliding;
    }

    if (stereo && ! gliding && length <= maxFixedLength)
    {
        runFixedStereo (k, left, right, length);
        for (int e = 0; e < k; ++e)
            end (entries[e]);
        return;
    }

    pairUp (k, length);

    // Bands run staggered: at tick t band e takes sample t - e, which band e - 1 finished one tick
    // earlier. Two bands over 4 samples need 4 + 2 - 1 = 5 ticks. The result equals running each
    // band over the whole stretch in turn.
    for (int t = 0; t < length + k - 1; ++t)
    {
        // A pair's first band may have finished while its second one still runs.
        const int first = std::max (0, t - length), last = std::min (k - 1, t);
        for (int e = first; e <= last; ++e)
        {
            const int pair = pairOfEntry[e];
            if (pair == secondOfPair)
                continue;
            if (pair >= 0)
            {
                // The steps between the pair's ends run here, where the compiler keeps them inline.
                const int s = t - e;
                if (s > 0 && s < length)
                {
                    const Lanes y = filterPair (pairs[pair], pairCoefs[pair], s,
                                                Lanes { left[s], right[s], left[s - 1], right[s - 1] });
                    left[s] = y[0];
                    right[s] = y[1];
                    left[s - 1] = y[2];
                    right[s - 1] = y[3];
                }
                else
                {
                    stepPair (pairs[pair], pairCoefs[pair], s, length, left, right);
                }
                continue;
            }
            // A single band caught by that wider bound has no sample left.
            if (t - e >= length)
                continue;

            stepEntry (entries[e], t - e, left[t - e], right[t - e], stereo);
        }
    }

    for (int p = 0; p < pairCount; ++p)
        endPair (pairs[p]);
    for (int e = 0; e < k; ++e)
        end (entries[e]);
}

void BandFilterRun::stepEntry (Entry& entry, int i, float& l, float& r, bool stereo) noexcept
{
    // With one channel the place is not looked at and r is left untouched.
    if (! stereo)
    {
        l = entry.filter.step (i, Lanes { l, l, 0.0f, 0.0f }, entry.ic1eq, entry.ic2eq, entry.firstOrder)[0];
        return;
    }

    switch (entry.place)
    {
        case BandPlace::mid:
        case BandPlace::side:
        {
            // One of mid and side runs through the filter; the two are recombined.
            const bool onMid = entry.place == BandPlace::mid;
            // The halving makes the recombination exact in level: l = 1 and r = 0.5 give mid 0.75
            // and side 0.25, whose sum and difference are 1 and 0.5 again. If the filter halves
            // mid to 0.375, the outputs become 0.625 and 0.125.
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
