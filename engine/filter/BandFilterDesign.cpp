/*
 * Turns a band's type, slope, frequency, gain and Q into coefficients for state-variable sections,
 * and evaluates or compares the results. Frequencies in Hz first become a prewarped coefficient g,
 * and the Hz versions of the design functions pass it on to their prewarped counterparts, which
 * hold the formulas. The response functions work on the finished coefficients alone, so a curve
 * follows whatever the design wrote. Both sides share the convention that a section's output is a
 * weighted sum of its input, band-pass and low-pass signals. Only the cascade step touches signal
 * state, which its caller owns.
 */
#include "engine/filter/BandFilterDesign.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{

// Butterworth orders of the cut slopes 6, 12, 18, 24, 36 and 48 dB/oct.
constexpr int cutOrders[6] = { 1, 2, 3, 4, 6, 8 };

// Q of the plain Butterworth section i of order n (double-precision cosines).
float butterworthQ (int n, int i)
{
    // Order 4 gives angles pi/8 and 3pi/8, so Q 0.541 and 1.307; order 3 gives pi/3 for its only
    // pair, so Q 1.
    const double angle = (n % 2 == 0) ? (2.0 * i + 1.0) * piDouble / (2.0 * n)
                                      : (i + 1.0) * piDouble / n;
    return static_cast<float> (1.0 / (2.0 * std::cos (angle)));
}

void designCut (BandFilterDesign& out, bool lowCut, int slopeIndex, float g, float q)
{
    // An order n splits into n / 2 second-order sections plus a first-order one when n is odd.
    // Slope index 2 is order 3: one section and the first-order stage. Index 0 has no section at
    // all, so q has no effect there.
    const int n = cutOrders[std::clamp (slopeIndex, 0, 5)];
    out.sectionCount = n / 2;

    for (int i = 0; i < out.sectionCount; ++i)
    {
        float sectionQ = butterworthQ (n, i);

        // The last section has the highest Q; the band's Q shapes the corner there.
        if (i == out.sectionCount - 1)
            sectionQ *= q / 0.70710677f;

        SvfSection& s = out.sections[i];
        s.g = g;
        s.k = 1.0f / sectionQ;

        // Input minus k times band minus low leaves the high-pass; the low-pass is the low output
        // alone.
        if (lowCut)
        {
            s.m0 = 1.0f;
            s.m1 = -s.k;
            s.m2 = -1.0f;
        }
        else
        {
            s.m0 = 0.0f;
            s.m1 = 0.0f;
            s.m2 = 1.0f;
        }
    }

    if (n % 2 != 0)
    {
        out.hasFirstOrder = true;
        out.firstOrderHighPass = lowCut;
        out.firstOrderG = g;
    }
}
} // namespace

float prewarpedG (float freqHz, double sampleRate) noexcept
{
    double f = freqHz;
    if (f < 5.0)
        f = 5.0;
    else
        f = std::min (f, 0.4999 * sampleRate);

    // The tangent has its pole at half the sample rate; the upper limit keeps g finite and
    // positive.
    return static_cast<float> (std::tan (piDouble * f / sampleRate));
}

void designBandFilter (BandFilterDesign& out, int type, int slopeIndex, float freqHz,
                       float gainDb, float q, double sampleRate)
{
    designBandFilterPrewarped (out, type, slopeIndex, prewarpedG (freqHz, sampleRate), gainDb, q);
}

void designBandFilterPrewarped (BandFilterDesign& out, int type, int slopeIndex, float g, float gainDb, float q)
{
    // The branches below set only what differs from the identity, so old sections, a first-order
    // stage or a tilt gain must be cleared first. An unknown type then leaves a filter that passes
    // its input unchanged.
    out = BandFilterDesign {};

    if (type < BandFilterType::bell || type > BandFilterType::tilt)
        return;

    q = std::clamp (q, 0.025f, 40.0f);
    // A is the square root of the linear gain, so A * A is the full gain: +12 dB gives A = 1.995
    // and A * A = 3.98.
    const float A = std::pow (10.0f, gainDb / 40.0f);

    SvfSection& s = out.sections[0];

    switch (type)
    {
        case BandFilterType::bell:
            s.g = g;
            // With A in the damping, a cut is the exact inverse of the boost of the same size and
            // Q. At the centre the gain is 1 + m1 / k = A * A.
            s.k = 1.0f / (q * A);
            s.m0 = 1.0f;
            s.m1 = s.k * (A * A - 1.0f);
            s.m2 = 0.0f;
            out.sectionCount = 1;
            break;

        case BandFilterType::lowShelf:
            // Shifting g by the root of A puts half the shelf's dB gain at the band frequency: a
            // +12 dB shelf passes +6 dB there. The high shelf shifts the other way for the same
            // result.
            s.g = g / std::sqrt (A);
            s.k = 1.0f / q;
            s.m0 = 1.0f;
            s.m1 = s.k * (A - 1.0f);
            s.m2 = A * A - 1.0f;
            out.sectionCount = 1;
            break;

        case BandFilterType::highShelf:
        case BandFilterType::tilt:
            s.g = g * std::sqrt (A);
            s.k = 1.0f / q;
            s.m0 = A * A;
            s.m1 = s.k * (1.0f - A) * A;
            s.m2 = 1.0f - A * A;
            out.sectionCount = 1;

            // Tilt: the shelf's full gain split half down in the lows, half up in the highs.
            if (type == BandFilterType::tilt)
                out.outputGain = std::pow (10.0f, -gainDb / 40.0f);
            break;

        case BandFilterType::notch:
            s.g = g;
            s.k = 1.0f / q;
            s.m0 = 1.0f;
            // The band output peaks at 1 / k, so weighting it by k gives unity at the centre;
            // subtracted from the input it cancels there.
            s.m1 = -s.k;
            s.m2 = 0.0f;
            out.sectionCount = 1;
            break;

        case BandFilterType::bandPass:
            s.g = g;
            s.k = 1.0f / q;
            s.m0 = 0.0f;
            s.m1 = s.k;
            s.m2 = 0.0f;
            out.sectionCount = 1;
            break;

        case BandFilterType::lowCut:
        case BandFilterType::highCut:
            designCut (out, type == BandFilterType::lowCut, slopeIndex, g, q);
            break;

        default:
            break;
    }
}

float filterResponseDb (const BandFilterDesign& design, float freqHz, double sampleRate)
{
    double f = freqHz;
    // The lower limit is 1 Hz, not the 5 Hz of the design, so curves can be read below the lowest
    // band frequency.
    if (f < 1.0)
        f = 1.0;
    else
        f = std::min (f, 0.4999 * sampleRate);

    return filterResponseDbWarped (design, std::tan (piDouble * f / sampleRate));
}

float filterResponseDbWarped (const BandFilterDesign& design, double w)
{
    using Complex = std::complex<double>;
    Complex h (design.outputGain, 0.0);

    for (int i = 0; i < design.sectionCount; ++i)
    {
        const SvfSection& s = design.sections[i];
        // Relative to the section's own g, band is jr / (1 - r * r + jkr) and low is 1 over the
        // same denominator. This needs a nonzero g.
        const double r = w / s.g;
        const Complex numerator (s.m2, s.m1 * r);
        const Complex denominator (1.0 - r * r, s.k * r);
        h *= static_cast<double> (s.m0) + numerator / denominator;
    }

    if (design.hasFirstOrder)
    {
        const double r = w / design.firstOrderG;
        const Complex jr (0.0, r);
        h *= design.firstOrderHighPass ? jr / (1.0 + jr) : 1.0 / (1.0 + jr);
    }

    // The floor keeps the logarithm finite where the response reaches zero, as at a notch's
    // centre.
    return static_cast<float> (20.0 * std::log10 (std::max (std::abs (h), 1e-9)));
}

float processSvfCascade (const SvfSection sections[5], SvfCascadeState& state, int channel, float v)
{
    // Zero counts as live, since low-pass and band-pass sections have m0 = 0. No design here
    // yields a negative m0, which leaves the sign free as the skip mark.
    for (int j = 0; j < 5; ++j)
        if (sections[j].m0 >= 0.0f)
            v = svfSectionStep (sections[j], v, state.ic1eq[channel][j], state.ic2eq[channel][j]);

    return v;
}

SvfSection regionSection (int type, float freqHz, float q, float minQ, double sampleRate) noexcept
{
    return regionSectionPrewarped (type, prewarpedG (freqHz, sampleRate), q, minQ);
}

SvfSection regionSectionPrewarped (int type, float g, float q, float minQ) noexcept
{
    switch (type)
    {
        case BandFilterType::highShelf:
        case BandFilterType::highCut:
        case BandFilterType::tilt:
            return { g, butterworthDamping, 1.0f, -butterworthDamping, -1.0f };

        case BandFilterType::lowShelf:
        case BandFilterType::lowCut:
            return { g, butterworthDamping, 0.0f, 0.0f, 1.0f };

        default:
        {
            // The larger of the two limits how wide the band-pass gets: q 0.3 with minQ 0.5 gives
            // k = 2. The shelf, cut and tilt shapes ignore both values.
            const float k = 1.0f / std::max (q, minQ);
            return { g, k, 0.0f, k, 0.0f };
        }
    }
}

bool sameDesign (const BandFilterDesign& a, const BandFilterDesign& b) noexcept
{
    if (a.sectionCount != b.sectionCount || a.hasFirstOrder != b.hasFirstOrder
        || a.firstOrderHighPass != b.firstOrderHighPass || ! sameBits (a.firstOrderG, b.firstOrderG)
        || ! sameBits (a.outputGain, b.outputGain))
        return false;

    // Sections past the count are not compared, as they never run; the clamp keeps the index
    // inside the four-element array.
    for (int j = 0; j < std::clamp (a.sectionCount, 0, 4); ++j)
    {
        const SvfSection& x = a.sections[j];
        const SvfSection& y = b.sections[j];
        if (! sameBits (x.g, y.g) || ! sameBits (x.k, y.k) || ! sameBits (x.m0, y.m0) || ! sameBits (x.m1, y.m1)
            || ! sameBits (x.m2, y.m2))
            return false;
    }
    return true;
}
