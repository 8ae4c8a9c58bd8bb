#pragma once

#include "engine/filter/BandFilterDesign.h"
#include "engine/core/DspMath.h"
#include "engine/core/HarmonicStates.h"

#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include <memory>

// The last argument and result of one costly function that a band evaluates once per control slice, so that
// a value that stays put is not worked out again. The result is the function's own, bit for bit.
struct CachedResult
{
    template <typename Function>
    float get (float x, Function&& function) noexcept
    {
        return get (x, 0, function);
    }

    // The same for a function of an argument and a slice length.
    template <typename Function>
    float get (float x, int32_t sliceLength, Function&& function) noexcept
    {
        if (! valid || length != sliceLength || ! sameBits (x, argument))
        {
            argument = x;
            length = sliceLength;
            result = function (x);
            valid = true;
        }
        return result;
    }

    float argument = 0.0f, result = 0.0f;
    int32_t length = 0;
    bool valid = false;
};

// exp of a per-slice argument, kept while the argument stays put.
inline float cachedExp (CachedResult& cache, float x) noexcept
{
    return cache.get (x, [] (float v) { return std::exp (v); });
}

// What a band's control step (stepBandControl, BandControl.h) moves, kept from slice to slice: the smoothed
// gain, harm, sustain and motion step, the attack level and the motion factor.
struct BandControlState
{
    float gain = 0.0f, harm = 0.0f, sustain = 0.0f, step = 1.0f;
    float attack = 0.0f;
    float motionFactor = 1.0f;
    bool glides = false;   // they glide in this slice (not in the band's first)
};

// Everything one band keeps from slice to slice. A default-constructed record holds the reset values;
// `resetKeepingOversampler` returns a band to them without touching its oversampler object.
struct BandState
{
    BandFilterDesign design;
    bool designValid = false;
    int32_t designedType = -1, designedSlope = -1;
    float designedFreq = 0.0f, designedGainDb = 0.0f, designedQ = 0.0f;   // the other inputs of the design
    SvfStepCoefs designSteps[4] {};   // the per-sample constants of the design's sections
    float cascadeState[2][4][2] {};
    float firstOrderState[2] {};

    float smoothedLogFreq = 0.0f, smoothedQ = 1.0f;
    BandControlState control;
    float harmonicAmount = 0.0f;
    bool initialised = false;

    float detectorState[2] {};
    float detectorEnvelope = 0.0f, fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    float detectorDb = 0.0f, transientTarget = 0.0f;   // the detector's level and transient level this slice

    // Band control of the current slice: the band runs (on and not bypassed), its live frequency and the
    // prewarped coefficient of that frequency.
    bool controlled = false;
    float liveFreq = 1000.0f, liveG = 0.0f;

    // Per-slice values of the band control, kept while their inputs stay put.
    struct ControlCache
    {
        CachedResult logFreq, liveFreq, liveG, smoothing, attackRise, attackFall, punchSlow, punchWeight;
        CachedResult followers[3][2];   // level, fast and slow follower: attack and release coefficient

        // The detector filter's per-sample constants and the type, prewarped frequency and Q they were
        // worked out for.
        struct DetectorFilter
        {
            bool valid = false;
            int32_t type = 0;
            float g = 0.0f, q = 0.0f;
            SvfStepCoefs coefs {};
        } detector;
    } cache;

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
