/*
 * Finishes the harmonic layer in place in layerBus, taking each sample through filters, punch,
 * width and gain in that order. It relies on earlier steps of the same piece: layerBus must
 * already hold the generated harmonics and pitchFeed the mono input. Filter states, punch
 * envelopes and the meter value carry over from piece to piece.
 */
#include "engine/BandEngine.h"
#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

// Shaping of the harmonic layer as a whole, once per piece: optional high- and low-pass, punch (the layer
// follows the input's attacks), stereo width and level; then the layer feed for the analyser and the
// layer level meter. The filters and the punch detector keep running while the layer is off, only the
// level is 0.

void BandEngine::shapeLayer (const PieceContext& piece, const EngineSettings& settings)
{
    LayerShapeState& ls = layerState;
    const int n = piece.numSamples;
    const double sr = sampleRate;

    const float gain = settings.layerOn ? std::pow (10.0f, settings.layerDb * 0.05f) : 0.0f;
    // Near the ends of the range the filters are left out altogether rather than run with almost
    // no effect.
    const bool useHighPass = settings.layerLow > 21.0f;
    const bool useLowPass = settings.layerHigh < 19900.0f;
    const SvfSection highPass = regionSection (BandFilterType::highCut, settings.layerLow, 1.0f, 0.5f, sr);
    const SvfSection lowPass = regionSection (BandFilterType::lowCut, settings.layerHigh, 1.0f, 0.5f, sr);

    const float punch = settings.layerPunch;
    // Times are in seconds: the fast pair reacts in 0.5 ms and lets go in 30 ms, the slow pair
    // takes 15 ms and 200 ms, so the two part at an attack.
    const float fastAttack = onePolePolePrecise (0.0005, sr), fastRelease = onePolePolePrecise (0.03, sr);
    const float slowAttack = onePolePolePrecise (0.015, sr), slowRelease = onePolePolePrecise (0.2, sr);

    const bool widen = piece.numChannels == 2 && settings.layerWidth != 1.0f;
    const float width = settings.layerWidth;

    float* left = layerBus.getWritePointer (0);
    float* right = layerBus.getWritePointer (1);
    float sumSquares = 0.0f;

    for (int i = 0; i < n; ++i)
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
            const float d = std::abs (pitchFeed[(size_t) i]);
            ls.punchFast = d + (ls.punchFast - d) * (d > ls.punchFast ? fastAttack : fastRelease);
            ls.punchSlow = d + (ls.punchSlow - d) * (d > ls.punchSlow ? slowAttack : slowRelease);
            const float t = transientLevel (ls.punchFast, ls.punchSlow);
            // Smooths the transient level over roughly 100 samples, so the gain factor doesn't
            // jump.
            ls.punchLevel += (t - ls.punchLevel) * 0.01f;

            const float q = ls.punchLevel;
            // Positive punch also lowers the layer between attacks: punch 0.5 gives 0.5 at q 0 and
            // 1.4 at q 1. Negative punch only ducks the attacks: -0.5 gives 1 at q 0 and 0.5 at q
            // 1.
            const float factor = punch > 0.0f ? 1.8f * punch * q + 1.0f - punch : 1.0f + punch * q;
            l *= factor;
            r *= factor;
        }

        if (widen)
        {
            const float mid = (l + r) * 0.5f;
            // Scaling only the side leaves the mono sum unchanged; width 0 makes both channels
            // equal.
            const float side = (l - r) * 0.5f * width;
            l = mid + side;
            r = mid - side;
        }

        l *= gain;
        r *= gain;
        left[i] = l;
        right[i] = r;
        sumSquares += l * l;
        // Uses the same write position as the input feed, so both feeds stay aligned sample for
        // sample.
        layerFeed[(size_t) (feedWritePos + i)] = (l + r) * 0.5f;
    }

    // The meter rises at once and falls by at most 8 % per piece. Both channels are summed but
    // divided by n alone, so two channels at RMS 0.1 read about 0.14. n must not be 0.
    layerRmsState = std::max (layerRmsState * 0.92f, std::sqrt (sumSquares / (float) n));
    meters.layerRms.store (layerRmsState);
}
