/*
 * Makes overtones for the bands and adds them to a separate layer, in two phases per piece.
 * analyse runs slice by slice in rising order and stores each band's filtered signal, envelope and
 * weight ramp at their positions in the piece. generate runs once after the slices: it shapes the
 * stored signal at the oversampled rate, filters it, mixes it into the layer and updates the
 * meters. The per-band marks writtenUpTo, visited and zeroWeightsUpTo link the two, so that
 * stretches without analysis are filled with silence only when something will read them.
 */
#include "engine/core/BandChoices.h"
#include "engine/stages/HarmonicGenerator.h"
#include "engine/filter/BandFilterDesign.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

float harmonicAmountOf (const BandSettings& set, const BandState& st) noexcept
{
    if (set.kind == BandKind::harmonics || set.kind == BandKind::saturation)
        return juce::jlimit (0.0f, 1.25f, st.control.gain / 24.0f);

    if (set.kind == BandKind::eq)
    {
        switch (set.type)
        {
            case BandFilterType::bell:
            case BandFilterType::lowShelf:
            case BandFilterType::highShelf:
            case BandFilterType::bandPass:
            case BandFilterType::tilt:
                return st.control.harm;
            default:
                break;
        }
    }
    return 0.0f;
}

namespace
{
// Both analyse and generate ask this, so they agree on whether the second channel holds a signal
// or filler.
bool generatesStereoPair (const BandSettings& set, int numChannels) noexcept
{
    return set.place == BandPlace::stereo && numChannels == 2;
}
} // namespace

HarmonicGenerator::HarmonicGenerator()
{
    buildFundamentalGainTable (fundamentalGainTable);
}

void HarmonicGenerator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Band b owns channels 2b and 2b + 1, and one row of ramps. Rows are enginePieceSize long, so
    // a piece must not be longer than that.
    inPhase.setSize (2 * engineNumBands, enginePieceSize);
    envelope.setSize (2 * engineNumBands, enginePieceSize);
    ramps.assign ((size_t) (engineNumBands * enginePieceSize), 0.0f);
    reset();
}

void HarmonicGenerator::reset() noexcept
{
    // setSize leaves new memory uninitialised; nothing reads these before a slice writes them, but a reset
    // generator holds no trace of earlier audio.
    inPhase.clear();
    envelope.clear();
    std::fill (ramps.begin(), ramps.end(), 0.0f);
    std::fill (std::begin (writtenUpTo), std::end (writtenUpTo), 0);
    std::fill (std::begin (visited), std::end (visited), false);
    // The weights of a band without analysis are known to be zero from 0 up to this position; the
    // ramps were just cleared, so that is the whole row.
    std::fill (std::begin (zeroWeightsUpTo), std::end (zeroWeightsUpTo), enginePieceSize);
}

// Fills positions from up to, but not including, to. The envelope is 1 rather than 0 because
// generate divides by it; the zero ramp is what mutes the stretch.
void HarmonicGenerator::writeSilence (int b, int from, int to) noexcept
{
    if (from >= to)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (inPhase.getWritePointer (2 * b + ch) + from, inPhase.getWritePointer (2 * b + ch) + to, 0.0f);
        std::fill (envelope.getWritePointer (2 * b + ch) + from, envelope.getWritePointer (2 * b + ch) + to, 1.0f);
    }
    float* ramp = ramps.data() + (size_t) (b * enginePieceSize);
    std::fill (ramp + from, ramp + to, 0.0f);
}

// Slices must come in rising order, since the filter states, the ramp and writtenUpTo all continue
// from the one before. For a band that is only its filter, BandEngine::finishSteadyBands calls
// this once, with the last slice; the visited mark is then still enough for generate to clear old
// weights over the whole piece.
void HarmonicGenerator::analyse (PieceContext& piece, const BandSlice& slice, const EngineSettings& settings,
                                 BandState& st, const juce::AudioBuffer<float>& dry) noexcept
{
    const int b = slice.band;
    const BandSettings& set = settings.bands[b];
    const int start = slice.start, m = slice.length;

    const float amount = harmonicAmountOf (set, st);
    st.harmonicAmount = amount;

    // A slice that is not analysed generates silence, should the band be active elsewhere in the piece;
    // that silence is written when the band is analysed later in the piece, or by generate.
    visited[b] = true;
    if (! harmonicsHeard (settings.layerOn, amount))
        return;

    // Fills the gap left by skipped slices: if the band was last written up to 64 and this slice
    // starts at 192, positions 64 to 191 become silence. It must come before the ramp below, which
    // reads the weight just before start.
    writeSilence (b, writtenUpTo[b], start);
    writtenUpTo[b] = start + m;
    // The row is about to hold real weights, so the next piece without analysis has to clear it
    // from the beginning.
    zeroWeightsUpTo[b] = 0;
    piece.harmonicActive[b] = true;

    float* phaseOut[2] = { inPhase.getWritePointer (2 * b) + start, inPhase.getWritePointer (2 * b + 1) + start };
    float* envelopeOut[2] = { envelope.getWritePointer (2 * b) + start,
                              envelope.getWritePointer (2 * b + 1) + start };
    float* ramp = ramps.data() + (size_t) (b * enginePieceSize) + (size_t) start;

    // Weight ramp across the slice, continuing from the previous slice (or from the motion factor the
    // band had before this slice at the start of a piece).
    const float weight = targetWeight (set.target, st.control.attack);
    const float rampEnd = weight * st.control.motionFactor;
    // At start 0 ramp[-1] would lie outside this band's row, hence the other source. After a
    // skipped slice it reads the zero from writeSilence, so the overtones fade in.
    const float rampStart = start > 0 ? ramp[-1] : slice.previousMotionFactor * weight;
    for (int j = 0; j < m; ++j)
        ramp[j] = rampStart + (rampEnd - rampStart) * (float) (j + 1) / (float) m;

    const SvfSection region = regionSection (set.type, slice.liveFreq, st.smoothedQ,
                                             set.kind == BandKind::harmonics ? 0.7f : 0.5f, sampleRate);
    const float* dryL = dry.getReadPointer (0) + start;
    const float* dryR = dry.getReadPointer (1) + start;
    const bool pair = generatesStereoPair (set, piece.numChannels);

    for (int ch = 0; ch < (pair ? 2 : 1); ++ch)
    {
        HarmonicChannelState& gs = st.generation[ch];

        for (int i = 0; i < m; ++i)
        {
            // A stereo pair generates each channel on its own; every other place one signal.
            const float x = set.place == BandPlace::stereo ? (ch == 0 ? dryL[i] : dryR[i])
                                                           : placeInput (set.place, dryL[i], dryR[i]);

            const float filtered = svfSectionStep (region, x, gs.analysis[0], gs.analysis[1]);
            float in = 0.0f, quadrature = 0.0f;
            phaseNetworkStep (gs.network, filtered, in, quadrature);
            phaseOut[ch][i] = in;
            envelopeOut[ch][i] = analyticEnvelope (in, quadrature);
        }
    }

    if (! pair)
    {
        // The oversampler in generate takes both channels even when one is used, so the second
        // must not hold old audio.
        std::fill (phaseOut[1], phaseOut[1] + m, 0.0f);
        std::fill (envelopeOut[1], envelopeOut[1] + m, 1.0f);
    }
}

// Call once per piece, after its last analyse. Bands that are off pass through here too, so that
// their marks are cleared and their meters fall.
void HarmonicGenerator::generate (const PieceContext& piece, const EngineSettings& settings,
                                  BandState (&bands)[engineNumBands], juce::AudioBuffer<float>& layer,
                                  float* rmsMeters) noexcept
{
    const int n = piece.numSamples;
    const bool stereoInput = piece.numChannels == 2;
    const float sr = (float) sampleRate;

    for (int b = 0; b < engineNumBands; ++b)
    {
        const BandSettings& set = settings.bands[b];
        BandState& st = bands[b];

        // The marks are read and cleared together, so the next piece starts counting at 0
        // whichever branch follows.
        const bool wasVisited = visited[b];
        const int written = writtenUpTo[b];
        visited[b] = false;
        writtenUpTo[b] = 0;

        if (! piece.harmonicActive[b])
        {
            // Every slice of the piece left silence: of the buffers only the weights can be read from outside.
            if (wasVisited && zeroWeightsUpTo[b] < n)
            {
                float* ramp = ramps.data() + (size_t) (b * enginePieceSize);
                std::fill (ramp + zeroWeightsUpTo[b], ramp + n, 0.0f);
                zeroWeightsUpTo[b] = n;
            }

            st.harmonicRmsState *= 0.9f;
            rmsMeters[b] = st.harmonicRmsState;
            continue;
        }

        // Covers the slices after the last one analysed; the gaps before it were filled by
        // analyse.
        writeSilence (b, written, n);

        float* channels[2] = { inPhase.getWritePointer (2 * b), inPhase.getWritePointer (2 * b + 1) };
        const float* baseChannels[2] = { channels[0], channels[1] };
        // The band must already own an oversampler prepared for two channels and n samples.
        auto up = st.oversampler->processSamplesUp (juce::dsp::AudioBlock<const float> (baseChannels, 2, (size_t) n));
        const int factor = (int) (up.getNumSamples() / (size_t) n);
        const int generated = generatesStereoPair (set, piece.numChannels) ? 2 : 1;

        const bool harmonicsKind = set.kind == BandKind::harmonics;
        // The amount left by the last slice counts for the whole piece; changes inside the piece
        // come only through the ramp.
        const float amount = st.harmonicAmount;
        const float freq = std::exp (st.smoothedLogFreq);
        const float* ramp = ramps.data() + (size_t) (b * enginePieceSize);

        // Harmonics: the flavour row as stored, each harmonic fading out between 14 and 17 kHz of its own
        // frequency. Saturation: the drive per unit of ramp.
        float weights[numFlavourHarmonics] {};
        if (harmonicsKind)
        {
            const float* row = harmonicFlavours[juce::jlimit (0, numHarmonicFlavours - 1, (int) set.hmode)];
            // At 5000 Hz harmonic 2 (10 kHz) keeps its full weight, harmonic 3 (15 kHz) gets two
            // thirds and harmonic 4 (20 kHz) none.
            for (int j = 0; j < numFlavourHarmonics; ++j)
                weights[j] = row[j] * juce::jlimit (0.0f, 1.0f, (17000.0f - (float) (j + 2) * freq) / 3000.0f);
        }
        // An amount of 0.25 gives 0.125, which is a drive of 0.75 at ramp 1; amounts above 1 drive
        // no harder than 1.
        const float drivePerRamp = std::pow (std::min (amount, 1.0f), 1.5f);

        for (int ch = 0; ch < generated; ++ch)
        {
            float* x = up.getChannelPointer ((size_t) ch);
            const float* env = envelope.getReadPointer (2 * b + ch);

            for (int i = 0; i < n; ++i)
            {
                // The floor keeps the divisions by e finite when the input is silent.
                const float e = std::max (env[i], 1.0e-9f);
                const float r = ramp[i];
                float* os = x + i * factor;

                if (harmonicsKind)
                {
                    const float scale = e * amount * 0.9f * r;
                    // Dividing by the envelope brings the wave to about unit height, the range in
                    // which Chebyshev polynomials turn a cosine into its harmonics. The envelope
                    // is held for factor samples, so peaks between can overshoot and are clamped.
                    // The scale then restores the level.
                    for (int j = 0; j < factor; ++j)
                        os[j] = scale * chebyshevHarmonics (weights, juce::jlimit (-1.0f, 1.0f, os[j] / e));
                    continue;
                }

                const float drive = r * 6.0f * drivePerRamp;
                // Written as a negation so that a NaN drive also ends in silence.
                if (! (drive >= 0.001f))
                {
                    std::fill (os, os + factor, 0.0f);
                    continue;
                }

                // The shaped signal with its fundamental taken out: only the overtones remain.
                const float fundamental = fundamentalGain (fundamentalGainTable, set.character, drive);
                for (int j = 0; j < factor; ++j)
                {
                    const float v = juce::jlimit (-1.25f, 1.25f, os[j] / e);
                    // Dividing by the fundamental's gain brings it back to the height it has in v,
                    // so subtracting v removes it. With a shaped value of 0.6, a gain of 0.5, v =
                    // 1 and e = 0.5 the result is 0.1.
                    os[j] = (shapeSample (set.character, drive * v) / fundamental - v) * e;
                }
            }
        }

        juce::dsp::AudioBlock<float> down (channels, 2, (size_t) n);
        st.oversampler->processSamplesDown (down);

        // Clean-up: a high-pass below the overtones, and for Harmonics bands and the Tape character a gentle
        // low-pass on top.
        const bool lowType = set.type == BandFilterType::lowShelf || set.type == BandFilterType::lowCut;
        // For a Harmonics band at 1000 Hz the corner is 1410 Hz, between the fundamental and
        // harmonic 2 at 2000 Hz. Low shelves and low cuts work on everything below their
        // frequency, so their corner stays at 25 Hz.
        const float highPassFreq = lowType ? 25.0f : freq * (harmonicsKind ? 1.41f : 0.5f);
        const SvfSection highPass = regionSection (BandFilterType::highCut, highPassFreq, 1.0f, 0.5f, sampleRate);
        const bool lowPass = harmonicsKind || set.character == SaturationCharacter::tape;
        const float lowPassFreq = harmonicsKind ? juce::jlimit (3000.0f, 18000.0f, 7.0f * freq) : 9000.0f;
        const float lowPassCoef = 1.0f - std::exp (-2.0f * pi * lowPassFreq / sr);

        float sumSquares = 0.0f;
        for (int ch = 0; ch < generated; ++ch)
        {
            HarmonicChannelState& gs = st.generation[ch];
            float* y = channels[ch];
            for (int i = 0; i < n; ++i)
            {
                float v = svfSectionStep (highPass, y[i], gs.cleanUp[0], gs.cleanUp[1]);
                if (lowPass)
                {
                    gs.cleanUpLow += (v - gs.cleanUpLow) * lowPassCoef;
                    v = gs.cleanUpLow;
                }
                y[i] = v;
                sumSquares += v * v;
            }
        }

        // Auditioning another band only keeps this one out of the layer; its filters and meter
        // have run all the same.
        if (piece.auditionBand < 0 || piece.auditionBand == b)
        {
            const float* g0 = channels[0];
            const float* g1 = generated == 2 ? channels[1] : channels[0];
            float* layerL = layer.getWritePointer (0);
            float* layerR = layer.getWritePointer (1);

            // Where each place puts the band's overtones in the layer: left and right factors of g0
            // (Stereo uses g1 on the right).
            float toLeft = 1.0f, toRight = 1.0f;
            switch (set.place)
            {
                // Opposite signs cancel in the sum of left and right, so the overtones stay in the
                // side signal. With mono input, left and right places feed both sides alike.
                case BandPlace::side:  toRight = -1.0f; break;
                case BandPlace::left:  toRight = stereoInput ? 0.0f : 1.0f; break;
                case BandPlace::right: toLeft = stereoInput ? 0.0f : 1.0f; break;
                default: break;
            }

            for (int i = 0; i < n; ++i)
            {
                layerL[i] += toLeft * g0[i];
                layerR[i] += toRight * g1[i];
            }
        }

        const float rms = std::sqrt (sumSquares / (float) (n * generated));
        // The meter jumps up at once and falls by a tenth per piece: from 0.5 to 0.45, then 0.405.
        st.harmonicRmsState = std::max (st.harmonicRmsState * 0.9f, rms);
        rmsMeters[b] = st.harmonicRmsState;
    }
}
