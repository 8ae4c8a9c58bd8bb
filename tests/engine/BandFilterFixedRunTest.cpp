#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterRun.h"
#include "engine/core/DspMath.h"
#include "engine/core/Placement.h"
#include "engine/core/WideVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

// The stereo run of band filters on fixed constants puts runs of stereo bands of one structure side by side
// in one vector, four (8-float vectors, where the processor has AVX) or two at a time, each band a sample
// behind the one before it. Whatever the run makes of a row of bands, every sample and every state must
// come out as running the bands one after the other, each over the whole slice, with the wide and the
// narrow vectors alike.

namespace
{
namespace T = BandFilterType;

BandFilterDesign fixedDesign (int type, int slope, float freq, float gain, float q)
{
    BandFilterDesign d;
    designBandFilter (d, type, slope, freq, gain, q, 48000.0);
    return d;
}

// Designs of several structures (sections, first-order section, high- or low-pass), two of each so that
// neighbours of one structure differ in their constants.
const std::vector<BandFilterDesign>& designs()
{
    static const std::vector<BandFilterDesign> all = {
        fixedDesign (T::bell, 0, 120.0f, 4.0f, 1.5f),     fixedDesign (T::bell, 0, 2500.0f, -6.0f, 0.7f),
        fixedDesign (T::lowCut, 5, 60.0f, 0.0f, 0.7f),    fixedDesign (T::lowCut, 5, 90.0f, 0.0f, 1.3f),
        fixedDesign (T::highCut, 2, 9000.0f, 0.0f, 0.7f), fixedDesign (T::highCut, 2, 6000.0f, 0.0f, 2.0f),
        fixedDesign (T::lowCut, 0, 80.0f, 0.0f, 0.7f),    fixedDesign (T::lowCut, 0, 150.0f, 0.0f, 0.7f),
        fixedDesign (T::highCut, 0, 7000.0f, 0.0f, 0.7f), fixedDesign (T::lowShelf, 0, 300.0f, -5.0f, 0.9f),
    };
    return all;
}

struct Band
{
    int design, place;
};

// Rows of bands from a fixed seed: runs of one structure, mostly stereo, with single bands of other places
// between them, 1 to 24 bands long.
std::vector<std::vector<Band>> bandRows()
{
    std::vector<std::vector<Band>> rows;
    unsigned h = 12345u;
    const auto next = [&h] (unsigned n) {
        h = h * 1664525u + 1013904223u;
        return (int) ((h >> 8) % n);
    };

    for (int count = 1; count <= BandFilterRun::maxBands; ++count)
        for (int variant = 0; variant < 3; ++variant)
        {
            std::vector<Band> row;
            while ((int) row.size() < count)
            {
                const int structure = variant == 0 ? 0 : next (5);
                const int runLength = variant == 0 ? count : 1 + next (7);
                for (int i = 0; i < runLength && (int) row.size() < count; ++i)
                {
                    const int place = variant == 0 || next (5) != 0 ? BandPlace::stereo : next (5);
                    row.push_back ({ 2 * structure + next (2), place });
                }
            }
            rows.push_back (row);
        }
    return rows;
}

float testSignal (int seed, int i)
{
    const unsigned h = (unsigned) i * 2654435761u ^ (unsigned) seed * 40503u;
    const float noise = (float) (h % 20001u) / 10000.0f - 1.0f;
    return 0.5f * noise + 0.4f * (float) std::sin (0.013 * (seed + 1) * i);
}

struct Signal
{
    std::vector<float> left, right;
    std::vector<std::array<float, 2 * 4 * 2>> sections;   // [channel][section][2] per band
    std::vector<std::array<float, 2>> firstOrder;

    Signal (int bands, int length) : left ((size_t) length), right ((size_t) length), sections ((size_t) bands),
                                     firstOrder ((size_t) bands)
    {
        for (int i = 0; i < length; ++i)
        {
            left[(size_t) i] = testSignal (1, i);
            right[(size_t) i] = testSignal (2, i);
        }
        for (int b = 0; b < bands; ++b)
        {
            for (int v = 0; v < 16; ++v)
                sections[(size_t) b][(size_t) v] = 0.01f * (float) ((b * 7 + v * 3) % 11) - 0.05f;
            firstOrder[(size_t) b] = { 0.02f * (float) (b % 5), -0.03f * (float) (b % 3) };
        }
    }

    float (*statesOf (int b))[4][2] { return reinterpret_cast<float (*)[4][2]> (sections[(size_t) b].data()); }

    void expectSame (const Signal& other, const char* what) const
    {
        SCOPED_TRACE (what);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (sameBits (left[i], other.left[i])) << "left sample " << i;
            ASSERT_TRUE (sameBits (right[i], other.right[i])) << "right sample " << i;
        }
        for (size_t b = 0; b < sections.size(); ++b)
        {
            for (size_t v = 0; v < 16; ++v)
                ASSERT_TRUE (sameBits (sections[b][v], other.sections[b][v])) << "band " << b << " state " << v;
            for (size_t c = 0; c < 2; ++c)
                ASSERT_TRUE (sameBits (firstOrder[b][c], other.firstOrder[b][c])) << "band " << b;
        }
    }
};

// The bands one after the other, each over all samples, one sample at a time.
void runBandByBand (const std::vector<Band>& row, Signal& s)
{
    for (size_t b = 0; b < row.size(); ++b)
    {
        BandFilterSlice slice;
        BandFilterSlice::Glide unused;
        const BandFilterDesign& d = designs()[(size_t) row[b].design];
        slice.prepare (d, d, false, (int) s.left.size(), unused);
        float (*states)[4][2] = s.statesOf ((int) b);
        float* first = s.firstOrder[b].data();
        float ic1eq[2][4], ic2eq[2][4];
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < 4; ++j)
            {
                ic1eq[ch][j] = states[ch][j][0];
                ic2eq[ch][j] = states[ch][j][1];
            }

        for (size_t i = 0; i < s.left.size(); ++i)
            processByPlace (row[b].place, true, s.left[i], s.right[i], [&] (int ch, float x) {
                return slice.step (0, x, ic1eq[ch], ic2eq[ch], first[ch]);
            });

        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < slice.sectionCount; ++j)
            {
                states[ch][j][0] = ic1eq[ch][j];
                states[ch][j][1] = ic2eq[ch][j];
            }
    }
}

// The same through a BandFilterRun: slices of `sliceLength` ended one after another, so that the run holds
// them and runs them as one.
void runTogether (BandFilterRun& run, const std::vector<Band>& row, Signal& s, int sliceLength)
{
    const int length = (int) s.left.size();
    for (int start = 0; start < length; start += sliceLength)
    {
        const int n = std::min (sliceLength, length - start);
        for (size_t b = 0; b < row.size(); ++b)
        {
            const BandFilterDesign& d = designs()[(size_t) row[b].design];
            run.add (row[b].place, s.statesOf ((int) b), s.firstOrder[b].data(), d, d, true, n);
        }
        run.endSlice (s.left.data() + start, s.right.data() + start, true, n);
    }
    run.flush();
}
} // namespace

TEST (BandFilterFixedRun, AnyRowOfBandsMatchesTheBandsOneAfterAnotherWideAndNarrow)
{
    // Slices of 1 to 16 samples; the longer signals hold many slices as one run, up to the longest run.
    const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 11, 16, 23, 24, 25, 64, 530, 1024 };
    const bool canGoWide = [] {
        allowWideVectors (true);
        return useWideVectors();
    }();

    auto run = std::make_unique<BandFilterRun>();
    for (const auto& row : bandRows())
        for (int length : lengths)
        {
            const int sliceLength = std::min (length, 1 + (length * 7 + (int) row.size()) % 16);
            SCOPED_TRACE (testing::Message() << row.size() << " bands, " << length << " samples in slices of "
                                             << sliceLength);
            Signal reference ((int) row.size(), length);
            runBandByBand (row, reference);

            for (bool wide : { false, true })
            {
                if (wide && ! canGoWide)
                    continue;
                allowWideVectors (wide);
                Signal together ((int) row.size(), length);
                runTogether (*run, row, together, sliceLength);
                together.expectSame (reference, wide ? "wide" : "narrow");
            }
            allowWideVectors (true);
            if (testing::Test::HasFatalFailure())
                return;
        }
}
