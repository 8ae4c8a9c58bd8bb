/*
 * Adds harmonics of the followed note to the layer. Each piece first updates the held pitch, then
 * tunes the filters to it, computes the dip and gate curves once for all channels, and finally
 * runs each channel through band-passes, phase network, waveshaper and high-pass. Pitch, fades and
 * filter memories persist between pieces. prepare() must set the rate first, since every
 * coefficient derives from it.
 */
#include "engine/stages/PitchFollowGenerator.h"
#include "engine/filter/BandFilterDesign.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

void PitchFollowGenerator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
}

void PitchFollowGenerator::reset() noexcept
{
    state = PitchFollowState();
}

void PitchFollowGenerator::process (const PieceContext& piece, const EngineSettings& settings,
                                    const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& layer) noexcept
{
    PitchFollowState& gen = state;

    // Clearing the gate makes the harmonics fade in from zero when the generator resumes; the held
    // pitch and filter states stay. The negated comparison also stops on a NaN amount.
    if (! settings.pfOn || ! settings.layerOn || ! (settings.pfAmount > 0.001f) || piece.auditionBand >= 0)
    {
        gen.gate = 0.0f;
        return;
    }

    const float p = piece.pitch;
    const bool validNote = piece.followAllowed && settings.pfLow <= p && p <= settings.pfHigh
                           && piece.pitchConfidence > 0.45f;
    float gateTarget = 0.0f;

    if (validNote)
    {
        gateTarget = 1.0f;
        // A held pitch of 0 means no note yet, so the first one is adopted without a dip.
        if (gen.pitch <= 0.0f)
        {
            gen.pitch = p;
        }
        else if (std::abs (std::log (p / gen.pitch)) > 0.03f)
        {
            // A log ratio above 0.03, about half a semitone, counts as a new note: 440 to 454 Hz
            // jumps and starts a dip of about 336 samples at 48 kHz, while 440 to 450 Hz moves
            // halfway, to 445.
            gen.pitch = p;
            gen.crossfade = (int32_t) (sampleRate * 0.007);
        }
        else
        {
            gen.pitch += (p - gen.pitch) * 0.5f;
        }
    }

    // After a note is lost its pitch is kept, so this return applies just before the first one and
    // the gate can fade out over the old tuning.
    if (gen.pitch <= 0.0f)
        return;

    // Tuning for the piece: unity-peak band-passes with Q 2.5 at the note, a high-pass above it so the
    // fundamental does not leak into the layer.
    const SvfSection bandPass = regionSection (BandFilterType::bandPass, gen.pitch, 2.5f, 0.0f, sampleRate);
    const SvfSection highPass = regionSection (BandFilterType::highCut, 1.4f * gen.pitch, 1.0f, 0.5f, sampleRate);

    const int n = std::min (piece.numSamples, enginePieceSize);
    const double sr = sampleRate;
    const float dipFall = onePoleStep (0.001, sr), dipRise = onePoleStep (0.006, sr);
    const float gateRise = onePoleStep (0.01, sr), gateFall = onePoleStep (0.12, sr);

    for (int i = 0; i < n; ++i)
    {
        float x = 1.0f;
        if (gen.crossfade > 0)
        {
            x = 0.0f;
            --gen.crossfade;
        }
        // The dip falls with a 1 ms and recovers with a 6 ms time constant; the gate opens with 10
        // ms and closes with 120 ms.
        gen.dip += (x - gen.dip) * (gen.dip > x ? dipFall : dipRise);
        gen.gate += (gateTarget - gen.gate) * (gateTarget > gen.gate ? gateRise : gateFall);
        dips[i] = gen.dip;
        gates[i] = gen.gate;
    }

    const float weights[5] = { settings.pfH2, settings.pfH3, settings.pfH4, settings.pfH5, settings.pfH6 };
    const float level = settings.pfAmount * 0.8f;

    for (int ch = 0; ch < piece.numChannels; ++ch)
    {
        const float* in = dry.getReadPointer (ch);
        float* out = layer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
        {
            float y = svfSectionStep (bandPass, in[i], gen.bandPass[ch][0][0], gen.bandPass[ch][0][1]);
            y = svfSectionStep (bandPass, y, gen.bandPass[ch][1][0], gen.bandPass[ch][1][1]);

            float inPhase = 0.0f, quadrature = 0.0f;
            phaseNetworkStep (gen.network[ch], y, inPhase, quadrature);
            const float e = analyticEnvelope (inPhase, quadrature);
            // Dividing by the envelope leaves roughly the cosine of the phase, which Chebyshev
            // polynomials map to cosines of its multiples: 0.5 (60 degrees) gives -0.5 (120
            // degrees) for the second. Multiplying by e restores the level, so the harmonic
            // balance does not depend on loudness.
            const float u = juce::jlimit (-1.0f, 1.0f, inPhase / e);
            const float s = chebyshevHarmonics (weights, u) * e * gates[i] * dips[i] * level;
            out[i] += svfSectionStep (highPass, s, gen.highPass[ch][0], gen.highPass[ch][1]);
        }
    }

    // With one channel the loop filled just the left side; the copy gives later stereo readers
    // equal channels.
    if (piece.numChannels == 1)
        layer.copyFrom (1, 0, layer, 0, 0, n);
}
