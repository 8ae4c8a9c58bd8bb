#include "engine/filter/BandFilterRun.h"
#include "engine/core/BandChoices.h"
#include "engine/core/DspMath.h"
#include "engine/core/WideVectors.h"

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

void BandFilterSlice::prepare (const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate,
                               int length, Glide& store, const SvfStepCoefs* toSteps) noexcept
{
    sectionCount = std::clamp (to.sectionCount, 0, 4);
    hasFirstOrder = to.hasFirstOrder;
    firstOrderHighPass = to.firstOrderHighPass;
    gliding = interpolate && length > 1 && &from != &to && ! sameDesign (from, to);

    for (int j = 0; j < sectionCount; ++j)
        fixed[j] = toSteps != nullptr ? toSteps[j] : svfStepCoefs (to.sections[j]);
    fixedFirstOrderG = to.firstOrderG;
    fixedOutputGain = to.outputGain;

    glide = gliding ? &store : nullptr;
    if (gliding)
    {
        store.from = from;
        store.to = to;
    }
}

void BandFilterSlice::spellOut (int length) noexcept
{
    if (! gliding)
        return;

    Glide& store = *glide;
    const BandFilterDesign& from = store.from;
    const int m = std::min (length, maxGlideLength);
    for (int i = 0; i < m - 1; ++i)
    {
        const float u = (float) (i + 1) / (float) m;
        for (int j = 0; j < sectionCount; ++j)
        {
            const SvfSection& a = from.sections[j];
            const SvfSection& b = store.to.sections[j];
            store.sections[j][i] = svfStepCoefs ({ lerp (a.g, b.g, u), lerp (a.k, b.k, u), lerp (a.m0, b.m0, u),
                                          lerp (a.m1, b.m1, u), lerp (a.m2, b.m2, u) });
        }
        store.firstOrderG[i] = lerp (from.firstOrderG, store.to.firstOrderG, u);
        store.outputGain[i] = lerp (from.outputGain, store.to.outputGain, u);
    }

    for (int j = 0; j < sectionCount; ++j)
        store.sections[j][m - 1] = fixed[j];
    store.firstOrderG[m - 1] = fixedFirstOrderG;
    store.outputGain[m - 1] = fixedOutputGain;
}

void BandFilterRun::add (int place, float (*sectionStates)[4][2], float* firstOrderStates,
                         const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate, int length,
                         const SvfStepCoefs* toSteps, bool sameAsLastSlice) noexcept
{
    jassert (count < maxBands);
    const int index = count++;
    Entry& e = entries[index];
    e.place = place;
    e.sectionStates = sectionStates;
    e.firstOrderStates = firstOrderStates;
    e.sameAsLastSlice = sameAsLastSlice;
    e.pendingDesign = sameAsLastSlice ? &to : nullptr;
    e.pendingSteps = toSteps;
    if (! sameAsLastSlice)
        e.filter.prepare (from, to, interpolate, length, glides[index], toSteps);
}

void BandFilterRun::prepareGathered() noexcept
{
    for (int e = 0; e < count; ++e)
    {
        Entry& entry = entries[e];
        if (entry.pendingDesign != nullptr)
        {
            // A fixed slice on the design: its length does not matter.
            entry.filter.prepare (*entry.pendingDesign, *entry.pendingDesign, false, 1, glides[e], entry.pendingSteps);
            entry.pendingDesign = nullptr;
        }
    }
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

namespace
{
using Lanes = BandFilterRun::Lanes;

inline Lanes spread (float a, float b) noexcept
{
    return Lanes { a, a, b, b };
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
    const int k = p.gliding ? s : 0;
    for (int j = 0; j < p.sectionCount; ++j)
    {
        const auto& q = c.sections[j];
        const SvfStepLanes<Lanes> coefs { q.a1[k], q.a2[k], q.a3[k], q.m0[k], q.m1[k], q.m2[k] };
        x = svfStepOf (coefs, x, p.ic1eq[j], p.ic2eq[j]);
    }
    if (p.hasFirstOrder)
        x = firstOrderStepOf (c.firstOrderG[k], p.firstOrderHighPass, x, p.firstOrder);
    return x * c.outputGain[k];
}

// Sets lanes `lane` and lane + 1 of a pair's step s (BandFilterRun::PairSection) to one band's constants.
template <typename PairSection>
inline void setBandLanes (PairSection& q, int s, int lane, const SvfStepCoefs& x) noexcept
{
    q.a1[s][lane] = q.a1[s][lane + 1] = x.a1;
    q.a2[s][lane] = q.a2[s][lane + 1] = x.a2;
    q.a3[s][lane] = q.a3[s][lane + 1] = x.a3;
    q.m0[s][lane] = q.m0[s][lane + 1] = x.m0;
    q.m1[s][lane] = q.m1[s][lane + 1] = x.m1;
    q.m2[s][lane] = q.m2[s][lane + 1] = x.m2;
}

template <typename PairSection>
inline void setStep (PairSection& q, int s, const SvfStepCoefs& a, const SvfStepCoefs& b) noexcept
{
    setBandLanes (q, s, 0, a);
    setBandLanes (q, s, 2, b);
}

//==============================================================================
// The per-step constants of a gliding pair, worked out in vectors V of one or two steps (4 or 8 floats). The
// helpers take and give vectors by reference: an 8-float vector passed by value outside the wide loop's
// target would change the calling convention.
using WideLanes = BandFilterRun::Wide;

// Lanes 0 and 1 of every four a, lanes 2 and 3 b.
template <typename V>
QUORVANE_INLINE_BODY void repeatLanes (V& v, float a, float b) noexcept
{
    if constexpr (sizeof (V) == sizeof (Lanes))
        v = V { a, a, b, b };
    else
        v = V { a, a, b, b, a, a, b, b };
}

template <typename V>
QUORVANE_INLINE_BODY void loadSteps (V& v, const Lanes* p) noexcept
{
    std::memcpy (&v, p, sizeof (v));
}

template <typename V>
QUORVANE_INLINE_BODY void storeSteps (Lanes* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// One input of the pair's bands: its value at the glide's start and its change to the end, so that the
// value at position u is from + change x u, the interpolation of the band's own constants.
template <typename V>
struct GlideInput
{
    V from, change;

    QUORVANE_INLINE_BODY void set (float fromA, float toA, float fromB, float toB) noexcept
    {
        V to;
        repeatLanes (from, fromA, fromB);
        repeatLanes (to, toA, toB);
        change = to - from;
    }

    QUORVANE_INLINE_BODY void setSection (const BandFilterSlice::Glide& a, const BandFilterSlice::Glide& b, int j,
                                          float SvfSection::*field) noexcept
    {
        set (a.from.sections[j].*field, a.to.sections[j].*field, b.from.sections[j].*field, b.to.sections[j].*field);
    }
};

// Steps 0 to length - 1 of one value that glides without further arithmetic (first-order g, output gain).
template <typename V>
QUORVANE_INLINE_BODY void glideValueSteps (Lanes* out, const BandFilterSlice::Glide& ga, const BandFilterSlice::Glide& gb,
                                           float BandFilterDesign::*field, float fixedA, float fixedB, bool mixed,
                                           const V& keepFixed, int length, const Lanes* positions) noexcept
{
    constexpr int stepsPerVector = (int) (sizeof (V) / sizeof (Lanes));
    GlideInput<V> x;
    x.set (ga.from.*field, ga.to.*field, gb.from.*field, gb.to.*field);
    V fixed;
    repeatLanes (fixed, fixedA, fixedB);
    for (int s = 0; s < length; s += stepsPerVector)
    {
        V u;
        loadSteps (u, positions + s);
        V v = x.from + x.change * u;
        if (mixed)
            v = keepFixed > 0.0f ? fixed : v;
        storeSteps (out + s, v);
    }
    out[length - 1][0] = out[length - 1][1] = fixedA;
    out[length] = Lanes { fixedA, fixedA, fixedB, fixedB };
}

// Fills steps 0 to length of a pair whose two bands (a leads) have `length` samples, at least one of them
// gliding: step s takes band a at sample min (s, length - 1) and band b at max (s - 1, 0), each at the glide
// position `positions` holds for the step. Every lane works out exactly what the band's own per-sample
// constants hold (BandFilterSlice::spellOut); a band that does not glide keeps its fixed constants.
template <typename V, typename PairCoefs>
QUORVANE_INLINE_BODY void glidePairSteps (const BandFilterSlice& a, const BandFilterSlice& b, int length,
                                          const Lanes* positions, PairCoefs& c) noexcept
{
    constexpr int stepsPerVector = (int) (sizeof (V) / sizeof (Lanes));

    // A band that does not glide lends the other's designs to its lanes and takes its own constants after.
    const BandFilterSlice::Glide& ga = *(a.gliding ? a : b).glide;
    const BandFilterSlice::Glide& gb = *(b.gliding ? b : a).glide;
    const bool mixed = ! (a.gliding && b.gliding);
    V keepFixed;
    repeatLanes (keepFixed, a.gliding ? 0.0f : 1.0f, b.gliding ? 0.0f : 1.0f);

    for (int j = 0; j < a.sectionCount; ++j)
    {
        GlideInput<V> g, k, m0, m1, m2;
        g.setSection (ga, gb, j, &SvfSection::g);
        k.setSection (ga, gb, j, &SvfSection::k);
        m0.setSection (ga, gb, j, &SvfSection::m0);
        m1.setSection (ga, gb, j, &SvfSection::m1);
        m2.setSection (ga, gb, j, &SvfSection::m2);
        const SvfStepCoefs& fa = a.fixed[j];
        const SvfStepCoefs& fb = b.fixed[j];
        V fixedA1, fixedA2, fixedA3, fixedM0, fixedM1, fixedM2;
        repeatLanes (fixedA1, fa.a1, fb.a1);
        repeatLanes (fixedA2, fa.a2, fb.a2);
        repeatLanes (fixedA3, fa.a3, fb.a3);
        repeatLanes (fixedM0, fa.m0, fb.m0);
        repeatLanes (fixedM1, fa.m1, fb.m1);
        repeatLanes (fixedM2, fa.m2, fb.m2);

        auto& q = c.sections[j];
        for (int s = 0; s < length; s += stepsPerVector)
        {
            V u;
            loadSteps (u, positions + s);
            const V gs = g.from + g.change * u;
            const V ks = k.from + k.change * u;
            V a1 = 1.0f / (1.0f + gs * (gs + ks));
            V a2 = gs * a1;
            V a3 = gs * a2;
            V m0s = m0.from + m0.change * u, m1s = m1.from + m1.change * u, m2s = m2.from + m2.change * u;
            if (mixed)
            {
                const auto keep = keepFixed > 0.0f;
                a1 = keep ? fixedA1 : a1;
                a2 = keep ? fixedA2 : a2;
                a3 = keep ? fixedA3 : a3;
                m0s = keep ? fixedM0 : m0s;
                m1s = keep ? fixedM1 : m1s;
                m2s = keep ? fixedM2 : m2s;
            }
            storeSteps (q.a1 + s, a1);
            storeSteps (q.a2 + s, a2);
            storeSteps (q.a3 + s, a3);
            storeSteps (q.m0 + s, m0s);
            storeSteps (q.m1 + s, m1s);
            storeSteps (q.m2 + s, m2s);
        }

        // A band's last sample takes its new design exactly.
        setBandLanes (q, length - 1, 0, fa);
        setStep (q, length, fa, fb);
    }

    if (a.hasFirstOrder)
        glideValueSteps (c.firstOrderG, ga, gb, &BandFilterDesign::firstOrderG, a.fixedFirstOrderG, b.fixedFirstOrderG,
                         mixed, keepFixed, length, positions);
    glideValueSteps (c.outputGain, ga, gb, &BandFilterDesign::outputGain, a.fixedOutputGain, b.fixedOutputGain, mixed,
                     keepFixed, length, positions);
}

template <typename PairCoefs>
QUORVANE_WIDE void glidePairStepsWide (const BandFilterSlice& a, const BandFilterSlice& b, int length,
                                       const Lanes* positions, PairCoefs& c) noexcept
{
    glidePairSteps<WideLanes> (a, b, length, positions, c);
}

template <typename PairCoefs>
void glidePairStepsNarrow (const BandFilterSlice& a, const BandFilterSlice& b, int length, const Lanes* positions,
                           PairCoefs& c) noexcept
{
    glidePairSteps<Lanes> (a, b, length, positions, c);
}
} // namespace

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
    if (p.gliding)
    {
        if (useWideVectors())
            glidePairStepsWide (a.filter, b.filter, length, pairStepPositions, c);
        else
            glidePairStepsNarrow (a.filter, b.filter, length, pairStepPositions, c);
        return;
    }

    for (int j = 0; j < p.sectionCount; ++j)
        setStep (c.sections[j], 0, a.filter.fixed[j], b.filter.fixed[j]);
    c.firstOrderG[0] = spread (a.filter.fixedFirstOrderG, b.filter.fixedFirstOrderG);
    c.outputGain[0] = spread (a.filter.fixedOutputGain, b.filter.fixedOutputGain);
}

void BandFilterRun::endPair (const Pair& p) noexcept
{
    takeLanes (entries[p.first], p, 0);
    takeLanes (entries[p.first + 1], p, 2);
}

void BandFilterRun::stepPair (Pair& p, const PairCoefs& c, int s, int length, float& l, float& r) noexcept
{
    // One end of the pair's steps (the run does the ones between): only one band has a sample; the other
    // band's lanes keep their states.
    jassert (s == 0 || s == length);
    juce::ignoreUnused (length);
    const int idle = s == 0 ? 2 : 0;
    Pair held = p;
    const Lanes y = s == 0 ? filterPair (p, c, s, Lanes { l, r, 0.0f, 0.0f })
                           : filterPair (p, c, s, Lanes { 0.0f, 0.0f, l, r });
    for (int lane = idle; lane < idle + 2; ++lane)
    {
        for (int j = 0; j < 4; ++j)
        {
            p.ic1eq[j][lane] = held.ic1eq[j][lane];
            p.ic2eq[j][lane] = held.ic2eq[j][lane];
        }
        p.firstOrder[lane] = held.firstOrder[lane];
    }

    l = y[2 - idle];
    r = y[3 - idle];
}

void BandFilterRun::run (float* left, float* right, bool stereo, int length) noexcept
{
    flush();
    prepareGathered();
    const int k = count;
    count = 0;
    runEntries (k, left, right, stereo, length);
}

bool BandFilterRun::continuesHeld (const float* left, const float* right, bool stereo) const noexcept
{
    if (count != heldCount || stereo != heldStereo || left != heldLeft + heldLength || right != heldRight + heldLength)
        return false;

    for (int e = 0; e < count; ++e)
    {
        const Entry& a = entries[e];
        const Entry& b = heldEntries[e];
        if (a.sectionStates != b.sectionStates || a.firstOrderStates != b.firstOrderStates || a.place != b.place)
            return false;

        // The held samples are those of the last slice (or of slices equal to it), so a band the same as in
        // the last slice, in the same place of the run, holds what the held entry holds.
        if (a.sameAsLastSlice)
            continue;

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
        heldLength += length;
        count = 0;
        return;
    }

    flush();
    prepareGathered();
    const int k = count;
    count = 0;
    if (k == 0 || length <= 0)
        return;

    bool gliding = false;
    for (int e = 0; e < k; ++e)
        gliding = gliding || entries[e].filter.gliding;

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

    if (length != glideLength)
    {
        // Step s of a pair takes sample min (s, m - 1) of its first band and max (s - 1, 0) of its second.
        glideLength = length;
        const int m = std::min (length, BandFilterSlice::maxGlideLength);
        for (int s = 0; s <= maxPairSteps; ++s)
        {
            const float ua = (float) (std::min (s, m - 1) + 1) / (float) m;
            const float ub = (float) (std::clamp (s - 1, 0, m - 1) + 1) / (float) m;
            pairStepPositions[s] = spread (ua, ub);
        }
    }

    pairUp (k, length);
    for (int e = 0; e < k; ++e)
        if (pairOfEntry[e] == single)
            entries[e].filter.spellOut (length);

    if (stereo && gliding && length <= BandFilterSlice::maxGlideLength)
    {
        runGlidingStereo (k, left, right, length);
        for (int p = 0; p < pairCount; ++p)
            endPair (pairs[p]);
        for (int e = 0; e < k; ++e)
            end (entries[e]);
        return;
    }

    walkWavefront (k, length, [&] (int e, int pair, int s) noexcept {
        if (pair >= 0)
        {
            // The steps between the pair's ends run here, where the compiler keeps them inline.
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
                const int i = s == 0 ? 0 : s - 1;
                stepPair (pairs[pair], pairCoefs[pair], s, length, left[i], right[i]);
            }
        }
        else if (s < length)
        {
            stepEntry (entries[e], s, left[s], right[s], stereo);
        }
    });

    for (int p = 0; p < pairCount; ++p)
        endPair (pairs[p]);
    for (int e = 0; e < k; ++e)
        end (entries[e]);
}

void BandFilterRun::runGlidingStereo (int k, float* left, float* right, int length) noexcept
{
    // Lanes 0 and 1 of a pair's step s hold sample s, lanes 2 and 3 sample s - 1: the interleaved samples
    // from s - 1 on, halves swapped.
    float* x = glideSamples + 2;
    for (int i = 0; i < length; ++i)
    {
        x[2 * i] = left[i];
        x[2 * i + 1] = right[i];
    }

    walkWavefront (k, length, [&] (int e, int pair, int s) noexcept {
        if (pair >= 0)
        {
            if (s > 0 && s < length)
            {
                float* at = x + 2 * s - 2;
                Lanes v;
                std::memcpy (&v, at, sizeof (v));
                v = filterPair (pairs[pair], pairCoefs[pair], s, __builtin_shufflevector (v, v, 2, 3, 0, 1));
                v = __builtin_shufflevector (v, v, 2, 3, 0, 1);
                std::memcpy (at, &v, sizeof (v));
            }
            else
            {
                const int i = s == 0 ? 0 : s - 1;
                stepPair (pairs[pair], pairCoefs[pair], s, length, x[2 * i], x[2 * i + 1]);
            }
        }
        else if (s < length)
        {
            stepEntry (entries[e], s, x[2 * s], x[2 * s + 1], true);
        }
    });

    for (int i = 0; i < length; ++i)
    {
        left[i] = x[2 * i];
        right[i] = x[2 * i + 1];
    }
}

void BandFilterRun::stepEntry (Entry& entry, int i, float& l, float& r, bool stereo) noexcept
{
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
