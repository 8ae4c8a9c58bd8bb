#pragma once
// Band filter design: every band filter is a cascade of trapezoidal state-variable
// sections (zero-delay-feedback form, integrator states ic1eq / ic2eq), optionally
// followed by one first-order section and an output gain.
//
// designBandFilter builds the coefficients from a band's type, slope, frequency, gain
// and Q; filterResponseDb measures the exact magnitude of that digital filter; the
// inline helpers below run it sample by sample with states held by the caller.
// Nothing here allocates or keeps state.

#include "engine/filter/BandFilterTypes.h"

#include <cstdint>

// One state-variable section; output = m0 * input + m1 * band + m2 * low.
struct SvfSection
{
    float g = 0.0f;  // tan(pi * f / sampleRate), possibly scaled (shelves)
    float k = 1.0f;  // damping, 1 / Q
    float m0 = 1.0f; // weight of the input
    float m1 = 0.0f; // weight of the band-pass output
    float m2 = 0.0f; // weight of the low-pass output
};

// A designed band filter. Default-constructed it is the identity design (0 dB everywhere).
struct BandFilterDesign
{
    int32_t sectionCount = 0;          // live sections, 0 to 4, run in index order
    SvfSection sections[4];
    bool hasFirstOrder = false;        // a first-order section follows the sections
    bool firstOrderHighPass = false;   // high-pass first-order section (else low-pass)
    float firstOrderG = 0.0f;          // tan(pi * f / sampleRate) of the first-order section
    float outputGain = 1.0f;           // linear gain applied last
};

// True when the two designs hold the same live sections, first-order section and output gain, bit for bit.
bool sameDesign (const BandFilterDesign& a, const BandFilterDesign& b) noexcept;

// The engine's fixed Butterworth damping (deliberately not the exact square root of 2).
constexpr float butterworthDamping = 1.4142271f;

// One section that picks out a band's region, as the band detectors and the audition filter hear it:
// a high-pass for the upper shapes (High Shelf, High Cut, Tilt), a low-pass for the lower ones (Low Shelf,
// Low Cut) and a unity-peak band-pass with k = 1 / max(q, minQ) for the rest. The frequency is limited
// to 5 Hz .. 0.4999 x the sample rate.
SvfSection regionSection (int type, float freqHz, float q, float minQ, double sampleRate) noexcept;

// The same section from the prewarped coefficient g = prewarpedG (freqHz, sampleRate), for callers that
// keep g while the frequency stays put.
SvfSection regionSectionPrewarped (int type, float g, float q, float minQ) noexcept;

// tan(pi x f / sampleRate) in double precision, stored as float, with f limited to 5 Hz .. 0.4999 x the
// sample rate: the prewarped coefficient of every band filter and region section.
float prewarpedG (float freqHz, double sampleRate) noexcept;

// States of the five-section cascade run by processSvfCascade, laid out [channel][section].
struct SvfCascadeState
{
    float ic1eq[2][5] = {};
    float ic2eq[2][5] = {};
};

// Overwrites `out` with the design for the given type (0..7), slope index (0..5, cuts
// only), frequency in Hz, gain in dB and Q at the given sample rate.
void designBandFilter (BandFilterDesign& out, int type, int slopeIndex, float freqHz,
                       float gainDb, float q, double sampleRate);

// The same design from the prewarped coefficient g = prewarpedG (freqHz, sampleRate).
void designBandFilterPrewarped (BandFilterDesign& out, int type, int slopeIndex, float g, float gainDb, float q);

// Magnitude of the design in dB at freqHz, floored at -180 dB.
float filterResponseDb (const BandFilterDesign& design, float freqHz, double sampleRate);

// The same magnitude at a prewarped frequency w = tan(pi * f / sampleRate), for callers that evaluate
// one design at many fixed frequencies (the editor's curves) and keep the warped values.
float filterResponseDbWarped (const BandFilterDesign& design, double warped);

// One sample of one channel through a five-section cascade; a section whose m0 is
// negative is skipped (passes the sample and keeps its states).
float processSvfCascade (const SvfSection sections[5], SvfCascadeState& state, int channel, float v);

//==============================================================================
// Per-sample steps.

// A section's per-sample constants: the trapezoidal step's a1 to a3 and the three output weights. A section
// whose coefficients stay put needs them once, not per sample.
struct SvfStepCoefs
{
    float a1, a2, a3, m0, m1, m2;
};

inline SvfStepCoefs svfStepCoefs (const SvfSection& s) noexcept
{
    const float a1 = 1.0f / (1.0f + s.g * (s.g + s.k));
    const float a2 = s.g * a1;
    const float a3 = s.g * a2;
    return { a1, a2, a3, s.m0, s.m1, s.m2 };
}

// The same constants with one value per lane of a vector of floats, for lanes that run different sections.
template <typename T>
struct SvfStepLanes
{
    T a1, a2, a3, m0, m1, m2;
};

// One trapezoidal state-variable step with prepared constants for input v. T is float or a vector of floats
// (a GCC vector type), C is SvfStepCoefs or SvfStepLanes<T>: every lane does exactly the scalar arithmetic.
template <typename T, typename C>
inline __attribute__ ((always_inline)) T svfStepOf (const C& c, T v, T& ic1eq, T& ic2eq) noexcept
{
    const T d = v - ic2eq;
    const T band = c.a1 * ic1eq + c.a2 * d;
    const T low = ic2eq + c.a2 * ic1eq + c.a3 * d;
    ic1eq = 2.0f * band - ic1eq;
    ic2eq = 2.0f * low - ic2eq;
    return c.m0 * v + c.m1 * band + c.m2 * low;
}

inline float svfStep (const SvfStepCoefs& c, float v, float& ic1eq, float& ic2eq) noexcept
{
    return svfStepOf (c, v, ic1eq, ic2eq);
}

// One trapezoidal state-variable step of section s for input v.
inline float svfSectionStep (const SvfSection& s, float v, float& ic1eq, float& ic2eq) noexcept
{
    return svfStep (svfStepCoefs (s), v, ic1eq, ic2eq);
}

// Trapezoidal one-pole step with coefficient g and state z; returns the high-pass
// (input minus low-pass) or the low-pass output. T is float or a vector of floats, as for svfStepOf.
template <typename T, typename G>
inline T firstOrderStepOf (G g, bool highPass, T x, T& z) noexcept
{
    const T v = (x - z) * g / (1.0f + g);
    const T lp = z + v;
    z = lp + v;
    return highPass ? x - lp : lp;
}

inline float firstOrderStep (float g, bool highPass, float x, float& z) noexcept
{
    return firstOrderStepOf (g, highPass, x, z);
}

// One sample of one channel through a whole design: live sections, first-order section,
// output gain. sectionState[j] holds {ic1eq, ic2eq} of section j.
inline float processBandFilterSample (const BandFilterDesign& d, float x,
                                      float (&sectionState)[4][2], float& firstOrderState) noexcept
{
    for (int j = 0; j < d.sectionCount; ++j)
        x = svfSectionStep (d.sections[j], x, sectionState[j][0], sectionState[j][1]);

    if (d.hasFirstOrder)
        x = firstOrderStep (d.firstOrderG, d.firstOrderHighPass, x, firstOrderState);

    return x * d.outputGain;
}
