#pragma once
// The run of a control slice's band filters (BandFilterRun) and the filter of one band in it
// (BandFilterSlice).

#include "engine/filter/BandFilterDesign.h"
#include "engine/core/VectorTypes.h"
#include "engine/core/WideVectors.h"

#include <algorithm>

// The band filter of one control slice. Its coefficients glide linearly from the previous design to the new
// one: sample i of m uses old + (new - old) x (i + 1) / m, so the last sample uses the new design exactly.
// Two equal designs glide nowhere, and then the slice runs on fixed coefficients whose per-sample constants
// are worked out once.
struct BandFilterSlice
{
    static constexpr int maxGlideLength = 16;

    // A gliding slice: the two designs it glides between, and its per-sample constants, which only a band
    // that runs on its own needs (spellOut writes them; bands that share a vector take theirs from the
    // designs directly).
    struct Glide
    {
        BandFilterDesign from, to;
        SvfStepCoefs sections[4][maxGlideLength];
        float firstOrderG[maxGlideLength], outputGain[maxGlideLength];
    };

    // Sets the slice up for `length` samples: gliding from `from` to `to` (kept in `store`) when
    // `interpolate` is set and the two differ, else fixed on `to`. A gliding slice holds at most
    // maxGlideLength samples; a fixed one any. A gliding slice needs spellOut before step or the *At
    // accessors read it. `toSteps`, when given, holds the per-sample constants of `to`'s sections.
    void prepare (const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate, int length,
                  Glide& store, const SvfStepCoefs* toSteps = nullptr) noexcept;

    // Writes a gliding slice's per-sample constants for its `length` samples.
    void spellOut (int length) noexcept;

    // Sample i of the slice through the cascade, the first-order section and the output gain. T is float or a
    // vector of floats (one chain per lane, all on the same coefficients).
    template <typename T>
    T step (int i, T x, T (&ic1eq)[4], T (&ic2eq)[4], T& firstOrderState) const noexcept
    {
        for (int j = 0; j < sectionCount; ++j)
            x = svfStepOf (gliding ? glide->sections[j][i] : fixed[j], x, ic1eq[j], ic2eq[j]);

        if (hasFirstOrder)
            x = firstOrderStepOf (gliding ? glide->firstOrderG[i] : fixedFirstOrderG, firstOrderHighPass, x,
                                  firstOrderState);

        return x * (gliding ? glide->outputGain[i] : fixedOutputGain);
    }

    // The constants of sample i (0 to the slice length - 1).
    const SvfStepCoefs& sectionAt (int j, int i) const noexcept { return gliding ? glide->sections[j][i] : fixed[j]; }
    float firstOrderGAt (int i) const noexcept { return gliding ? glide->firstOrderG[i] : fixedFirstOrderG; }
    float outputGainAt (int i) const noexcept { return gliding ? glide->outputGain[i] : fixedOutputGain; }

    bool gliding = false;
    int32_t sectionCount = 0;
    bool hasFirstOrder = false, firstOrderHighPass = false;
    SvfStepCoefs fixed[4];
    float fixedFirstOrderG = 0.0f, fixedOutputGain = 1.0f;
    Glide* glide = nullptr;   // the designs and per-sample constants while gliding
};

// The band filters of one control slice, gathered band by band and then run together in place on the
// slice's samples. The result is that of running the bands one after the other, each on the whole slice:
// band e takes sample i only after band e - 1 has made it. Run as a wavefront (step t runs sample t - e of
// every band e), the bands of one step are independent, so the processor overlaps them instead of waiting
// on one band's feedback loop at a time. Both channels of a band run in two lanes of one vector. Each
// band's stereo place decides what its lanes hear, as processByPlace does for one sample.
//
// Two stereo bands next to each other in the run whose filters have the same structure share one vector:
// lanes 0 and 1 hold band e at sample i, lanes 2 and 3 band e + 1 at sample i - 1, which is where the
// wavefront has them anyway. Each lane still does exactly the arithmetic of its band on its own.
class BandFilterRun
{
public:
    static constexpr int maxBands = 24;

    // Adds a band to the run, its filter gliding from `from` to `to` as BandFilterSlice::prepare describes.
    // The band's states are [channel][section][2] and [channel]; they are read when the run starts and
    // written back when it ends. With one channel a Side-placed band must not be added (it has nothing to
    // work on).
    //
    // `sameAsLastSlice` says that the band runs on fixed constants, on `to` exactly as in the previous slice,
    // where it was added too: it may then join held samples without comparing its constants, which are only
    // worked out should it not join them.
    void add (int place, float (*sectionStates)[4][2], float* firstOrderStates, const BandFilterDesign& from,
              const BandFilterDesign& to, bool interpolate, int length, const SvfStepCoefs* toSteps = nullptr,
              bool sameAsLastSlice = false) noexcept;

    // Runs the gathered bands over `length` samples in place (left and right name the same samples when
    // `stereo` is false) and empties the run. Held samples (see endSlice) run first.
    void run (float* left, float* right, bool stereo, int length) noexcept;

    // Ends a control slice on `length` samples at left and right: the gathered bands run on them, but not
    // necessarily at once. A slice whose bands all run on fixed constants is held back, and while the next
    // slices gather the same bands in the same order on the same constants, starting where the held
    // samples end, their samples join the held ones: one longer run gives every sample exactly what one run
    // per slice gives it. The held samples run as soon as anything else comes, or at flush.
    void endSlice (float* left, float* right, bool stereo, int length) noexcept;

    // Runs the held samples, if any. Call it before anything reads or writes the main signal or a held
    // band's filter states.
    void flush() noexcept;

    int size() const noexcept { return count; }

    BandFilterRun() = default;
    BandFilterRun (const BandFilterRun&) = delete;
    BandFilterRun& operator= (const BandFilterRun&) = delete;

    using Lanes = VectorTypes<4>::Floats;
    using Wide = VectorTypes<8>::Floats;   // the same, 8 floats (AVX)

private:
    static constexpr int maxPairSteps = BandFilterSlice::maxGlideLength + 1;

    // Two entries run as one: `first` and first + 1. Step s of the pair runs sample s of the first band and
    // sample s - 1 of the second, s from 0 to the slice length.
    struct Pair
    {
        int first = 0;
        bool gliding = false;       // the constants change from step to step
        int sectionCount = 0;
        bool hasFirstOrder = false, firstOrderHighPass = false;
        Lanes ic1eq[4], ic2eq[4], firstOrder;
    };

    // A pair's constants per step (only step 0 when it does not glide), each constant's steps side by side
    // so that steps can be worked out several at a time; one step more than the pair has, as padding.
    struct PairSection
    {
        Lanes a1[maxPairSteps + 1], a2[maxPairSteps + 1], a3[maxPairSteps + 1];
        Lanes m0[maxPairSteps + 1], m1[maxPairSteps + 1], m2[maxPairSteps + 1];
    };

    struct PairCoefs
    {
        PairSection sections[4];
        Lanes firstOrderG[maxPairSteps + 1], outputGain[maxPairSteps + 1];
    };

    struct Entry
    {
        BandFilterSlice filter;
        int place = 0;
        float (*sectionStates)[4][2] = nullptr;
        float* firstOrderStates = nullptr;
        int channel[2] {};          // the state channel of lane 0 and lane 1
        int lanes = 1;              // lanes written back: 1, or 2 for a stereo band
        Lanes ic1eq[4], ic2eq[4], firstOrder;

        // An entry added as the same as in the last slice: the design its filter is yet to be prepared
        // on (null once prepared) and that design's per-sample constants.
        bool sameAsLastSlice = false;
        const BandFilterDesign* pendingDesign = nullptr;
        const SvfStepCoefs* pendingSteps = nullptr;
    };

    // The wavefront of k entries over `length` samples: step t visits entry e at sample s = t - e, a single
    // entry while s < length, a pair's first entry (with its pair's index) from s = 0 to s = length, since its
    // second band runs a sample behind; second entries of pairs are left to their pair. visit (e, pair, s)
    // gets single (-1) for a single entry.
    template <typename Visit>
    void walkWavefront (int k, int length, Visit&& visit) const noexcept
    {
        for (int t = 0; t < length + k - 1; ++t)
        {
            // A pair's first band may have finished while its second one still runs.
            const int first = std::max (0, t - length), last = std::min (k - 1, t);
            for (int e = first; e <= last; ++e)
                if (pairOfEntry[e] != secondOfPair)
                    visit (e, pairOfEntry[e], t - e);
        }
    }

    // Runs the k entries at `entries` over the samples and empties them.
    void runEntries (int k, float* left, float* right, bool stereo, int length) noexcept;

    // True when the gathered slice may join the held samples (see endSlice).
    bool continuesHeld (const float* left, const float* right, bool stereo) const noexcept;

    // Prepares the filters of the gathered entries that were added as the same as in the last slice.
    void prepareGathered() noexcept;

    // One sample of one entry on its own, by its place: l and r are the sample's left and right values.
    void stepEntry (Entry& entry, int i, float& l, float& r, bool stereo) noexcept;

    // Runs the k entries in stereo when none glides (runEntries has begun them; their states go back to
    // the entries): groups of four or two stereo bands work on interleaved samples (BandFilterFixedRun.cpp).
    void runFixedStereo (int k, float* left, float* right, int length) noexcept;

    void begin (Entry& e, bool stereo) noexcept;
    void end (Entry& e) noexcept;
    bool pairsWithNext (int e, int k) const noexcept;   // entries e and e + 1 (of k) may share a vector
    void pairUp (int k, int length) noexcept;
    void beginPair (Pair& p, PairCoefs& c, int length) noexcept;
    void endPair (const Pair& p) noexcept;
    // Step s of a pair when it is 0 or length: only one band has a sample, l and r (sample 0 of the first
    // band, or sample length - 1 of the second).
    void stepPair (Pair& p, const PairCoefs& c, int s, int length, float& l, float& r) noexcept;

    // Runs the k entries in stereo when some glide (runEntries has begun them and paired them up), on
    // interleaved samples.
    void runGlidingStereo (int k, float* left, float* right, int length) noexcept;

    // The entries being gathered, and those of the held samples: two stores that swap roles.
    Entry entryStores[2][maxBands];
    Entry* entries = entryStores[0];
    Entry* heldEntries = entryStores[1];
    BandFilterSlice::Glide glides[maxBands];
    int count = 0;

    int heldCount = 0, heldLength = 0;
    float* heldLeft = nullptr;
    float* heldRight = nullptr;
    bool heldStereo = false;

    // Up to four stereo entries of one structure on fixed constants, for runFixedStereo: lanes 0 and 1 hold
    // the last band, lanes 2 and 3 the one before it, one sample ahead, and so on; the first band sits in
    // the top lanes. V is Lanes (two bands) or Wide (four).

    template <typename V>
    struct FixedGroup
    {
        V ic1eq[4], ic2eq[4], firstOrder;
        SvfStepLanes<V> sections[4];
        V firstOrderG, onePlusFirstOrderG, outputGain;
        int offset = 0;             // where the group's lanes lie at step 0, from the first interleaved sample
        int first = 0;              // the group's first entry
        int sectionCount = 0;
        bool hasFirstOrder = false, firstOrderHighPass = false;
    };

    // The fixed run's groups: quads (wide form only), pairs and single entries, in the order of the run.
    struct FixedUnit
    {
        int bands = 1;              // 4, 2 or 1
        int first = 0;              // the unit's first entry
        int group = 0;              // its index among the groups of its size
    };

    static constexpr int maxFixedLength = 1024;
    static constexpr int fixedPad = 8;  // floats on either side of the interleaved samples

    // The fixed run's steps, built once for 4-float vectors only and once with 8-float ones (AVX).
    template <bool wide> void runFixedSteps (int k, int length) noexcept;
    template <bool wide> void groupFixed (int k) noexcept;
    template <bool wide> void stepFixedEnds (int t, int length) noexcept;
    template <bool wide> void ungroupFixed() noexcept;
    void runFixedNarrow (int k, int length) noexcept;
    QUORVANE_WIDE void runFixedWide (int k, int length) noexcept;

    alignas (32) FixedGroup<Wide> fixedQuads[maxBands / 4];
    FixedGroup<Lanes> fixedPairs[maxBands / 2];
    int fixedSingles[maxBands] {};
    FixedUnit fixedUnits[maxBands];
    int fixedQuadCount = 0, fixedPairCount = 0, fixedSingleCount = 0, fixedUnitCount = 0;
    alignas (32) float interleaved[2 * maxFixedLength + 2 * fixedPad] {};

    enum : int { single = -1, secondOfPair = -2 };
    int pairOfEntry[maxBands] {};   // the pair an entry leads, or single, or secondOfPair
    Pair pairs[maxBands / 2];
    PairCoefs pairCoefs[maxBands / 2];
    int pairCount = 0;

    // The glide position of each pair step, as the pair's lanes take it (see beginPair), for the slice length
    // glideLength.
    Lanes pairStepPositions[maxPairSteps + 1];
    int glideLength = 0;

    // A gliding slice's samples, interleaved left, right, after two padding values.
    alignas (16) float glideSamples[2 * BandFilterSlice::maxGlideLength + 4] {};
};
