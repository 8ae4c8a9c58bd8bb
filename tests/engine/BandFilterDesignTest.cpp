/*
 * Checks the band filter design code both by its numbers and by sound. Small argument records go
 * through one helper into designBandFilter; the resulting design is then read back through
 * filterResponseDb, run sample by sample through processBandFilterSample, or compared coefficient
 * by coefficient. The response formula is first tied to measured audio, so the later tests can
 * rely on it for defining points and corners without running signals. The rest pins down the
 * Butterworth structure of the cuts, the clamping of arguments, the identity design for unknown
 * types, and the five-section cascade with its skipped sections and separate channel states.
 */
#include "engine/filter/BandFilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925;
// 1 / sqrt(2) as a float. The cuts scale their last section by q / butterworthQ, so passing
// exactly this q leaves the plain Butterworth response.
constexpr float butterworthQ = 0.70710677f;

namespace T = BandFilterType;

// One call of designBandFilter without its sample rate, so that a table row can be designed at
// several rates.
struct DesignArgs
{
    const char* name;
    // A plain int, so that a test can also pass values that name no type.
    int type;
    // An index, not decibels: 0 to 5 stand for cuts of 6, 12, 18, 24, 36 and 48 dB per octave, and
    // values outside are clamped to that range.
    int slope;
    float freqHz;
    // Ignored by the cuts, the notch and the band pass. A tilt splits it around its pivot: +6
    // gives -3 dB in the lows and +3 dB in the highs.
    float gainDb;
    // Clamped to 0.025 to 40. In a cut it reaches only the last second-order section, so a 6 dB
    // cut, which has none, does not depend on it.
    float q;
};

// Designs into an object that already holds wrong values. For an unknown type this matters most:
// the count must go back to 0 and the output gain to 1 for the result to equal a default design.
BandFilterDesign design (const DesignArgs& a, double sampleRate)
{
    BandFilterDesign d;
    d.sectionCount = 3; // scribble, so the tests see designBandFilter overwrite everything
    d.outputGain = 7.0f;
    designBandFilter (d, a.type, a.slope, a.freqHz, a.gainDb, a.q, sampleRate);
    return d;
}

// Gain in dB of a design at an integer frequency, measured as audio: a unit sine runs
// through processBandFilterSample for half a second to settle, then a one-second
// single-bin DFT (a whole number of cycles at an integer sample rate) gives the amplitude.
double measuredGainDb (const BandFilterDesign& d, int freqHz, int sampleRate)
{
    float sectionState[4][2] = {};
    float firstOrderState = 0.0f;
    const int settle = sampleRate / 2;
    const int window = sampleRate;
    double re = 0.0, im = 0.0;

    for (int n = 0; n < settle + window; ++n)
    {
        // The phase is wrapped to one turn before it reaches sin and cos, so its precision does
        // not fall as n grows to 1.5 sample rates.
        const double phase = twoPi * std::fmod ((double) freqHz * n, (double) sampleRate) / sampleRate;
        const float y = processBandFilterSample (d, (float) std::sin (phase), sectionState, firstOrderState);

        // Output before this point still holds the transient of a filter started from zero states,
        // and would leak into the sums.
        if (n >= settle)
        {
            re += y * std::cos (phase);
            im += y * std::sin (phase);
        }
    }

    // For an output of amplitude A, re and im are the two quadrature parts of A * window / 2, so
    // hypot gives the amplitude whatever the phase shift. With a gain of 1 at 48 kHz the sums give
    // 24000, and 2 * 24000 / 48000 = 1, which is 0 dB.
    return 20.0 * std::log10 (2.0 * std::hypot (re, im) / window);
}

// Every section compared, live or not.
bool sameDesignAllSections (const BandFilterDesign& a, const BandFilterDesign& b)
{
    // Exact comparison on purpose: equivalent arguments must lead to the same arithmetic, not
    // merely to close values. A NaN in a compared float also counts as a difference, since NaN is
    // unequal to itself.
    if (a.sectionCount != b.sectionCount || a.hasFirstOrder != b.hasFirstOrder
        || a.firstOrderHighPass != b.firstOrderHighPass || a.firstOrderG != b.firstOrderG
        || a.outputGain != b.outputGain)
        return false;

    // Goes past sectionCount, so coefficients left in an unused section show up as well.
    for (int i = 0; i < 4; ++i)
    {
        const SvfSection& x = a.sections[i];
        const SvfSection& y = b.sections[i];
        if (x.g != y.g || x.k != y.k || x.m0 != y.m0 || x.m1 != y.m1 || x.m2 != y.m2)
            return false;
    }
    return true;
}
} // namespace

//==============================================================================
// Every type and slope, run as audio, matches filterResponseDb.

TEST (BandFilterDesign, MeasuredSineResponseMatchesResponseFormula)
{
    const DesignArgs cases[] = {
        { "bell boost", T::bell, 0, 1000.0f, 6.0f, 1.0f },
        { "bell narrow cut", T::bell, 0, 1000.0f, -12.0f, 4.0f },
        { "bell wide low", T::bell, 0, 150.0f, 9.0f, 0.5f },
        { "bell near nyquist", T::bell, 0, 15000.0f, 8.0f, 2.0f },
        { "low shelf boost", T::lowShelf, 0, 300.0f, 8.0f, 0.7071f },
        { "low shelf cut resonant", T::lowShelf, 0, 300.0f, -10.0f, 1.5f },
        { "high shelf boost", T::highShelf, 0, 3000.0f, 6.0f, 0.7071f },
        { "high shelf cut resonant", T::highShelf, 0, 3000.0f, -9.0f, 2.0f },
        { "tilt up", T::tilt, 0, 1000.0f, 6.0f, 0.7071f },
        { "tilt down", T::tilt, 0, 1000.0f, -8.0f, 1.0f },
        { "notch", T::notch, 0, 1000.0f, 0.0f, 2.0f },
        { "band pass", T::bandPass, 0, 1000.0f, 0.0f, 3.0f },
        { "low cut 6", T::lowCut, 0, 1000.0f, 0.0f, butterworthQ },
        { "low cut 12", T::lowCut, 1, 1000.0f, 0.0f, butterworthQ },
        { "low cut 18", T::lowCut, 2, 1000.0f, 0.0f, butterworthQ },
        { "low cut 24", T::lowCut, 3, 1000.0f, 0.0f, butterworthQ },
        { "low cut 36", T::lowCut, 4, 1000.0f, 0.0f, butterworthQ },
        { "low cut 48", T::lowCut, 5, 1000.0f, 0.0f, butterworthQ },
        { "low cut 24 resonant", T::lowCut, 3, 400.0f, 0.0f, 3.0f },
        { "high cut 6", T::highCut, 0, 1000.0f, 0.0f, butterworthQ },
        { "high cut 12", T::highCut, 1, 1000.0f, 0.0f, butterworthQ },
        { "high cut 18", T::highCut, 2, 1000.0f, 0.0f, butterworthQ },
        { "high cut 24", T::highCut, 3, 1000.0f, 0.0f, butterworthQ },
        { "high cut 36", T::highCut, 4, 1000.0f, 0.0f, butterworthQ },
        { "high cut 48", T::highCut, 5, 1000.0f, 0.0f, butterworthQ },
        { "high cut 18 resonant", T::highCut, 2, 2500.0f, 0.0f, 3.0f },
        { "high cut 24 near nyquist", T::highCut, 3, 18000.0f, 0.0f, butterworthQ },
    };
    // Whole numbers, as measuredGainDb needs for full cycles in its window, and all below 22050
    // Hz, the Nyquist frequency of the lower rate.
    const int probes[] = { 40, 125, 400, 1000, 2500, 6000, 15000, 21000 };
    const int sampleRates[] = { 48000, 44100 };

    for (int sampleRate : sampleRates)
        for (const auto& c : cases)
        {
            const BandFilterDesign d = design (c, sampleRate);

            for (int f : probes)
            {
                const double expected = filterResponseDb (d, (float) f, sampleRate);
                if (expected < -90.0)
                    continue; // below what a float signal path resolves

                // Rounding noise of the float path is a larger share of a quiet output, so
                // responses from -40 dB down to -90 dB get a wider margin.
                const double tolerance = expected > -40.0 ? 0.02 : 0.3;
                EXPECT_NEAR (measuredGainDb (d, f, sampleRate), expected, tolerance)
                    << c.name << " at " << f << " Hz, sample rate " << sampleRate;
            }
        }
}

//==============================================================================
// Response values at the points that define each type.

TEST (BandFilterDesign, ResponseAtDefiningPoints)
{
    struct Probe
    {
        DesignArgs args;
        float freqHz;
        float expectedDb;
        float tolerance;
    };

    // The expected values follow from the shapes. A shelf reaches half its decibels at its corner
    // (8 gives 4), and a 12 dB cut has a corner gain equal to its q (q 2 gives 20 * log10 (2) =
    // 6.0206). The last row would compute to roughly -600 dB, so an exact -180 with no tolerance
    // shows that the response has a floor.
    const Probe probes[] = {
        { { "bell +6 centre", T::bell, 0, 1000.0f, 6.0f, 1.0f }, 1000.0f, 6.0f, 1.0e-4f },
        { { "bell +6 far below", T::bell, 0, 1000.0f, 6.0f, 1.0f }, 20.0f, 0.0f, 0.01f },
        { { "bell +6 far above", T::bell, 0, 1000.0f, 6.0f, 1.0f }, 20000.0f, 0.0f, 0.01f },
        { { "bell -6 centre", T::bell, 0, 1000.0f, -6.0f, 1.0f }, 1000.0f, -6.0f, 1.0e-4f },
        { { "low shelf +8 lows", T::lowShelf, 0, 1000.0f, 8.0f, 0.7071f }, 10.0f, 8.0f, 0.01f },
        { { "low shelf +8 mid", T::lowShelf, 0, 1000.0f, 8.0f, 0.7071f }, 1000.0f, 4.0f, 0.01f },
        { { "high shelf -8 highs", T::highShelf, 0, 1000.0f, -8.0f, 0.7071f }, 20000.0f, -8.0f, 0.01f },
        { { "high shelf -8 mid", T::highShelf, 0, 1000.0f, -8.0f, 0.7071f }, 1000.0f, -4.0f, 0.01f },
        { { "tilt +6 lows", T::tilt, 0, 1000.0f, 6.0f, 0.7071f }, 20.0f, -3.0f, 0.01f },
        { { "tilt +6 pivot", T::tilt, 0, 1000.0f, 6.0f, 0.7071f }, 1000.0f, 0.0f, 1.0e-4f },
        { { "tilt +6 highs", T::tilt, 0, 1000.0f, 6.0f, 0.7071f }, 20000.0f, 3.0f, 0.01f },
        { { "tilt -6 lows", T::tilt, 0, 1000.0f, -6.0f, 0.7071f }, 20.0f, 3.0f, 0.01f },
        { { "tilt -6 highs", T::tilt, 0, 1000.0f, -6.0f, 0.7071f }, 20000.0f, -3.0f, 0.01f },
        { { "band pass centre", T::bandPass, 0, 1000.0f, 0.0f, 5.0f }, 1000.0f, 0.0f, 1.0e-4f },
        { { "low cut 6 corner", T::lowCut, 0, 1000.0f, 0.0f, 0.7071f }, 1000.0f, -3.0103f, 1.0e-3f },
        { { "low cut 12 corner", T::lowCut, 1, 1000.0f, 0.0f, 0.7071f }, 1000.0f, -3.0103f, 1.0e-3f },
        { { "high cut 12 corner q 2", T::highCut, 1, 1000.0f, 0.0f, 2.0f }, 1000.0f, 6.0206f, 1.0e-3f },
        { { "low cut 48 floor", T::lowCut, 5, 20000.0f, 0.0f, 0.7071f }, 10.0f, -180.0f, 0.0f },
    };

    for (const auto& p : probes)
        EXPECT_NEAR (filterResponseDb (design (p.args, 48000.0), p.freqHz, 48000.0), p.expectedDb, p.tolerance)
            << p.args.name;
}

// Butterworth cuts of any order pass half the power at the corner: 10 * log10 (0.5) = -3.0103. For
// 24 dB the section gains there are their Qs, 0.5412 * 1.30656 = 0.7071. The 12 kHz corner, a
// quarter of the sample rate, also shows that the tangent in g puts the corner exactly where it
// was asked for.
TEST (BandFilterDesign, EveryButterworthCutIsThreeDecibelsDownAtItsCorner)
{
    for (int type : { (int) T::lowCut, (int) T::highCut })
        for (int slope = 0; slope < 6; ++slope)
            for (float corner : { 60.0f, 1000.0f, 12000.0f })
            {
                const DesignArgs a { "cut", type, slope, corner, 0.0f, butterworthQ };
                EXPECT_NEAR (filterResponseDb (design (a, 48000.0), corner, 48000.0), -3.0103f, 1.0e-3f)
                    << "type " << type << " slope " << slope << " corner " << corner;
            }
}

//==============================================================================
// Structure of the cut designs: section count, Butterworth Qs, first-order section.

TEST (BandFilterDesign, CutSectionsFollowButterworthTable)
{
    struct Row
    {
        int slope;
        std::vector<float> qs; // plain Butterworth Q per section
        bool firstOrder;
    };

    // The Qs are 1 / (2 cos (angle)) of the Butterworth pole pairs: for slope 3 the angles are
    // 22.5 and 67.5 degrees. Odd orders (slopes 0 and 2) add the first-order section. The order
    // within a row counts: the largest Q stands last, and that is the section which takes the
    // user's q.
    const Row rows[] = {
        { 0, {}, true },
        { 1, { 0.70711f }, false },
        { 2, { 1.0f }, true },
        { 3, { 0.54120f, 1.30656f }, false },
        { 4, { 0.51764f, 0.70711f, 1.93185f }, false },
        { 5, { 0.50980f, 0.60134f, 0.89998f, 2.56292f }, false },
    };

    const double sampleRate = 48000.0;
    const float g = (float) std::tan (3.14159265358979323846 * 1000.0 / sampleRate);

    for (int type : { (int) T::lowCut, (int) T::highCut })
        for (float q : { butterworthQ, 1.5f, 0.3f })
            for (const auto& row : rows)
            {
                SCOPED_TRACE ("type " + std::to_string (type) + " slope " + std::to_string (row.slope)
                              + " q " + std::to_string (q));
                // The 12 dB gain must have no effect on a cut; the check that outputGain is 1
                // below depends on that.
                const BandFilterDesign d = design ({ "cut", type, row.slope, 1000.0f, 12.0f, q }, sampleRate);
                const int count = (int) row.qs.size();

                // Fatal, because with another count the section checks below would compare the
                // wrong sections.
                ASSERT_EQ (d.sectionCount, count);
                EXPECT_EQ (d.hasFirstOrder, row.firstOrder);
                EXPECT_EQ (d.firstOrderHighPass, row.firstOrder && type == T::lowCut);
                EXPECT_FLOAT_EQ (d.firstOrderG, row.firstOrder ? g : 0.0f);
                EXPECT_EQ (d.outputGain, 1.0f);

                for (int i = 0; i < count; ++i)
                {
                    const SvfSection& s = d.sections[i];
                    // With q 1.5 and slope 3, the first section stays at 0.5412 while the last
                    // becomes 1.30656 * 1.5 / 0.70710677 = 2.7716.
                    const float expectedQ = row.qs[(size_t) i] * (i == count - 1 ? q / butterworthQ : 1.0f);
                    // k is the damping, 1 / Q. The margin is relative because the table is rounded
                    // to five decimals.
                    EXPECT_NEAR (1.0f / s.k, expectedQ, 2.0e-5f * expectedQ) << "section " << i;
                    EXPECT_FLOAT_EQ (s.g, g);

                    // The mix of input (m0), band-pass (m1) and low-pass (m2) outputs picks the
                    // response: input minus k times band-pass minus low-pass leaves the high-pass,
                    // while the low-pass output alone makes the high cut.
                    if (type == T::lowCut)
                    {
                        EXPECT_EQ (s.m0, 1.0f);
                        EXPECT_EQ (s.m1, -s.k);
                        EXPECT_EQ (s.m2, -1.0f);
                    }
                    else
                    {
                        EXPECT_EQ (s.m0, 0.0f);
                        EXPECT_EQ (s.m1, 0.0f);
                        EXPECT_EQ (s.m2, 1.0f);
                    }
                }
            }
}

// 1 / 0.7071 = 1.414227, whereas sqrt(2) is 1.414214. The tolerance is tight enough to tell them
// apart, so a q of 0.7071 has to be used as given and not rounded to the Butterworth value.
TEST (BandFilterDesign, TwelveDecibelCutWithPlainQHasButterworthDamping)
{
    const BandFilterDesign d = design ({ "low cut 12", T::lowCut, 1, 1000.0f, 0.0f, 0.7071f }, 48000.0);
    ASSERT_EQ (d.sectionCount, 1);
    EXPECT_NEAR (d.sections[0].k, 1.4142271f, 1.0e-6f);
}

//==============================================================================
// Clamps and ignored arguments: the designs must come out identical.

TEST (BandFilterDesign, ClampedAndIgnoredArgumentsGiveTheSameDesign)
{
    struct Pair
    {
        const char* what;
        DesignArgs given, equivalent;
    };

    const Pair pairs[] = {
        { "2 Hz designs at 5 Hz", { "", T::bell, 0, 2.0f, 6.0f, 1.0f }, { "", T::bell, 0, 5.0f, 6.0f, 1.0f } },
        { "negative frequency designs at 5 Hz", { "", T::highCut, 3, -100.0f, 0.0f, 1.0f }, { "", T::highCut, 3, 5.0f, 0.0f, 1.0f } },
        { "q 0 is 0.025", { "", T::bell, 0, 1000.0f, 6.0f, 0.0f }, { "", T::bell, 0, 1000.0f, 6.0f, 0.025f } },
        { "q 100 is 40", { "", T::notch, 0, 1000.0f, 0.0f, 100.0f }, { "", T::notch, 0, 1000.0f, 0.0f, 40.0f } },
        { "slope -2 is slope 0", { "", T::lowCut, -2, 1000.0f, 0.0f, 1.0f }, { "", T::lowCut, 0, 1000.0f, 0.0f, 1.0f } },
        { "slope 9 is slope 5", { "", T::highCut, 9, 1000.0f, 0.0f, 1.0f }, { "", T::highCut, 5, 1000.0f, 0.0f, 1.0f } },
        { "gain ignored by low cut", { "", T::lowCut, 3, 1000.0f, 12.0f, 1.0f }, { "", T::lowCut, 3, 1000.0f, 0.0f, 1.0f } },
        { "gain ignored by high cut", { "", T::highCut, 2, 1000.0f, -12.0f, 1.0f }, { "", T::highCut, 2, 1000.0f, 0.0f, 1.0f } },
        { "gain ignored by notch", { "", T::notch, 0, 1000.0f, 9.0f, 2.0f }, { "", T::notch, 0, 1000.0f, 0.0f, 2.0f } },
        { "gain ignored by band pass", { "", T::bandPass, 0, 1000.0f, -9.0f, 2.0f }, { "", T::bandPass, 0, 1000.0f, 0.0f, 2.0f } },
        { "slope ignored by bell", { "", T::bell, 5, 1000.0f, 3.0f, 2.0f }, { "", T::bell, 0, 1000.0f, 3.0f, 2.0f } },
    };

    for (const auto& p : pairs)
        EXPECT_TRUE (sameDesignAllSections (design (p.given, 48000.0), design (p.equivalent, 48000.0))) << p.what;

    // The clamped values themselves; 30 kHz at 48 kHz designs at 0.4999 x 48000 = 23995.2 Hz.
    const BandFilterDesign low = design ({ "", T::bell, 0, 2.0f, 6.0f, 0.0f }, 48000.0);
    // Both clamps act in one design here: 2 Hz becomes 5 Hz and q 0 becomes 0.025, without which k
    // would divide by zero.
    EXPECT_FLOAT_EQ (low.sections[0].g, (float) std::tan (3.14159265358979323846 * 5.0 / 48000.0));
    // A bell's k is 1 / (q * A) with A = 10^(gain / 40). For 6 dB A is 1.4125, so k is about
    // 28.32.
    EXPECT_FLOAT_EQ (low.sections[0].k, 1.0f / (0.025f * std::pow (10.0f, 6.0f / 40.0f)));

    const BandFilterDesign high = design ({ "", T::notch, 0, 30000.0f, 0.0f, 100.0f }, 48000.0);
    // Just below Nyquist the tangent is large but finite, about 3183. Unclamped, 30 kHz at 48 kHz
    // would give tan (112.5 degrees) = -2.41, a negative g.
    EXPECT_FLOAT_EQ (high.sections[0].g, (float) std::tan (3.14159265358979323846 * 0.4999));
    EXPECT_FLOAT_EQ (high.sections[0].k, 1.0f / 40.0f);
}

TEST (BandFilterDesign, ResponseFrequencyIsClampedToOneHertzAndJustBelowNyquist)
{
    const BandFilterDesign d = design ({ "", T::highShelf, 0, 8000.0f, 6.0f, 2.0f }, 48000.0);
    EXPECT_EQ (filterResponseDb (d, 0.0f, 48000.0), filterResponseDb (d, 1.0f, 48000.0));
    EXPECT_EQ (filterResponseDb (d, -50.0f, 48000.0), filterResponseDb (d, 1.0f, 48000.0));
    EXPECT_EQ (filterResponseDb (d, 30000.0f, 48000.0), filterResponseDb (d, (float) (0.4999 * 48000.0), 48000.0));
}

TEST (BandFilterDesign, UnknownTypeGivesIdentityDesign)
{
    const BandFilterDesign identity;

    // The slope, gain and q passed along are far from neutral, so a branch that still used them
    // would break the identity.
    for (int type : { -1, 8, 9 })
    {
        const BandFilterDesign d = design ({ "", type, 3, 1000.0f, 12.0f, 4.0f }, 48000.0);
        EXPECT_TRUE (sameDesignAllSections (d, identity)) << "type " << type;

        for (float f : { 20.0f, 1000.0f, 20000.0f })
            EXPECT_EQ (filterResponseDb (d, f, 48000.0), 0.0f) << "type " << type;

        float sectionState[4][2] = {};
        float firstOrderState = 0.0f;
        // Exact equality: with no section, no first-order part and an output gain of 1, samples
        // must come through bit for bit.
        for (float x : { 0.3f, -1.0f, 0.0f, 0.77f })
            EXPECT_EQ (processBandFilterSample (d, x, sectionState, firstOrderState), x);
    }
}

//==============================================================================
// Five-section cascade.

TEST (BandFilterDesign, CascadeWithEverySectionInactivePassesInputAndKeepsStates)
{
    SvfSection sections[5];
    // An m0 of -1 marks a section as inactive. The other coefficients are set to values that would
    // change the output if the section were run after all.
    for (auto& s : sections)
        s = { 0.1f, 0.5f, -1.0f, 2.0f, 3.0f };

    SvfCascadeState state;
    // States are indexed by channel, then section. Nonzero values in both channels make it visible
    // if a skipped section has its state updated or cleared.
    state.ic1eq[0][2] = 0.25f;
    state.ic2eq[1][4] = -0.5f;

    for (int channel : { 0, 1 })
        for (float x : { 0.5f, -0.125f, 1.0f })
            EXPECT_EQ (processSvfCascade (sections, state, channel, x), x);

    EXPECT_EQ (state.ic1eq[0][2], 0.25f);
    EXPECT_EQ (state.ic2eq[1][4], -0.5f);
}

TEST (BandFilterDesign, CascadeRunsActiveSectionsLikeTheSameDesignOnItsOwnChannel)
{
    // Three bells at sections 0, 2 and 4, with 1 and 3 skipped; the band filter design
    // holding the same three sections must give bit-identical output.
    BandFilterDesign bells[3];
    designBandFilter (bells[0], T::bell, 0, 300.0f, 6.0f, 3.0f, 48000.0);
    designBandFilter (bells[1], T::bell, 0, 900.0f, -9.0f, 5.0f, 48000.0);
    designBandFilter (bells[2], T::bell, 0, 1500.0f, 4.0f, 8.0f, 48000.0);

    // Sections 0, 2 and 4 are filled from the bells below; 1 and 3 must be marked inactive by
    // hand.
    SvfSection cascade[5];
    cascade[1].m0 = -1.0f;
    cascade[3].m0 = -1.0f;
    BandFilterDesign same;
    // The rest of this design keeps its defaults, no first-order part and unity output gain, so
    // only the three copied sections shape its output.
    same.sectionCount = 3;
    for (int i = 0; i < 3; ++i)
    {
        cascade[2 * i] = bells[i].sections[0];
        same.sections[i] = bells[i].sections[0];
    }

    for (int channel : { 0, 1 })
    {
        // Fresh states for each channel, so the checks after the loop see only what this channel's
        // run wrote.
        SvfCascadeState state;
        float sectionState[4][2] = {};
        float firstOrderState = 0.0f;

        for (int n = 0; n < 2000; ++n)
        {
            // Two tones, at 48 kHz about 283 Hz and 3.1 kHz, so the signal excites the bells both
            // near a centre and away from them.
            const float x = (float) (std::sin (0.037 * n) + 0.3 * std::sin (0.41 * n));
            // Fatal at the first mismatch: the states carry a difference forward, so later samples
            // would only repeat the failure.
            ASSERT_EQ (processSvfCascade (cascade, state, channel, x),
                       processBandFilterSample (same, x, sectionState, firstOrderState))
                << "channel " << channel << " sample " << n;
        }

        // Only this channel's active sections moved.
        const int other = 1 - channel;
        for (int j = 0; j < 5; ++j)
        {
            EXPECT_EQ (state.ic1eq[other][j], 0.0f);
            EXPECT_EQ (state.ic2eq[other][j], 0.0f);
            // Odd sections are the skipped ones, so their states must still be exactly zero; the
            // even ones must have moved, which shows that they really ran.
            if (j % 2 == 1)
            {
                EXPECT_EQ (state.ic1eq[channel][j], 0.0f);
                EXPECT_EQ (state.ic2eq[channel][j], 0.0f);
            }
            else
                EXPECT_NE (state.ic1eq[channel][j], 0.0f);
        }
    }
}
