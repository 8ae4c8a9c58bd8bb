/*
 * Combines the main signal, the dry input and the harmonic layer into the final output, written
 * over the main channels. Dry and layer go into two rings that share one write position and are
 * read back the given latency later, which lines them up with the main signal. A short loop
 * handles plain stereo playback; the other loop handles audition, layer solo, auto gain, ramped
 * gain, mix and delta. prepare() sizes the rings, so it has to come before reset() and process().
 */
#include "engine/stages/OutputStage.h"
#include "engine/core/BandChoices.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

OutputStage::OutputStage()
{
    // Zero steps means a new target takes effect at once until prepare() sets the ramp length.
    outputGainRamp.reset (0);
    outputGainRamp.setCurrentAndTargetValue (1.0f);
}

void OutputStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // setSize is not asked to clear the samples; zeroing the rings is left to reset().
    dryRing.setSize (2, ringLength);
    layerRing.setSize (2, ringLength);
    outputGainRamp.reset (sampleRate, 0.03);
}

// Returns the output gain to unity as well, target included, so the wanted gain has to be set
// again with setOutputGain() afterwards.
void OutputStage::reset() noexcept
{
    dryRing.clear();
    layerRing.clear();
    ringWritePos = 0;
    for (auto& channel : auditionState)
        channel[0] = channel[1] = 0.0f;
    autoGainPower[0] = autoGainPower[1] = 0.0f;
    autoGainFactor = 1.0f;
    outputGainRamp.setCurrentAndTargetValue (1.0f);
}

void OutputStage::setOutputGain (float gainDb) noexcept
{
    outputGainRamp.setTargetValue (std::pow (10.0f, gainDb * 0.05f));
}

namespace
{
// Writes n samples into a ring from position writePos on, in at most two contiguous blocks.
void writeToRing (float* ring, int ringLength, int writePos, const float* source, int n) noexcept
{
    // With writePos 16800 in a ring of 16896, 128 samples split into 96 up to the end and 32 from
    // the start. n must not exceed the ring length.
    const int first = std::min (n, ringLength - writePos);
    std::copy (source, source + first, ring + writePos);
    std::copy (source + first, source + n, ring);
}
} // namespace

void OutputStage::process (const PieceContext& piece, const EngineSettings& settings, const BandState* auditioned,
                           const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& layer, int latency,
                           float& autoGainDbMeter) noexcept
{
    const int n = piece.numSamples;
    const bool stereo = piece.numChannels == 2;

    // Audition needs both a band state and a band index; with a null state the piece plays
    // normally.
    const int audition = auditioned != nullptr ? piece.auditionBand : -1;
    SvfSection auditionFilter;
    bool auditionAddsLayer = false;
    if (audition >= 0)
    {
        const BandSettings& band = settings.bands[audition];
        const BandState& st = *auditioned;
        // The band's smoothed frequency is kept as a logarithm. Following it lets the audition
        // filter glide with the band; until the band is initialised the setting is used.
        const float freq = st.initialised ? std::exp (st.smoothedLogFreq) : band.freq;
        auditionFilter = regionSection (band.type, freq, band.q, 0.3f, sampleRate);
        // These kinds produce their sound in the layer, so filtering the main signal alone would
        // leave their overtones out of the audition.
        auditionAddsLayer = band.kind == BandKind::harmonics || band.kind == BandKind::saturation;
    }

    // Audition pauses auto gain: the factor is neither updated nor applied, but it is kept for
    // when audition ends.
    const bool autoGain = settings.autoGain && audition < 0;
    const float powerCoef = onePoleStep (1.5, sampleRate);
    const float gainCoef = onePoleStep (0.4, sampleRate);

    // The settings in locals: the output pointers could otherwise alias them, forcing a reload per sample.
    const bool layerSolo = settings.layerSolo;
    const float mix = settings.mix;
    const bool mixing = mix < 1.0f;
    const bool delta = settings.delta;

    // While the ramp rests, every sample's gain is its target.
    const bool ramping = outputGainRamp.isSmoothing();
    const float steadyGain = outputGainRamp.getTargetValue();
    // Any option that needs the dry signal, a filter, a moving gain or mono handling rules out the
    // short loop. The rings are filled in either case, so switching an option on later finds its
    // history in place.
    const bool plain = audition < 0 && ! layerSolo && ! autoGain && ! ramping && ! mixing && ! delta && stereo;

    // The whole piece goes into the rings first: a read lags its write by at most the longest latency,
    // and the ring is longer than that and a piece, so no read sees a sample written after it.
    jassert (latency >= 0 && latency <= ringLength - n);
    const int writeStart = ringWritePos;
    for (int ch = 0; ch < 2; ++ch)
    {
        writeToRing (dryRing.getWritePointer (ch), ringLength, writeStart, dry.getReadPointer (ch), n);
        writeToRing (layerRing.getWritePointer (ch), ringLength, writeStart, layer.getReadPointer (ch), n);
    }
    ringWritePos = (writeStart + n) % ringLength;

    float* outLeft = piece.channels[0];
    float* outRight = piece.channels[1];

    // The delayed samples are read in at most two contiguous runs.
    int readPos = (writeStart + ringLength - latency) % ringLength;
    for (int runStart = 0; runStart < n;)
    {
        // A run ends at the end of the piece or of the ring, whichever comes first. With readPos
        // 16800 and n = 256, the first run has 96 samples; the second starts at ring index 0 with
        // offset -96, so sample 96 reads index 0.
        const int runLength = std::min (n - runStart, ringLength - readPos);
        const int offset = readPos - runStart;
        const float* dryRingL = dryRing.getReadPointer (0);
        const float* dryRingR = dryRing.getReadPointer (1);
        const float* layerRingL = layerRing.getReadPointer (0);
        const float* layerRingR = layerRing.getReadPointer (1);

        // The usual case, in a loop of its own: the layer added to both main channels at a steady gain.
        if (plain)
        {
            for (int i = runStart; i < runStart + runLength; ++i)
            {
                outLeft[i] = (layerRingL[i + offset] + outLeft[i]) * steadyGain;
                outRight[i] = (layerRingR[i + offset] + outRight[i]) * steadyGain;
            }
            runStart += runLength;
            readPos = 0;
            continue;
        }

        for (int i = runStart; i < runStart + runLength; ++i)
        {
            const float dryNowL = dryRingL[i + offset], dryNowR = dryRingR[i + offset];
            const float layerNowL = layerRingL[i + offset], layerNowR = layerRingR[i + offset];

            // Read both inputs before writing: with one channel they are the same sample.
            const float mainL = outLeft[i];
            const float mainR = outRight[i];
            float outL, outR;

            if (audition < 0)
            {
                // The layer is the starting point, and solo simply leaves out the main signal.
                // With one channel the right value just mirrors the left and is not written out.
                outL = layerNowL;
                outR = layerNowR;
                if (! layerSolo)
                {
                    outL += mainL;
                    outR = stereo ? outR + mainR : outL;
                }

                if (autoGain)
                {
                    // Both powers are measured before output gain and mix, so those controls do
                    // not feed back into the auto gain.
                    autoGainPower[0] += (dryNowL * dryNowL + dryNowR * dryNowR - autoGainPower[0]) * powerCoef;
                    autoGainPower[1] += (outL * outL + outR * outR - autoGainPower[1]) * powerCoef;
                    // Near silence the ratio says nothing useful, so the factor holds its last
                    // value.
                    if (autoGainPower[0] > 1.0e-9f && autoGainPower[1] > 1.0e-12f)
                    {
                        // The root turns a power ratio into an amplitude factor: dry 0.04 against
                        // output 0.16 gives 0.5. The limits are about -12 and +12 dB.
                        const float target = juce::jlimit (0.25f, 4.0f, std::sqrt (autoGainPower[0] / autoGainPower[1]));
                        autoGainFactor += (target - autoGainFactor) * gainCoef;
                    }
                }
            }
            else
            {
                // Only the main signal passes the audition filter; the layer is added after it,
                // unfiltered.
                outL = svfSectionStep (auditionFilter, mainL, auditionState[0][0], auditionState[0][1]);
                outR = stereo ? svfSectionStep (auditionFilter, mainR, auditionState[1][0], auditionState[1][1]) : outL;
                if (auditionAddsLayer)
                {
                    outL += layerNowL;
                    outR += layerNowR;
                }
            }

            // One ramp step per sample serves both channels. A ramp that ends inside the piece
            // goes on returning its target.
            const float rampGain = ramping ? outputGainRamp.getNextValue() : steadyGain;
            const float gain = rampGain * (autoGain ? autoGainFactor : 1.0f);
            outL *= gain;
            outR *= gain;

            if (mixing)
            {
                // Blending comes after the gain, so the dry share keeps its original level: dry
                // 0.4, output 0.8 and mix 0.25 give 0.5.
                outL = dryNowL + (outL - dryNowL) * mix;
                outR = dryNowR + (outR - dryNowR) * mix;
            }

            if (delta)
            {
                // Subtracting after the mix leaves the change scaled by mix; the same numbers give
                // 0.1.
                outL -= dryNowL;
                outR -= dryNowR;
            }

            outLeft[i] = outL;
            if (stereo)
                outRight[i] = outR;
        }

        runStart += runLength;
        // A second run can only begin after the ring wrapped, hence at index 0.
        readPos = 0;
    }

    // During audition the meter goes on showing the held factor.
    autoGainDbMeter = settings.autoGain ? levelDb (autoGainFactor) : 0.0f;
}
