#include "engine/BandFilterSlice.h"

#include <algorithm>
#include <cstring>

namespace
{
inline float lerp (float from, float to, float u) noexcept
{
    return from + (to - from) * u;
}

template <int numChains, bool gliding>
void runChains (const BandFilterSlice& s, float* const* chains, float (*const* sectionStates)[2],
                float* const* firstOrderStates, int length) noexcept
{
    for (int j = 0; j < s.sectionCount; ++j)
    {
        float ic1[numChains], ic2[numChains];
        for (int c = 0; c < numChains; ++c)
        {
            ic1[c] = sectionStates[c][j][0];
            ic2[c] = sectionStates[c][j][1];
        }

        const SvfStepCoefs fixed = s.fixed[j];
        for (int i = 0; i < length; ++i)
        {
            const SvfStepCoefs& k = gliding ? s.glide[j][i] : fixed;
            for (int c = 0; c < numChains; ++c)
                chains[c][i] = svfStep (k, chains[c][i], ic1[c], ic2[c]);
        }

        for (int c = 0; c < numChains; ++c)
        {
            sectionStates[c][j][0] = ic1[c];
            sectionStates[c][j][1] = ic2[c];
        }
    }

    if (s.hasFirstOrder)
    {
        for (int c = 0; c < numChains; ++c)
        {
            float z = *firstOrderStates[c];
            for (int i = 0; i < length; ++i)
                chains[c][i] = firstOrderStep (gliding ? s.glideFirstOrderG[i] : s.fixedFirstOrderG,
                                               s.firstOrderHighPass, chains[c][i], z);
            *firstOrderStates[c] = z;
        }
    }

    for (int c = 0; c < numChains; ++c)
        for (int i = 0; i < length; ++i)
            chains[c][i] *= gliding ? s.glideOutputGain[i] : s.fixedOutputGain;
}
} // namespace

bool sameDesign (const BandFilterDesign& a, const BandFilterDesign& b) noexcept
{
    return a.sectionCount == b.sectionCount && a.hasFirstOrder == b.hasFirstOrder
           && a.firstOrderHighPass == b.firstOrderHighPass
           && std::memcmp (&a.firstOrderG, &b.firstOrderG, sizeof (float)) == 0
           && std::memcmp (&a.outputGain, &b.outputGain, sizeof (float)) == 0
           && std::memcmp (a.sections, b.sections, sizeof (SvfSection) * (size_t) std::clamp (a.sectionCount, 0, 4)) == 0;
}

void BandFilterSlice::prepare (const BandFilterDesign& from, const BandFilterDesign& to, bool interpolate,
                               int length) noexcept
{
    sectionCount = std::clamp (to.sectionCount, 0, 4);
    hasFirstOrder = to.hasFirstOrder;
    firstOrderHighPass = to.firstOrderHighPass;
    gliding = interpolate && length > 1 && ! sameDesign (from, to);

    for (int j = 0; j < sectionCount; ++j)
        fixed[j] = svfStepCoefs (to.sections[j]);
    fixedFirstOrderG = to.firstOrderG;
    fixedOutputGain = to.outputGain;

    if (! gliding)
        return;

    const int m = std::min (length, maxGlideLength);
    for (int i = 0; i < m - 1; ++i)
    {
        const float u = (float) (i + 1) / (float) m;
        for (int j = 0; j < sectionCount; ++j)
        {
            const SvfSection& a = from.sections[j];
            const SvfSection& b = to.sections[j];
            glide[j][i] = svfStepCoefs ({ lerp (a.g, b.g, u), lerp (a.k, b.k, u), lerp (a.m0, b.m0, u),
                                          lerp (a.m1, b.m1, u), lerp (a.m2, b.m2, u) });
        }
        glideFirstOrderG[i] = lerp (from.firstOrderG, to.firstOrderG, u);
        glideOutputGain[i] = lerp (from.outputGain, to.outputGain, u);
    }

    for (int j = 0; j < sectionCount; ++j)
        glide[j][m - 1] = fixed[j];
    glideFirstOrderG[m - 1] = fixedFirstOrderG;
    glideOutputGain[m - 1] = fixedOutputGain;
}

void BandFilterSlice::run (float* const* chains, int numChains, float (*const* sectionStates)[2],
                           float* const* firstOrderStates, int length) const noexcept
{
    if (gliding)
        length = std::min (length, maxGlideLength);

    if (numChains == 2)
        gliding ? runChains<2, true> (*this, chains, sectionStates, firstOrderStates, length)
                : runChains<2, false> (*this, chains, sectionStates, firstOrderStates, length);
    else
        gliding ? runChains<1, true> (*this, chains, sectionStates, firstOrderStates, length)
                : runChains<1, false> (*this, chains, sectionStates, firstOrderStates, length);
}
