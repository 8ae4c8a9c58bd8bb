#pragma once
// Overtones from an analytic signal. The phase network turns a narrow-band signal into two signals 90
// degrees apart (in-phase I and quadrature Q) over most of the audio band; their magnitude is the
// envelope e and I / e the cosine of the instantaneous phase, so the Chebyshev polynomial T_k of that
// cosine is the k-th harmonic at unit level. The band generators and the pitch-follow generator share it.

#include <algorithm>
#include <cmath>

// Two chains of four second-order all-pass sections y[n] = c * (x[n] + y[n-2]) - x[n-2].
constexpr int phaseNetworkSections = 8;   // chain A: 0 to 3, chain B: 4 to 7
constexpr float phaseNetworkCoefficients[phaseNetworkSections] = {
    0.4794009f, 0.8762185f, 0.9765975f, 0.9974992f,   // chain A
    0.1617585f, 0.7330289f, 0.9453496f, 0.9905992f    // chain B
};

// Per section its last two inputs and outputs, and chain A's output of the previous sample.
struct PhaseNetworkState
{
    float sections[phaseNetworkSections][4] {};   // x[n-1], x[n-2], y[n-1], y[n-2]
    float delayedInPhase = 0.0f;
};

inline float allPassStep (float c, float x, float (&s)[4]) noexcept
{
    const float y = c * (x + s[3]) - s[1];
    s[1] = s[0];
    s[0] = x;
    s[3] = s[2];
    s[2] = y;
    return y;
}

// One sample through both chains. The in-phase output is chain A delayed by one sample, which lines it up
// with chain B's quadrature output.
inline void phaseNetworkStep (PhaseNetworkState& state, float x, float& inPhase, float& quadrature) noexcept
{
    float a = x, b = x;
    for (int j = 0; j < 4; ++j)
    {
        a = allPassStep (phaseNetworkCoefficients[j], a, state.sections[j]);
        b = allPassStep (phaseNetworkCoefficients[j + 4], b, state.sections[j + 4]);
    }

    inPhase = state.delayedInPhase;
    state.delayedInPhase = a;
    quadrature = b;
}

// sum of weights[k - 2] * T_k(u) for the harmonics k = 2 to 6.
inline float chebyshevHarmonics (const float (&weights)[5], float u) noexcept
{
    float previous = 1.0f, current = u, sum = 0.0f;   // T0, T1
    for (int k = 2; k <= 6; ++k)
    {
        const float next = 2.0f * u * current - previous;
        previous = current;
        current = next;
        sum += weights[k - 2] * current;
    }
    return sum;
}

// The analytic envelope sqrt(I^2 + Q^2), kept above 0.
inline float analyticEnvelope (float inPhase, float quadrature) noexcept
{
    return std::sqrt (inPhase * inPhase + quadrature * quadrature) + 1.0e-9f;
}
