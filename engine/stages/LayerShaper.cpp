/*
 * Shapes the summed harmonic layer in place, one piece per call. A piece runs through the optional
 * high- and low-pass, the punch factor driven by the mono input, the width and the gain, in that
 * order, and the result also yields the mono feed and the meter level. Filter memories, punch
 * followers and the meter carry over between pieces; coefficients are recomputed from the settings
 * on every call. A provably silent piece bypasses the sample loop.
 */
#include "engine/stages/LayerShaper.h"
#include "engine/filter/BandFilterDesign.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// True when every value is +0 (bit pattern 0; -0 does not count).
bool allPositiveZero (const float* values, int n) noexcept
{
    // ORs the raw bits together and tests once after the loop; a single -0 sets the sign bit and
    // makes the result false.
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t b;
        std::memcpy (&b, values + i, sizeof (b));
        bits |= b;
    }
    return bits == 0;
}

// True when a filter whose states are all +0 stays there, with +0 out, on a +0 input: then a silent
// input leaves the filter exactly as it is, sample after sample.
bool restsOnSilence (const SvfSection& section, const float (&states)[2][2]) noexcept
{
    if (! allPositiveZero (&states[0][0], 4))
        return false;

    // The trial step runs on local copies, so the real filter memory stays untouched. Non-finite
    // coefficients would turn the zeros into NaN and fail the test.
    float ic1eq = 0.0f, ic2eq = 0.0f;
    const float out = svfSectionStep (section, 0.0f, ic1eq, ic2eq);
    const float probe[3] = { out, ic1eq, ic2eq };
    return allPositiveZero (probe, 3);
}
} // namespace

void LayerShaper::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void LayerShaper::reset() noexcept
{
    state = LayerShapeState();
    rmsState = 0.0f;
}

void LayerShaper::process (const PieceContext& piece, const EngineSettings& settings, juce::AudioBuffer<float>& layer,
                           const float* monoInput, float* feed, float& rmsMeter) noexcept
{
    LayerShapeState& ls = state;
    const int n = piece.numSamples;
    const double sr = sampleRate;

    // Decibels to a linear factor: -6 dB gives 10^-0.3, about 0.5. With the layer off the gain is
    // 0, but the loop below can still run, so the detectors stay current.
    const float gain = settings.layerOn ? std::pow (10.0f, settings.layerDb * 0.05f) : 0.0f;
    // Cut-offs at the ends of the range (21 Hz and below, 19900 Hz and above) switch the filter
    // out; its states then stay frozen.
    const bool useHighPass = settings.layerLow > 21.0f;
    const bool useLowPass = settings.layerHigh < 19900.0f;
    const SvfSection highPass = regionSection (BandFilterType::highCut, settings.layerLow, 1.0f, 0.5f, sr);
    const SvfSection lowPass = regionSection (BandFilterType::lowCut, settings.layerHigh, 1.0f, 0.5f, sr);

    const float punch = settings.layerPunch;
    const float fastAttack = onePolePolePrecise (0.0005, sr), fastRelease = onePolePolePrecise (0.03, sr);
    const float slowAttack = onePolePolePrecise (0.015, sr), slowRelease = onePolePolePrecise (0.2, sr);

    const bool widen = piece.numChannels == 2 && settings.layerWidth != 1.0f;
    const float width = settings.layerWidth;

    float* left = layer.getWritePointer (0);
    float* right = layer.getWritePointer (1);
    float sumSquares = 0.0f;

    // A silent layer (+0 throughout) through resting filters, no punch, a finite width and gain comes out
    // as the same +0 samples with a +0 feed: the per-sample pass is skipped.
    const bool silent = punch == 0.0f && std::isfinite (width) && std::isfinite (gain) && gain >= 0.0f
                        && (! useHighPass || restsOnSilence (highPass, ls.highPass))
                        && (! useLowPass || restsOnSilence (lowPass, ls.lowPass))
                        && allPositiveZero (left, n) && allPositiveZero (right, n);
    // The layer is already +0 here, so just the feed needs writing. The meter still decays below,
    // because the sum of squares stays 0.
    if (silent)
        std::fill (feed, feed + n, 0.0f);

    for (int i = silent ? n : 0; i < n; ++i)
    {
        float l = left[i], r = right[i];

        if (useHighPass)
        {
            l = svfSectionStep (highPass, l, ls.highPass[0][0], ls.highPass[0][1]);
            r = svfSectionStep (highPass, r, ls.highPass[1][0], ls.highPass[1][1]);
        }
        if (useLowPass)
        {
            l = svfSectionStep (lowPass, l, ls.lowPass[0][0], ls.lowPass[0][1]);
            r = svfSectionStep (lowPass, r, ls.lowPass[1][0], ls.lowPass[1][1]);
        }

        if (punch != 0.0f)
        {
            const float d = std::abs (monoInput[i]);
            // The coefficient is the share of the old distance that is kept, with separate values
            // for rising and falling input. The fast follower leads the slow one on an attack, and
            // transientLevel turns that difference into the punch drive.
            ls.punchFast = d + (ls.punchFast - d) * (d > ls.punchFast ? fastAttack : fastRelease);
            ls.punchSlow = d + (ls.punchSlow - d) * (d > ls.punchSlow ? slowAttack : slowRelease);
            const float t = transientLevel (ls.punchFast, ls.punchSlow);
            ls.punchLevel += (t - ls.punchLevel) * 0.01f;

            const float q = ls.punchLevel;
            // Positive punch lowers the layer between attacks and raises it on them: punch 0.5
            // gives 0.5 at q = 0 and 1.4 at q = 1. Negative punch ducks the attacks instead: -0.5
            // gives 1 at q = 0 and 0.5 at q = 1.
            const float factor = punch > 0.0f ? 1.8f * punch * q + 1.0f - punch : 1.0f + punch * q;
            l *= factor;
            r *= factor;
        }

        if (widen)
        {
            // Scaling the side signal alone leaves the mono sum unchanged; width 0 makes both
            // channels equal.
            const float mid = (l + r) * 0.5f;
            const float side = (l - r) * 0.5f * width;
            l = mid + side;
            r = mid - side;
        }

        l *= gain;
        r *= gain;
        left[i] = l;
        right[i] = r;
        sumSquares += l * l;
        feed[i] = (l + r) * 0.5f;
    }

    // The meter jumps up at once and falls by at most 8 % per piece: from 0.5, a silent piece
    // leaves 0.46.
    rmsState = std::max (rmsState * 0.92f, std::sqrt (sumSquares / (float) n));
    rmsMeter = rmsState;
}
