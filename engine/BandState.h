#pragma once

#include "engine/BandFilterDesign.h"
#include "engine/HarmonicStates.h"

#include <juce_dsp/juce_dsp.h>
#include <memory>

// Everything one band keeps from slice to slice. A default-constructed record holds the reset values;
// `resetKeepingOversampler` returns a band to them without touching its oversampler object.
struct BandState
{
    BandFilterDesign design;
    bool designValid = false;
    int32_t designedType = -1, designedSlope = -1;
    float cascadeState[2][4][2] {};
    float firstOrderState[2] {};

    float smoothedLogFreq = 0.0f, smoothedGain = 0.0f, smoothedQ = 1.0f, smoothedHarm = 0.0f;
    float smoothedSustain = 0.0f, smoothedStep = 1.0f;
    float harmonicAmount = 0.0f;
    bool initialised = false;

    float detectorState[2] {};
    float detectorEnvelope = 0.0f, fastEnvelope = 0.0f, slowEnvelope = 0.0f, attackLevel = 0.0f;
    float motionFactor = 1.0f;

    HarmonicChannelState generation[2];   // add-mode analysis and generation states, left and right

    float punchSlowLevel = -200.0f;
    float punchMean = 0.0f, punchWeightedGain = 0.0f, punchWeight = 0.0f;

    SvfCascadeState cutState {};    // harmonic cut-mode cascade

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    float harmonicRmsState = 0.0f;

    // Width, delay and reverb band states. Send filters keep two integrator states per channel.
    float haasFilterState[2] {};     // right channel only
    int32_t haasWriteIndex = 0;
    float delaySendState[2][2] {};
    float delayDampState[2] {};
    float reverbSendState[2][2] {};

    void resetKeepingOversampler() noexcept
    {
        auto kept = std::move (oversampler);
        *this = BandState();
        oversampler = std::move (kept);

        if (oversampler != nullptr)
            oversampler->reset();
    }
};
