// Every function that handles 8-float vectors here is inlined into the AVX function that calls it, so none
// passes them across a call (which is what the compiler's ABI note is about).
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/detect/DetectorLanes.h"
#include "engine/detect/DecibelLanes.h"
#include "engine/core/VectorTypes.h"
#include "engine/core/WideVectors.h"

#include <cstring>

int DetectorLanes::add (const SvfStepCoefs& c, const float (&state)[2], const float (&envelopes)[3],
                        const float (&attackCoefs)[3], const float (&releaseCoefs)[3], const float* samples) noexcept
{
    const int l = count++;
    a1[l] = c.a1;
    a2[l] = c.a2;
    a3[l] = c.a3;
    m0[l] = c.m0;
    m1[l] = c.m1;
    m2[l] = c.m2;
    ic1eq[l] = state[0];
    ic2eq[l] = state[1];
    for (int f = 0; f < 3; ++f)
    {
        envelope[f][l] = envelopes[f];
        attack[f][l] = attackCoefs[f];
        release[f][l] = releaseCoefs[f];
    }
    input[l] = samples;
    return l;
}

namespace
{
template <int width>
using Vec = typename VectorTypes<width>::Floats;
template <int width>
using Bits = typename VectorTypes<width>::Bits;

template <int width>
QUORVANE_INLINE_BODY Vec<width> load (const float* p) noexcept
{
    Vec<width> v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <int width>
QUORVANE_INLINE_BODY void store (float* p, Vec<width> v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// One attack/release follower step on a vector of lanes: each lane takes its attack coefficient where the
// rectified sample stands above its envelope, else its release one.
template <int width>
QUORVANE_INLINE_BODY void follow (Vec<width>& env, Vec<width> e, Vec<width> attack, Vec<width> release) noexcept
{
    const Vec<width> coef = e > env ? attack : release;
    env = e + (env - e) * coef;
}

// Runs `chunks` vectors of lanes from lane l0 over all samples, side by side so that their feedback loops
// overlap, with the states in registers and the constants read where they lie. The input is one sample for
// every lane (broadcast) from `shared` when that is given, else the gathered samples.
template <int width, size_t chunks>
QUORVANE_INLINE_BODY void runChunks (DetectorLanes& d, int l0, int numSamples, const float* shared) noexcept
{
    using V = Vec<width>;
    using B = Bits<width>;
    const B magnitude = B {} + 0x7fffffffu;   // all bits but the sign: |y| exactly

    V ic1eq[chunks], ic2eq[chunks], env[3][chunks];
    for (size_t k = 0; k < chunks; ++k)
    {
        const int l = l0 + (int) k * width;
        ic1eq[k] = load<width> (d.ic1eq + l);
        ic2eq[k] = load<width> (d.ic2eq + l);
        for (int f = 0; f < 3; ++f)
            env[f][k] = load<width> (d.envelope[f] + l);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t k = 0; k < chunks; ++k)
        {
            const int l = l0 + (int) k * width;
            const V x = shared != nullptr ? V {} + shared[i] : load<width> (d.gathered[i] + l);
            const SvfStepLanes<V> c { load<width> (d.a1 + l), load<width> (d.a2 + l), load<width> (d.a3 + l),
                                      load<width> (d.m0 + l), load<width> (d.m1 + l), load<width> (d.m2 + l) };
            const V y = svfStepOf (c, x, ic1eq[k], ic2eq[k]);
            const V e = (V) ((B) y & magnitude);
            for (int f = 0; f < 3; ++f)
                follow<width> (env[f][k], e, load<width> (d.attack[f] + l), load<width> (d.release[f] + l));
        }
    }

    for (size_t k = 0; k < chunks; ++k)
    {
        const int l = l0 + (int) k * width;
        store<width> (d.ic1eq + l, ic1eq[k]);
        store<width> (d.ic2eq + l, ic2eq[k]);
        for (int f = 0; f < 3; ++f)
            store<width> (d.envelope[f] + l, env[f][k]);
    }
}

// Runs every lane, up to three vectors at a time.
template <int width>
QUORVANE_INLINE_BODY void runLanes (DetectorLanes& d, int numSamples, const float* shared) noexcept
{
    for (int l = 0; l < d.count; l += 3 * width)
    {
        const int left = d.count - l;
        if (left > 2 * width)
            runChunks<width, 3> (d, l, numSamples, shared);
        else if (left > width)
            runChunks<width, 2> (d, l, numSamples, shared);
        else
            runChunks<width, 1> (d, l, numSamples, shared);
    }
}

QUORVANE_WIDE void runWide (DetectorLanes& d, int numSamples, const float* shared) noexcept
{
    runLanes<8> (d, numSamples, shared);
}

void runNarrow (DetectorLanes& d, int numSamples, const float* shared) noexcept
{
    runLanes<4> (d, numSamples, shared);
}
} // namespace

void DetectorLanes::run (int numSamples, bool withDetectorLevel, int offset) noexcept
{
    if (count == 0)
        return;

    bool shared = true;
    for (int l = 1; l < count; ++l)
        shared = shared && input[l] == input[0];

    if (! shared)
        for (int l = 0; l < count; ++l)
            for (int i = 0; i < numSamples; ++i)
                gathered[i][l] = input[l][offset + i];

    // The lanes that fill up the last vector run silent and at rest; nothing reads them.
    const int padded = (count + 7) / 8 * 8;
    for (int l = count; l < padded; ++l)
    {
        a1[l] = a2[l] = a3[l] = m0[l] = m1[l] = m2[l] = ic1eq[l] = ic2eq[l] = 0.0f;
        for (int f = 0; f < 3; ++f)
            envelope[f][l] = attack[f][l] = release[f][l] = 0.0f;
        if (! shared)
            for (int i = 0; i < numSamples; ++i)
                gathered[i][l] = 0.0f;
    }

    const float* sharedInput = shared ? input[0] + offset : nullptr;
    if (useWideVectors())
        runWide (*this, numSamples, sharedInput);
    else
        runNarrow (*this, numSamples, sharedInput);

    for (int f = withDetectorLevel ? 0 : 1; f < 3; ++f)
        levelsDb (envelope[f], envelopeDb[f], count);
}
