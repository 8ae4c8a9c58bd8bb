// The run of a slice's band filters in stereo on fixed constants: BandFilterRun::runFixedStereo.
//
// The samples are interleaved left, right, so that a group of n stereo bands reads and writes its 2n lanes
// at once: at step t the group's band j (0 for its first band) runs sample t - first - j, and those samples
// lie next to each other, the first band's at the top. Groups of four bands run in 8-float vectors where
// the processor has them, groups of two in 4-float ones; a band that groups with nothing runs on its own.
// Within one step every band works on a sample of its own, so the order of the groups there is free.

// The shared steps (svfStepOf) take and return vectors by value; for 8-float ones the compiler warns that
// the calling convention would differ without AVX. Every such step is inlined into the AVX function, so
// no call passes one.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/filter/BandFilterRun.h"
#include "engine/core/WideVectors.h"

#include <algorithm>
#include <cstring>

namespace
{
// One step of a group on the lanes at `at`, in place; each lane does the arithmetic of BandFilterSlice::step.
template <typename V, typename Group>
QUORVANE_INLINE_BODY void stepGroupAt (Group& g, float* at) noexcept
{
    V x;
    std::memcpy (&x, at, sizeof (x));
    for (int j = 0; j < g.sectionCount; ++j)
        x = svfStepOf (g.sections[j], x, g.ic1eq[j], g.ic2eq[j]);

    if (g.hasFirstOrder)
    {
        // firstOrderStepOf, with 1 + g worked out once.
        const V v = (x - g.firstOrder) * g.firstOrderG / g.onePlusFirstOrderG;
        const V lp = g.firstOrder + v;
        g.firstOrder = lp + v;
        x = g.firstOrderHighPass ? x - lp : lp;
    }
    x *= g.outputGain;
    std::memcpy (at, &x, sizeof (x));
}

// A group's step where only some of its bands have a sample (at either end of the run): the others run on
// whatever the padding around the samples holds, and then get their states back. Bands `from` to `to`
// (inclusive, counted from the group's first) are the ones with a sample.
template <typename Group, typename V>
QUORVANE_INLINE_BODY void stepGroupPart (Group& g, float* at, int bands, int from, int to) noexcept
{
    V ic1eq[4], ic2eq[4];
    std::memcpy (ic1eq, g.ic1eq, sizeof (ic1eq));
    std::memcpy (ic2eq, g.ic2eq, sizeof (ic2eq));
    const V firstOrder = g.firstOrder;

    stepGroupAt<V> (g, at);

    for (int band = 0; band < bands; ++band)
    {
        if (band >= from && band <= to)
            continue;
        const int lane = 2 * (bands - 1 - band);
        for (int c = lane; c < lane + 2; ++c)
        {
            for (int j = 0; j < 4; ++j)
            {
                g.ic1eq[j][c] = ic1eq[j][c];
                g.ic2eq[j][c] = ic2eq[j][c];
            }
            g.firstOrder[c] = firstOrder[c];
        }
    }
}
} // namespace

template <bool wide>
QUORVANE_INLINE_BODY void BandFilterRun::groupFixed (int k) noexcept
{
    fixedQuadCount = fixedPairCount = fixedSingleCount = fixedUnitCount = 0;

    const auto fill = [this] (auto& g, int first, int bands) {
        const BandFilterSlice& f = entries[first].filter;
        g.first = first;
        g.offset = -2 * (first + bands - 1);
        g.sectionCount = f.sectionCount;
        g.hasFirstOrder = f.hasFirstOrder;
        g.firstOrderHighPass = f.firstOrderHighPass;

        for (int band = 0; band < bands; ++band)
        {
            const Entry& e = entries[first + band];
            const BandFilterSlice& ef = e.filter;
            const int lane = 2 * (bands - 1 - band);
            for (int c = 0; c < 2; ++c)
            {
                for (int j = 0; j < 4; ++j)
                {
                    g.ic1eq[j][lane + c] = e.ic1eq[j][c];
                    g.ic2eq[j][lane + c] = e.ic2eq[j][c];
                }
                g.firstOrder[lane + c] = e.firstOrder[c];
                for (int j = 0; j < g.sectionCount; ++j)
                {
                    const SvfStepCoefs& s = ef.fixed[j];
                    auto& lanes = g.sections[j];
                    lanes.a1[lane + c] = s.a1;
                    lanes.a2[lane + c] = s.a2;
                    lanes.a3[lane + c] = s.a3;
                    lanes.m0[lane + c] = s.m0;
                    lanes.m1[lane + c] = s.m1;
                    lanes.m2[lane + c] = s.m2;
                }
                g.firstOrderG[lane + c] = ef.fixedFirstOrderG;
                g.outputGain[lane + c] = ef.fixedOutputGain;
            }
        }
        g.onePlusFirstOrderG = 1.0f + g.firstOrderG;
    };

    for (int e = 0; e < k;)
    {
        FixedUnit& unit = fixedUnits[fixedUnitCount++];
        unit.first = e;
        if (wide && pairsWithNext (e, k) && pairsWithNext (e + 1, k) && pairsWithNext (e + 2, k))
        {
            unit.bands = 4;
            unit.group = fixedQuadCount++;
            if constexpr (wide)
                fill (fixedQuads[unit.group], e, 4);
        }
        else if (pairsWithNext (e, k))
        {
            unit.bands = 2;
            unit.group = fixedPairCount++;
            fill (fixedPairs[unit.group], e, 2);
        }
        else
        {
            unit.bands = 1;
            unit.group = fixedSingleCount++;
            fixedSingles[unit.group] = e;
        }
        e += unit.bands;
    }
}

template <bool wide>
QUORVANE_INLINE_BODY void BandFilterRun::stepFixedEnds (int t, int length) noexcept
{
    // A step near either end of the run: some bands have no sample yet or any more.
    float* x = interleaved + fixedPad;
    for (int u = 0; u < fixedUnitCount; ++u)
    {
        const FixedUnit& unit = fixedUnits[u];
        const int s = t - unit.first;   // the first band's sample
        const int from = std::max (0, s - length + 1), to = std::min (unit.bands - 1, s);
        if (from > to)
            continue;

        if (unit.bands == 1)
        {
            stepEntry (entries[unit.first], s, x[2 * s], x[2 * s + 1], true);
        }
        else if (unit.bands == 2)
        {
            auto& g = fixedPairs[unit.group];
            stepGroupPart<FixedGroup<Lanes>, Lanes> (g, x + g.offset + 2 * t, 2, from, to);
        }
        else if constexpr (wide)
        {
            auto& g = fixedQuads[unit.group];
            stepGroupPart<FixedGroup<Wide>, Wide> (g, x + g.offset + 2 * t, 4, from, to);
        }
    }
}

template <bool wide>
QUORVANE_INLINE_BODY void BandFilterRun::ungroupFixed() noexcept
{
    const auto hand = [this] (const auto& g, int bands) {
        for (int band = 0; band < bands; ++band)
        {
            Entry& e = entries[g.first + band];
            const int lane = 2 * (bands - 1 - band);
            for (int c = 0; c < 2; ++c)
            {
                for (int j = 0; j < 4; ++j)
                {
                    e.ic1eq[j][c] = g.ic1eq[j][lane + c];
                    e.ic2eq[j][c] = g.ic2eq[j][lane + c];
                }
                e.firstOrder[c] = g.firstOrder[lane + c];
            }
        }
    };

    if constexpr (wide)
        for (int q = 0; q < fixedQuadCount; ++q)
            hand (fixedQuads[q], 4);
    for (int p = 0; p < fixedPairCount; ++p)
        hand (fixedPairs[p], 2);
    fixedQuadCount = fixedPairCount = fixedSingleCount = fixedUnitCount = 0;
}

template <bool wide>
QUORVANE_INLINE_BODY void BandFilterRun::runFixedSteps (int k, int length) noexcept
{
    float* x = interleaved + fixedPad;
    groupFixed<wide> (k);

    // Every band has a sample in the steps from fullBegin to fullEnd; those run without checks.
    const int steps = length + k - 1;
    const int fullBegin = k - 1, fullEnd = std::max (length, fullBegin);
    for (int t = 0; t < std::min (fullBegin, steps); ++t)
        stepFixedEnds<wide> (t, length);

    for (int t = fullBegin; t < fullEnd; ++t)
    {
        if constexpr (wide)
        {
            for (int q = 0; q < fixedQuadCount; ++q)
            {
                FixedGroup<Wide>& g = fixedQuads[q];
                float* at = x + g.offset + 2 * t;
                stepGroupAt<Wide> (g, at);
            }
        }
        for (int p = 0; p < fixedPairCount; ++p)
        {
            FixedGroup<Lanes>& g = fixedPairs[p];
            float* at = x + g.offset + 2 * t;
            stepGroupAt<Lanes> (g, at);
        }
        for (int i = 0; i < fixedSingleCount; ++i)
        {
            const int e = fixedSingles[i];
            const int s = t - e;
            stepEntry (entries[e], s, x[2 * s], x[2 * s + 1], true);
        }
    }

    for (int t = fullEnd; t < steps; ++t)
        stepFixedEnds<wide> (t, length);

    ungroupFixed<wide>();
}

void BandFilterRun::runFixedNarrow (int k, int length) noexcept
{
    runFixedSteps<false> (k, length);
}

void BandFilterRun::runFixedWide (int k, int length) noexcept
{
    runFixedSteps<true> (k, length);
}

void BandFilterRun::runFixedStereo (int k, float* left, float* right, int length) noexcept
{
    float* x = interleaved + fixedPad;
    for (int i = 0; i < length; ++i)
    {
        x[2 * i] = left[i];
        x[2 * i + 1] = right[i];
    }

    if (useWideVectors())
        runFixedWide (k, length);
    else
        runFixedNarrow (k, length);

    for (int i = 0; i < length; ++i)
    {
        left[i] = x[2 * i];
        right[i] = x[2 * i + 1];
    }
}
