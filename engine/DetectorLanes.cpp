/*
 * Tracks the levels of many bands together. add fills the next free lane, then run takes the
 * filled lanes through a block sample by sample and updates their states in place, so results are
 * read from the arrays at the index add returned.
 */
#include "engine/DetectorLanes.h"

#include <cmath>

namespace
{
// One attack/release follower step; both coefficients are read first so the choice is a plain select.
inline void follow (float& env, float e, float attack, float release) noexcept
{
    // The coefficient is the share of the old distance that stays: env 0, e 1 and coef 0.9 give 1
    // + (0 - 1) x 0.9 = 0.1.
    const float coef = e > env ? attack : release;
    env = e + (env - e) * coef;
}
} // namespace

int DetectorLanes::add (const SvfStepCoefs& c, const float (&state)[2], const float (&envelopes)[3],
                        const float (&attackCoefs)[3], const float (&releaseCoefs)[3]) noexcept
{
    // count must be below maxLanes on entry.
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
    return l;
}

void DetectorLanes::run (const float* input, int numSamples) noexcept
{
    const int n = count;
    for (int i = 0; i < numSamples; ++i)
    {
        // Rows are maxLanes wide however few lanes are filled: sample 2 starts at 48.
        const float* x = input + i * maxLanes;
        for (int l = 0; l < n; ++l)
        {
            const float e = std::abs (svfStep ({ a1[l], a2[l], a3[l], m0[l], m1[l], m2[l] }, x[l], ic1eq[l], ic2eq[l]));
            follow (envelope[0][l], e, attack[0][l], release[0][l]);
            follow (envelope[1][l], e, attack[1][l], release[1][l]);
            follow (envelope[2][l], e, attack[2][l], release[2][l]);
        }
    }
}
