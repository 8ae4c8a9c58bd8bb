#pragma once
// One band's control in one control slice, written once. The per-slice band control (BandControl.cpp) and
// the bands controlled after their piece (SteadyBands.cpp) step a band with stepBandControl; the live gain
// reads what eqLiveGainReads says it reads, and bandControlHolds, which decides that a band may be
// controlled after its piece, asks the same descriptions whether anything the step reads can move.

#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "engine/stages/BandState.h"
#include "engine/core/DspMath.h"
#include "engine/core/EngineRecords.h"
#include "engine/stages/HarmonicGenerator.h"

#include <cmath>

// What one control slice hands a band's control beside its settings and its state.
struct SliceControl
{
    float smoothing = 0.0f;           // step of gain, harm and sustain towards their settings
    float motionCoef = 0.0f;          // step of the motion step towards the pattern's value
    float stepValue = 1.0f;           // the motion pattern's value in this slice
    float rise = 0.0f, fall = 0.0f;   // the attack follower's poles over the slice (attack, decay)
};

// The motion pattern a band follows: its own steps or the global ones.
inline const float* motionStepsOf (const EngineSettings& settings, const BandSettings& set) noexcept
{
    return set.hasCustomSteps ? set.customSteps : settings.motionSteps;
}

// True when the motion factor stays 1 whatever steps the pattern takes: no motion, and steps that keep the
// smoothed step finite (0 x infinity would not be 0).
inline bool motionFactorHolds (const BandSettings& set, const float* steps, float smoothedStep) noexcept
{
    if (set.mot != 0.0f || ! std::isfinite (smoothedStep))
        return false;
    for (int k = 0; k < engineNumSteps; ++k)
        if (! std::isfinite (steps[k]))
            return false;
    return true;
}

// The values one control step moves, by reference: a band's own, or one lane of arrays across the bands
// (SteadyBands.cpp), so that a loop of steps over the lanes vectorises.
struct ControlValues
{
    float& gain;
    float& harm;
    float& sustain;
    float& step;
    float& attack;
    float& motionFactor;
};

// What they move towards: the band's settings and the transient level the slice's detector left.
struct ControlTargets
{
    float gain, harm, sustain, motion, transient;
};

inline ControlTargets controlTargets (const BandSettings& set, float transient) noexcept
{
    return { set.gain, set.harm, set.sus, set.mot, transient };
}

// One control slice of a band: gain, harm and sustain glide towards their settings and the motion step
// towards the pattern's value (in the band's first slice they start there), the attack level follows the
// transient level, and the motion factor follows the step.
inline void stepBandControl (ControlValues v, const ControlTargets& to, const SliceControl& in, bool glide) noexcept
{
    if (glide)
    {
        v.gain = smoothTowards (v.gain, to.gain, in.smoothing);
        v.harm = smoothTowards (v.harm, to.harm, in.smoothing);
        v.sustain = smoothTowards (v.sustain, to.sustain, in.smoothing);
        v.step = smoothTowards (v.step, in.stepValue, in.motionCoef);
    }
    else
    {
        v.gain = to.gain;
        v.harm = to.harm;
        v.sustain = to.sustain;
        v.step = in.stepValue;
    }

    // The level rises with the attack time and falls with the decay time. Both poles are read before the
    // choice, so that over lanes the choice is a select.
    const float rise = in.rise, fall = in.fall;
    v.attack = smoothTowards (v.attack, to.transient, 1.0f - (to.transient > v.attack ? rise : fall));
    v.motionFactor = 1.0f - to.motion * (1.0f - v.step);
}

// The same step on a band's own values.
inline void stepBandControl (const BandSettings& set, BandState& st, const SliceControl& in, bool glide) noexcept
{
    stepBandControl ({ st.smoothedGain, st.smoothedHarm, st.smoothedSustain, st.smoothedStep, st.attackLevel,
                       st.motionFactor },
                     controlTargets (set, st.transientTarget), in, glide);
}

// What an EQ band's live gain reads beside its smoothed gain and motion factor: only the shapes with a gain
// have one, dynamics read the detector's level, an Attack or Sustain target the attack level.
struct LiveGainReads
{
    bool gain = false, detectorLevel = false, attackLevel = false;
};

inline LiveGainReads eqLiveGainReads (const BandSettings& set) noexcept
{
    const bool shaped = bandTypeHasGain (set.type);
    return { shaped, shaped && set.dyn != 0.0f,
             shaped && (set.target == BandTarget::attack || set.target == BandTarget::sustain) };
}

// An EQ band's live gain in dB.
inline float eqLiveGain (const BandSettings& set, const BandState& st, float motionFactor) noexcept
{
    const LiveGainReads reads = eqLiveGainReads (set);
    if (! reads.gain)
        return 0.0f;

    float dynamic = 0.0f;
    if (reads.detectorLevel)
    {
        const float s = juce::jlimit (0.0f, 1.0f, (st.detectorDb - set.thr) / 12.0f);
        dynamic = set.dyn * s * s * (3.0f - 2.0f * s);
    }
    const float weight = reads.attackLevel ? targetWeight (set.target, st.attackLevel) : 1.0f;
    return (weight * st.smoothedGain + dynamic) * motionFactor;
}

// True when a steady EQ band's control changes nothing that is heard from slice to slice in this piece,
// given whether smoothing leaves its gain and harm where they are in every slice of it: its live gain
// reads neither the detector's level nor the attack level, its motion factor stays 1, and the layer takes
// no harmonics from it.
inline bool bandControlHolds (const EngineSettings& settings, const BandSettings& set, const BandState& st,
                              bool gainStays, bool harmStays) noexcept
{
    if (set.kind != BandKind::eq || ! gainStays)
        return false;

    const LiveGainReads reads = eqLiveGainReads (set);
    if (reads.detectorLevel || reads.attackLevel)
        return false;

    if (! motionFactorHolds (set, motionStepsOf (settings, set), st.smoothedStep))
        return false;

    return ! settings.layerOn || (harmStays && ! harmonicsHeard (true, harmonicAmountOf (set, st)));
}
