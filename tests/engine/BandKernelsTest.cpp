#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterRun.h"
#include "engine/core/Placement.h"
#include "engine/detect/DetectorLanes.h"
#include "engine/core/WideVectors.h"
#include "engine/core/DspMath.h"
#include "engine/core/WideVectors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// The block kernels of the band engine against the plain per-sample code they stand for: the detectors of
// many bands side by side against one band at a time, and the band filters of a slice run together against
// the bands one after the other, sample by sample through processByPlace with the design interpolated per
// sample. Both must agree bit for bit, over awkward lengths.

namespace
{
namespace T = BandFilterType;

constexpr int awkwardLengths[] = { 0, 1, 3, 17, 4097 };

// A test signal with a different mix per seed: noise, a tone and a step, loud and quiet.
float signal (int seed, int i)
{
    const unsigned h = (unsigned) i * 2654435761u ^ (unsigned) seed * 40503u;
    const float noise = (float) (h % 20001u) / 10000.0f - 1.0f;
    const float tone = (float) std::sin (0.01 * (seed + 1) * i);
    const float level = (i / 300) % 2 == 0 ? 0.9f : 0.01f;
    return level * (0.5f * noise + 0.5f * tone);
}

//==============================================================================
// One band's detector as the band control describes it: the filter, then three attack/release followers.
struct ScalarDetector
{
    SvfSection filter;
    float state[2];
    float envelopes[3];
    float attack[3], release[3];

    void step (float x)
    {
        const float e = std::abs (svfSectionStep (filter, x, state[0], state[1]));
        for (int f = 0; f < 3; ++f)
            envelopes[f] = e + (envelopes[f] - e) * (e > envelopes[f] ? attack[f] : release[f]);
    }
};

ScalarDetector makeDetector (int lane)
{
    const float freq = 40.0f * std::pow (2.0f, (float) lane * 0.4f);
    const int types[] = { T::bell, T::highShelf, T::lowCut, T::notch };
    ScalarDetector d;
    d.filter = regionSection (types[lane % 4], freq, 0.3f + 0.4f * (float) (lane % 5), 0.5f, 48000.0);
    d.state[0] = 0.01f * (float) lane;
    d.state[1] = -0.02f * (float) lane;
    for (int f = 0; f < 3; ++f)
    {
        d.envelopes[f] = 0.05f * (float) (lane % 3) + 0.1f * (float) f;
        d.attack[f] = (lane + f) % 4 == 0 ? 0.0f : std::exp (-1.0f / ((0.0005f + 0.002f * (float) f) * 48000.0f));
        d.release[f] = std::exp (-1.0f / ((0.02f + 0.05f * (float) (lane % 4)) * 48000.0f));
    }
    return d;
}
} // namespace

TEST (DetectorLanes, MatchBandByBandDetectorsBitForBit)
{
    // Lanes that hear one shared input or each their own, run 4 and (with AVX) 8 floats wide.
    for (const bool wide : { false, true })
    for (const bool shared : { true, false })
    for (int lanes : { 1, 5, 8, 9, 24 })
    {
        for (int length : awkwardLengths)
        {
            if (length > DetectorLanes::maxSamples)
                continue;

            allowWideVectors (wide);
            DetectorLanes vector;
            std::vector<ScalarDetector> scalar;
            std::vector<std::vector<float>> inputs ((size_t) lanes, std::vector<float> ((size_t) std::max (length, 1)));
            for (int l = 0; l < lanes; ++l)
            {
                scalar.push_back (makeDetector (l));
                const auto& d = scalar.back();
                auto& input = inputs[shared ? 0 : (size_t) l];
                ASSERT_EQ (vector.add (svfStepCoefs (d.filter), d.state, d.envelopes, d.attack, d.release, input.data()), l);
            }

            for (int l = 0; l < lanes; ++l)
                for (int i = 0; i < length; ++i)
                {
                    auto& input = inputs[shared ? 0 : (size_t) l];
                    if (! shared || l == 0)
                        input[(size_t) i] = signal (l, i);
                    scalar[(size_t) l].step (input[(size_t) i]);
                }

            vector.run (length, true);
            allowWideVectors (true);

            for (int l = 0; l < lanes; ++l)
            {
                const auto& d = scalar[(size_t) l];
                SCOPED_TRACE (testing::Message() << (wide ? "wide, " : "narrow, ") << (shared ? "shared input, " : "own inputs, ")
                              << lanes << " lanes, length " << length << ", lane " << l);
                EXPECT_TRUE (sameBits (vector.ic1eq[l], d.state[0]));
                EXPECT_TRUE (sameBits (vector.ic2eq[l], d.state[1]));
                for (int f = 0; f < 3; ++f)
                    EXPECT_TRUE (sameBits (vector.envelope[f][l], d.envelopes[f])) << "follower " << f;
            }
        }
    }
}

//==============================================================================
namespace
{
BandFilterDesign designOf (int type, int slope, float freq, float gain, float q)
{
    BandFilterDesign d;
    designBandFilter (d, type, slope, freq, gain, q, 48000.0);
    return d;
}

float lerp (float a, float b, float u)
{
    return a + (b - a) * u;
}

// The per-sample form: sample i of m runs with the design interpolated at u = (i + 1) / m, the last sample
// with `to` itself; with no interpolation every sample runs with `to`. Runs `count` samples from index i.
void referenceSlice (const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate, float* x,
                     int count, float (&states)[4][2], float& firstOrder, int i, int m)
{
    for (int n = 0; n < count; ++n, ++i)
    {
        BandFilterDesign d = to;
        if (interpolate && i < m - 1)
        {
            const float u = (float) (i + 1) / (float) m;
            for (int j = 0; j < to.sectionCount; ++j)
            {
                const SvfSection& a = from.sections[j];
                const SvfSection& b = to.sections[j];
                d.sections[j] = { lerp (a.g, b.g, u), lerp (a.k, b.k, u), lerp (a.m0, b.m0, u),
                                  lerp (a.m1, b.m1, u), lerp (a.m2, b.m2, u) };
            }
            d.firstOrderG = lerp (from.firstOrderG, to.firstOrderG, u);
            d.outputGain = lerp (from.outputGain, to.outputGain, u);
        }
        x[n] = processBandFilterSample (d, x[n], states, firstOrder);
    }
}

struct SliceCase
{
    const char* name;
    BandFilterDesign from, to;
    bool interpolate;
};

std::vector<SliceCase> sliceCases()
{
    return {
        { "bell moving", designOf (T::bell, 0, 900.0f, 6.0f, 2.0f), designOf (T::bell, 0, 1300.0f, -4.0f, 3.0f), true },
        { "bell still", designOf (T::bell, 0, 900.0f, 6.0f, 2.0f), designOf (T::bell, 0, 900.0f, 6.0f, 2.0f), true },
        { "bell fresh", BandFilterDesign {}, designOf (T::bell, 0, 900.0f, 6.0f, 2.0f), false },
        { "low cut 48 moving", designOf (T::lowCut, 5, 100.0f, 0.0f, 0.7f), designOf (T::lowCut, 5, 140.0f, 0.0f, 1.4f), true },
        { "high cut 18 moving", designOf (T::highCut, 2, 5000.0f, 0.0f, 0.7f), designOf (T::highCut, 2, 4000.0f, 0.0f, 2.0f), true },
        { "low cut 6 still", designOf (T::lowCut, 0, 80.0f, 0.0f, 0.7f), designOf (T::lowCut, 0, 80.0f, 0.0f, 0.7f), true },
        { "tilt moving", designOf (T::tilt, 0, 1000.0f, 6.0f, 0.7f), designOf (T::tilt, 0, 1000.0f, -3.0f, 0.7f), true },
        { "low shelf moving", designOf (T::lowShelf, 0, 200.0f, -9.0f, 0.7f), designOf (T::lowShelf, 0, 220.0f, -8.5f, 0.8f), true },
    };
}
} // namespace

namespace
{
void expectRunMatchesBandsOneAfterAnother()
{
    const auto cases = sliceCases();
    // Band e takes place pattern[e % size]: every place in turn, then runs of stereo bands (which the run
    // may put side by side in one vector) with single bands between them.
    const std::vector<int> placePatterns[] = {
        { BandPlace::stereo, BandPlace::mid, BandPlace::side, BandPlace::left, BandPlace::right },
        { BandPlace::stereo },
        { BandPlace::stereo, BandPlace::stereo, BandPlace::stereo, BandPlace::right, BandPlace::stereo, BandPlace::mid },
    };

    for (const auto& places : placePatterns)
    for (bool stereo : { true, false })
    {
        for (int length : awkwardLengths)
        {
            // A gliding slice is one control slice long at most; longer runs take the fixed cases only.
            std::vector<const SliceCase*> bands;
            for (int rep = 0; rep < 3; ++rep)
                for (const auto& c : cases)
                    if (length <= BandFilterSlice::maxGlideLength || ! c.interpolate || sameDesign (c.from, c.to))
                        bands.push_back (&c);
            if ((int) bands.size() > BandFilterRun::maxBands)
                bands.resize ((size_t) BandFilterRun::maxBands);

            std::vector<float> left ((size_t) length), right ((size_t) length);
            for (int i = 0; i < length; ++i)
            {
                left[(size_t) i] = signal (1, i);
                right[(size_t) i] = stereo ? signal (2, i) : left[(size_t) i];
            }
            auto refLeft = left, refRight = right;

            const int n = (int) bands.size();
            std::vector<std::array<std::array<std::array<float, 2>, 4>, 2>> fastStates ((size_t) n), refStates ((size_t) n);
            std::vector<std::array<float, 2>> fastFirst ((size_t) n), refFirst ((size_t) n);
            for (int e = 0; e < n; ++e)
                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int j = 0; j < 4; ++j)
                        fastStates[(size_t) e][(size_t) ch][(size_t) j] = { 0.01f * (float) (e + j), -0.02f * (float) ch };
                    fastFirst[(size_t) e][(size_t) ch] = 0.03f * (float) (ch + 1);
                }
            refStates = fastStates;
            refFirst = fastFirst;

            BandFilterRun run;
            for (int e = 0; e < n; ++e)
            {
                const SliceCase& c = *bands[(size_t) e];
                const int place = places[(size_t) e % places.size()];
                if (! stereo && place == BandPlace::side)
                    continue;

                // The reference: this band on every sample of the slice before the next band starts.
                float states[2][4][2], first[2];
                std::memcpy (states, refStates[(size_t) e].data(), sizeof (states));
                std::memcpy (first, refFirst[(size_t) e].data(), sizeof (first));
                float* l = refLeft.data();
                float* r = stereo ? refRight.data() : refLeft.data();
                for (int i = 0; i < length; ++i)
                {
                    processByPlace (place, stereo, l[i], r[i], [&] (int ch, float x) {
                        float one = x;
                        referenceSlice (c.from, c.to, c.interpolate, &one, 1, states[ch], first[ch], i, length);
                        return one;
                    });
                }
                std::memcpy (refStates[(size_t) e].data(), states, sizeof (states));
                std::memcpy (refFirst[(size_t) e].data(), first, sizeof (first));

                run.add (place, reinterpret_cast<float (*)[4][2]> (fastStates[(size_t) e].data()),
                         fastFirst[(size_t) e].data(), c.from, c.to, c.interpolate, length);
            }

            run.run (left.data(), stereo ? right.data() : left.data(), stereo, length);
            EXPECT_EQ (run.size(), 0);

            SCOPED_TRACE (testing::Message() << (stereo ? "stereo" : "mono") << ", length " << length
                                             << ", " << places.size() << "-place pattern");
            for (int i = 0; i < length; ++i)
            {
                ASSERT_TRUE (sameBits (left[(size_t) i], refLeft[(size_t) i])) << "left sample " << i;
                ASSERT_TRUE (sameBits (right[(size_t) i], refRight[(size_t) i])) << "right sample " << i;
            }
            for (int e = 0; e < n; ++e)
                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int j = 0; j < 4; ++j)
                        for (int k = 0; k < 2; ++k)
                            EXPECT_TRUE (sameBits (fastStates[(size_t) e][(size_t) ch][(size_t) j][(size_t) k],
                                                   refStates[(size_t) e][(size_t) ch][(size_t) j][(size_t) k]))
                                << "band " << e << " channel " << ch << " section " << j;
                    EXPECT_TRUE (sameBits (fastFirst[(size_t) e][(size_t) ch], refFirst[(size_t) e][(size_t) ch]))
                        << "band " << e << " channel " << ch;
                }
        }
    }
}

} // namespace

TEST (BandFilterRun, MatchesBandsRunOneAfterAnotherPerSampleBitForBit)
{
    expectRunMatchesBandsOneAfterAnother();
}

// The narrow (4-float) loops, which processors without AVX run, against the same reference.
TEST (BandFilterRun, NarrowLoopsMatchBandsRunOneAfterAnotherBitForBit)
{
    allowWideVectors (false);
    expectRunMatchesBandsOneAfterAnother();
    allowWideVectors (true);
}

TEST (BandFilterRun, HeldSlicesGiveWhatEverySliceRunOnItsOwnGives)
{
    // Slices on fixed constants are held back and joined while the next slices repeat them; a slice on
    // other constants, a gliding slice, a slice run at once and the end must each run what is held first.
    struct Slice
    {
        int length;
        bool changed;      // band 1 takes its second design (fixed)
        bool glide;        // band 2 glides
        bool atOnce;       // run at once instead of ending the slice
    };
    const Slice slices[] = { { 16, false, false, false }, { 16, false, false, false }, { 5, false, false, false },
                             { 16, true, false, false },  { 1, true, false, false },   { 16, true, true, false },
                             { 16, true, false, false },  { 9, true, false, true },    { 16, true, false, false },
                             { 3, false, false, false } };
    const int places[] = { BandPlace::stereo, BandPlace::stereo, BandPlace::stereo, BandPlace::mid, BandPlace::stereo };
    const BandFilterDesign first = designOf (T::bell, 0, 700.0f, 5.0f, 1.5f);
    const BandFilterDesign second = designOf (T::bell, 0, 1100.0f, -3.0f, 0.8f);
    const BandFilterDesign cut = designOf (T::lowCut, 3, 90.0f, 0.0f, 0.7f);

    int total = 0;
    for (const auto& s : slices)
        total += s.length;

    std::vector<float> left ((size_t) total), right ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        left[(size_t) i] = signal (3, i);
        right[(size_t) i] = signal (4, i);
    }
    auto refLeft = left, refRight = right;

    constexpr int numBands = (int) std::size (places);
    float states[numBands][2][4][2] {}, refStates[numBands][2][4][2] {};
    float firsts[numBands][2] {}, refFirsts[numBands][2] {};

    BandFilterRun held, reference;
    int pos = 0;
    for (const auto& s : slices)
    {
        for (auto* run : { &held, &reference })
        {
            auto& st = run == &held ? states : refStates;
            auto& fo = run == &held ? firsts : refFirsts;
            for (int b = 0; b < numBands; ++b)
            {
                const BandFilterDesign& to = b == 1 && s.changed ? second : (b == 4 ? cut : first);
                const BandFilterDesign& from = b == 2 && s.glide ? second : to;
                run->add (places[b], st[b], fo[b], from, to, true, s.length);
            }
        }

        reference.run (refLeft.data() + pos, refRight.data() + pos, true, s.length);
        if (s.atOnce)
            held.run (left.data() + pos, right.data() + pos, true, s.length);
        else
            held.endSlice (left.data() + pos, right.data() + pos, true, s.length);
        pos += s.length;
    }
    held.flush();

    for (int i = 0; i < total; ++i)
    {
        ASSERT_TRUE (sameBits (left[(size_t) i], refLeft[(size_t) i])) << "left sample " << i;
        ASSERT_TRUE (sameBits (right[(size_t) i], refRight[(size_t) i])) << "right sample " << i;
    }
    EXPECT_EQ (std::memcmp (states, refStates, sizeof (states)), 0);
    EXPECT_EQ (std::memcmp (firsts, refFirsts, sizeof (firsts)), 0);
}
