/*
 * Builds the final output of a piece from the processed main signal, the harmonic layer and the
 * untouched input. Two rings delay the dry and layer signals by the given latency, so they line up
 * with a main signal that already carries that delay. Each sample then passes through summing or
 * band audition, gain, dry/wet mix and delta, and is written back over the main channels. prepare
 * and reset come before the first process call; filter states, auto-gain and ring position persist
 * between pieces.
 */
#include "engine/OutputStage.h"
#include "engine/BandChoices.h"
#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

OutputStage::OutputStage()
{
    outputGainRamp.reset (0);
    outputGainRamp.setCurrentAndTargetValue (1.0f);
}

void OutputStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Resizing does not clear the rings; reset does that.
    dryRing.setSize (2, ringLength);
    layerRing.setSize (2, ringLength);
    outputGainRamp.reset (sampleRate, 0.03);
}

void OutputStage::reset() noexcept
{
    dryRing.clear();
    layerRing.clear();
    ringWritePos = 0;
    for (auto& channel : auditionState)
        channel[0] = channel[1] = 0.0f;
    autoGainPower[0] = autoGainPower[1] = 0.0f;
    autoGainFactor = 1.0f;
    // This jumps to unity without a ramp, so a gain set earlier has to be set again after a reset.
    outputGainRamp.setCurrentAndTargetValue (1.0f);
}

void OutputStage::setOutputGain (float gainDb) noexcept
{
    outputGainRamp.setTargetValue (std::pow (10.0f, gainDb * 0.05f));
}

void OutputStage::process (const PieceContext& piece, const EngineSettings& settings, const BandState* auditioned,
                           const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& layer, int latency,
                           float& autoGainDbMeter) noexcept
{
    const int n = piece.numSamples;
    const bool stereo = piece.numChannels == 2;
    // Adding ringLength keeps the index positive before the modulo: at write position 10 and
    // latency 64 the read lands on ringLength - 54. latency must lie between 0 and ringLength - 1.
    const int readOffset = ringLength - latency;

    const int audition = auditioned != nullptr ? piece.auditionBand : -1;
    SvfSection auditionFilter;
    bool auditionAddsLayer = false;
    if (audition >= 0)
    {
        const BandSettings& band = settings.bands[audition];
        const BandState& st = *auditioned;
        // Until the band has run, its smoothed frequency holds nothing usable, so the setting
        // stands in.
        const float freq = st.initialised ? std::exp (st.smoothedLogFreq) : band.freq;
        auditionFilter = regionSection (band.type, freq, band.q, 0.3f, sampleRate);
        auditionAddsLayer = band.kind == BandKind::harmonics || band.kind == BandKind::saturation;
    }

    // During an audition the factor is neither applied nor updated, and resumes afterwards from
    // where it stood.
    const bool autoGain = settings.autoGain && audition < 0;
    const float powerCoef = onePoleStep (1.5, sampleRate);
    const float gainCoef = onePoleStep (0.4, sampleRate);

    const float* dryIn[2] = { dry.getReadPointer (0), dry.getReadPointer (1) };
    const float* layerIn[2] = { layer.getReadPointer (0), layer.getReadPointer (1) };
    float* dryLine[2] = { dryRing.getWritePointer (0), dryRing.getWritePointer (1) };
    float* layerLine[2] = { layerRing.getWritePointer (0), layerRing.getWritePointer (1) };

    for (int i = 0; i < n; ++i)
    {
        const int writePos = ringWritePos;
        const int readPos = (writePos + readOffset) % ringLength;
        float dryNow[2], layerNow[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            // Written before the read below, so a latency of 0 returns the current sample.
            dryLine[ch][writePos] = dryIn[ch][i];
            layerLine[ch][writePos] = layerIn[ch][i];
            dryNow[ch] = dryLine[ch][readPos];
            layerNow[ch] = layerLine[ch][readPos];
        }
        ringWritePos = (writePos + 1) % ringLength;

        // Read both inputs before writing: with one channel they are the same sample.
        const float mainL = piece.channels[0][i];
        const float mainR = piece.channels[1][i];
        float outL, outR;

        if (audition < 0)
        {
            outL = layerNow[0];
            outR = layerNow[1];
            if (! settings.layerSolo)
            {
                outL += mainL;
                // In mono, outL already includes the main signal here, so the copy carries the
                // full sum.
                outR = stereo ? outR + mainR : outL;
            }

            if (settings.autoGain)
            {
                // Power is taken before the gain below, so auto-gain never reacts to its own
                // correction.
                autoGainPower[0] += (dryNow[0] * dryNow[0] + dryNow[1] * dryNow[1] - autoGainPower[0]) * powerCoef;
                autoGainPower[1] += (outL * outL + outR * outR - autoGainPower[1]) * powerCoef;
                // In silence the factor holds its last value, and the division never meets a zero.
                if (autoGainPower[0] > 1.0e-9f && autoGainPower[1] > 1.0e-12f)
                {
                    // The root turns a power ratio into an amplitude gain: output at four times
                    // the dry power gives 0.5. The limits are about -12 and +12 dB.
                    const float target = juce::jlimit (0.25f, 4.0f, std::sqrt (autoGainPower[0] / autoGainPower[1]));
                    autoGainFactor += (target - autoGainFactor) * gainCoef;
                }
            }
        }
        else
        {
            outL = svfSectionStep (auditionFilter, mainL, auditionState[0][0], auditionState[0][1]);
            outR = stereo ? svfSectionStep (auditionFilter, mainR, auditionState[1][0], auditionState[1][1]) : outL;
            if (auditionAddsLayer)
            {
                outL += layerNow[0];
                outR += layerNow[1];
            }
        }

        // The ramp moves one step per sample in every mode, so it keeps its timing during an
        // audition.
        const float gain = outputGainRamp.getNextValue() * (autoGain ? autoGainFactor : 1.0f);
        outL *= gain;
        outR *= gain;

        // Mixing after the gain keeps the dry share at its original level.
        if (settings.mix < 1.0f)
        {
            outL = dryNow[0] + (outL - dryNow[0]) * settings.mix;
            outR = dryNow[1] + (outR - dryNow[1]) * settings.mix;
        }

        // Taken after the mix, so the difference shrinks with it and is silent at mix 0.
        if (settings.delta)
        {
            outL -= dryNow[0];
            outR -= dryNow[1];
        }

        // With one channel, both pointers name the same buffer, so only the left result is stored.
        piece.channels[0][i] = outL;
        if (stereo)
            piece.channels[1][i] = outR;
    }

    autoGainDbMeter = settings.autoGain ? levelDb (autoGainFactor) : 0.0f;
}
