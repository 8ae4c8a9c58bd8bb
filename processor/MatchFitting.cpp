/*
 * Turns the gap between a learned track spectrum and a reference spectrum into equaliser bands.
 * differenceCurve gives a smoothed target in dB with the overall level taken out. fitMatchBands
 * then repeatedly places a filter on the largest deviation left and subtracts that filter's
 * response, so each band corrects only what earlier ones left over. matchToReference joins the two
 * and writes the result into free bands as a single undo step.
 */
#include "processor/MatchFitting.h"

#include "engine/BandFilterDesign.h"
#include "processor/QuorvaneProcessor.h"
#include "processor/SpectrumBands.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fitSampleRate = 48000.0;
// An index into the slope choices. It equals the default of the "slope" parameter, which
// matchToReference restores, so the fitted and the written band agree.
constexpr int fitSlopeIndex = 3;
constexpr float smallestFittedDb = 0.6f;

// Fades corrections out linearly at the ends of the spectrum: 25 Hz and 18 kHz both get 0.5, and
// anything beyond 20 Hz or 20 kHz gets 0.
float edgeWeight (float fc)
{
    if (fc < 30.0f)
        return std::clamp ((fc - 20.0f) / 10.0f, 0.0f, 1.0f);
    if (fc > 16000.0f)
        return std::clamp ((20000.0f - fc) / 4000.0f, 0.0f, 1.0f);
    return 1.0f;
}

// Both ends are inclusive, so lo must not exceed hi.
float meanOver (const std::vector<float>& values, int lo, int hi)
{
    double sum = 0.0;
    for (int i = lo; i <= hi; ++i)
        sum += values[(size_t) i];
    return (float) (sum / (hi - lo + 1));
}
} // namespace

std::vector<float> differenceCurve (const float* track, const float* reference, float widthOctaves)
{
    std::vector<float> d ((size_t) numCurveBands);
    for (int i = 0; i < numCurveBands; ++i)
        d[(size_t) i] = reference[i] - track[i];

    // The mean between 100 Hz and 10 kHz is the level offset. A reference 6 dB louder everywhere
    // gives a mean of 6 and a flat result of 0.
    double levelSum = 0.0;
    int levelBands = 0;
    for (int i = 0; i < numCurveBands; ++i)
    {
        const float fc = curveBandHz (i);
        if (fc >= 100.0f && fc <= 10000.0f)
        {
            levelSum += d[(size_t) i];
            ++levelBands;
        }
    }
    const float mean = levelBands > 0 ? (float) (levelSum / levelBands) : 0.0f;

    // Half the window in bands, at least 1, so every band is averaged with its neighbours. At the
    // ends of the curve the window shrinks.
    int radius = (int) (widthOctaves * 0.5f / curveBandOctaves);
    if (radius < 2)
        radius = 1;

    std::vector<float> result ((size_t) numCurveBands);
    for (int i = 0; i < numCurveBands; ++i)
    {
        const float s = meanOver (d, std::max (0, i - radius), std::min (numCurveBands - 1, i + radius));
        result[(size_t) i] = std::clamp ((s - mean) * edgeWeight (curveBandHz (i)), -12.0f, 12.0f);
    }
    return result;
}

// Works on the caller's curve, which holds the unfitted remainder afterwards. Scaling comes before
// the threshold: a 1 dB deviation at amount 0.5 becomes 0.5 dB and gets no band.
std::vector<MatchBand> fitMatchBands (std::vector<float>& curve, float amount, int maxBands)
{
    for (auto& value : curve)
        value *= amount;

    std::vector<MatchBand> bands;
    for (int pass = 0; pass < maxBands; ++pass)
    {
        int p = -1;
        for (int i = 0; i < numCurveBands; ++i)
        {
            const float fc = curveBandHz (i);
            if (fc >= 30.0f && fc <= 16000.0f && (p < 0 || std::abs (curve[(size_t) i]) > std::abs (curve[(size_t) p])))
                p = i;
        }
        if (p < 0 || std::abs (curve[(size_t) p]) < smallestFittedDb)
            break;

        // The region around the peak keeps its sign and more than half its height: for a peak of
        // -6 dB, a neighbour at -4 belongs, one at -3 or +5 ends it.
        const float v = curve[(size_t) p];
        const float half = std::abs (v) / 2.0f;
        const auto extends = [&] (int i) { return curve[(size_t) i] * v > 0.0f && std::abs (curve[(size_t) i]) > half; };

        int lo = p, hi = p;
        while (lo > 0 && extends (lo - 1))
            --lo;
        while (hi < numCurveBands - 1 && extends (hi + 1))
            ++hi;

        const float width = std::max ((float) (hi - lo + 1) * curveBandOctaves, 0.15f);
        const float factor = std::pow (2.0f, width);
        const float f = curveBandHz (p);

        // A region that runs off the end of the curve has no far side, so a shelf fits it better
        // than a bell.
        int type = BandFilterType::bell;
        if (f > 10000.0f && hi == numCurveBands - 1)
            type = BandFilterType::highShelf;
        else if (f < 60.0f && lo == 0)
            type = BandFilterType::lowShelf;

        // Bandwidth in octaves to Q: one octave gives a factor of 2 and a Q of 1.41; the 0.15
        // octave floor gives 9.6, clamped to 8.
        const float q = type == BandFilterType::bell ? std::clamp (std::sqrt (factor) / (factor - 1.0f), 0.3f, 8.0f)
                                                     : 0.7f;

        BandFilterDesign design;
        designBandFilter (design, type, fitSlopeIndex, f, v, q, fitSampleRate);
        for (int i = 0; i < numCurveBands; ++i)
            curve[(size_t) i] -= filterResponseDb (design, curveBandHz (i), fitSampleRate);

        bands.push_back ({ type, f, v, q });
    }
    return bands;
}

int QuorvaneProcessor::matchToReference (int maxBands, float amount)
{
    if (! hasReference || trackFrames < 8.0)
        return 0;

    auto diff = differenceCurve (trackCurve, referenceCurve, 0.33f);
    const auto bands = fitMatchBands (diff, amount, maxBands);

    int written = 0;
    stateWork.change ([&]
    {
        undoManager.beginNewTransaction ("Match");

        for (const auto& band : bands)
        {
            // When no band is free the remaining fits are dropped, and the return value counts
            // only those written.
            const int b = firstFreeBand();
            if (b < 0)
                break;

            // Clears whatever the band held before, such as dynamics or stereo placement, which
            // the fit does not account for.
            for (const auto& suffix : bandParamSuffixes)
                if (auto* parameter = valueTreeState.getParameter (bandParamId (b, suffix.toRawUTF8())))
                    parameter->setValueNotifyingHost (parameter->getDefaultValue());

            // "on" comes last, so the band is switched on only once its shape is set.
            const std::pair<const char*, float> fitted[] = {
                { "type", (float) band.type }, { "freq", band.freq }, { "gain", band.gain }, { "q", band.q }, { "on", 1.0f },
            };
            for (const auto& [suffix, value] : fitted)
                setParameterPlain (bandParamId (b, suffix), value);

            ++written;
        }
    }, StateWork::Notice::parameters);
    return written;
}
