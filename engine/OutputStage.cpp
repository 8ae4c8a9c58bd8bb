#include "engine/BandChoices.h"
#include "engine/BandEngine.h"
#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

// The last two stages of a piece: the resonance suppressor on the main signal, then one pass per sample
// that delays the dry input and the harmonic layer by the suppressor's latency, so that mix, delta and
// auto gain compare aligned signals, and applies audition, layer solo, auto gain, output gain, mix and
// delta.

void BandEngine::runResonanceSuppressor (const PieceContext& piece, const EngineSettings& settings)
{
    if (settings.resoOn)
    {
        const ResonanceParams params { settings.resoDepth, settings.resoSharp, settings.resoSelect,
                                       settings.resoLo,    settings.resoHi,    settings.resoAtt,
                                       settings.resoRel,   settings.resoListen, settings.resoLift };
        float* channels[2] = { piece.channels[0], piece.channels[1] };
        resonance.process (channels, piece.numChannels, piece.numSamples, params, meters.resoReduction,
                           meters.resoActivity);
        resonanceCleared = false;
        return;
    }

    // Off: the main signal passes undelayed. Once after it switches off, the suppressor forgets what its
    // rings hold, so switching it on again never replays old audio, and its readouts fall to 0.
    if (resonanceCleared)
        return;

    resonance.reset();
    for (auto& reduction : meters.resoReduction)
        reduction.store (0.0f);
    meters.resoActivity.store (0.0f);
    resonanceCleared = true;
}

void BandEngine::processOutput (const PieceContext& piece, const EngineSettings& settings)
{
    const int n = piece.numSamples;
    const bool stereo = piece.numChannels == 2;
    const int latency = settings.resoOn ? getResonanceFftSize() : 0;
    const int readOffset = ringLength - latency;

    const int audition = piece.auditionBand;
    SvfSection auditionFilter;
    bool auditionAddsLayer = false;
    if (audition >= 0)
    {
        const BandSettings& band = settings.bands[audition];
        const BandState& st = bands[audition];
        const float freq = st.initialised ? std::exp (st.smoothedLogFreq) : band.freq;
        auditionFilter = regionSection (band.type, freq, band.q, 0.3f, sampleRate);
        auditionAddsLayer = band.kind == BandKind::harmonics || band.kind == BandKind::saturation;
    }

    const bool autoGain = settings.autoGain && audition < 0;
    const float powerCoef = onePoleStep (1.5, sampleRate);
    const float gainCoef = onePoleStep (0.4, sampleRate);

    const float* dryIn[2] = { dryCopy.getReadPointer (0), dryCopy.getReadPointer (1) };
    const float* layerIn[2] = { layerBus.getReadPointer (0), layerBus.getReadPointer (1) };
    float* dryLine[2] = { dryRing.getWritePointer (0), dryRing.getWritePointer (1) };
    float* layerLine[2] = { layerRing.getWritePointer (0), layerRing.getWritePointer (1) };

    for (int i = 0; i < n; ++i)
    {
        const int writePos = ringWritePos;
        const int readPos = (writePos + readOffset) % ringLength;
        float dry[2], layer[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            dryLine[ch][writePos] = dryIn[ch][i];
            layerLine[ch][writePos] = layerIn[ch][i];
            dry[ch] = dryLine[ch][readPos];
            layer[ch] = layerLine[ch][readPos];
        }
        ringWritePos = (writePos + 1) % ringLength;

        // Read both inputs before writing: with one channel they are the same sample.
        const float mainL = piece.channels[0][i];
        const float mainR = piece.channels[1][i];
        float outL, outR;

        if (audition < 0)
        {
            outL = layer[0];
            outR = layer[1];
            if (! settings.layerSolo)
            {
                outL += mainL;
                outR = stereo ? outR + mainR : outL;
            }

            if (settings.autoGain)
            {
                autoGainPower[0] += (dry[0] * dry[0] + dry[1] * dry[1] - autoGainPower[0]) * powerCoef;
                autoGainPower[1] += (outL * outL + outR * outR - autoGainPower[1]) * powerCoef;
                if (autoGainPower[0] > 1.0e-9f && autoGainPower[1] > 1.0e-12f)
                {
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
                outL += layer[0];
                outR += layer[1];
            }
        }

        const float gain = outputGainRamp.getNextValue() * (autoGain ? autoGainFactor : 1.0f);
        outL *= gain;
        outR *= gain;

        if (settings.mix < 1.0f)
        {
            outL = dry[0] + (outL - dry[0]) * settings.mix;
            outR = dry[1] + (outR - dry[1]) * settings.mix;
        }

        if (settings.delta)
        {
            outL -= dry[0];
            outR -= dry[1];
        }

        piece.channels[0][i] = outL;
        if (stereo)
            piece.channels[1][i] = outR;
    }

    meters.autoGainDb.store (settings.autoGain ? levelDb (autoGainFactor) : 0.0f);
}
