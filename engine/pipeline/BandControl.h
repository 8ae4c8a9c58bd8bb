#pragma once
// Band control, written once: what a band keeps of it from slice to slice (BandControlState, in its
// BandState), what one control step reads (BandControlInputs, made only by BandControl), the step itself
// (stepBandControl), and BandControl, which steps a band per slice, plans a piece (can the band's control
// change what is heard of it?) and steps the bands controlled after the piece. The per-slice control
// (BandEngine::controlBand) and the steady bands (SteadyBands.cpp) both go through it.

#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "engine/stages/BandState.h"
#include "engine/detect/DetectorLanes.h"
#include "engine/core/DspMath.h"
#include "engine/core/EngineRecords.h"

#include <cmath>

// Everything one control step reads beside the values it moves. Only BandControl makes it: pieceInputs
// what stays the same in every slice of one length in a piece, withSlice what each slice brings.
struct BandControlInputs
{
    float gain, harm, sustain;   // the settings the smoothed values glide towards
    float smoothing;             // their step in this slice
    bool glide;                  // false in the band's first slice, where they start at their settings
    float motion;                // the band's motion depth
    float stepValue;             // the motion pattern's value in this slice ...
    float motionCoef;            // ... and the motion step's smoothing towards it
    float transient;             // the transient level the slice's detector left
    float rise, fall;            // the attack follower's poles over the slice (attack, decay)
};

// One smoothed value in one slice: a step towards its target, or the target itself in the band's first slice.
inline float glideTowards (float value, float target, float c, bool glide) noexcept
{
    return glide ? smoothTowards (value, target, c) : target;
}

// One control slice of a band: gain, harm and sustain glide towards their settings and the motion step
// towards the pattern's value, the attack level follows the transient level, and the motion factor follows
// the step. `v` is a band's BandControlState or one lane of arrays across the bands (BandControl::stepPiece),
// so that a loop of steps over the lanes vectorises.
template <typename Values>
inline void stepBandControl (Values&& v, const BandControlInputs& in) noexcept
{
    v.gain = glideTowards (v.gain, in.gain, in.smoothing, in.glide);
    v.harm = glideTowards (v.harm, in.harm, in.smoothing, in.glide);
    v.sustain = glideTowards (v.sustain, in.sustain, in.smoothing, in.glide);
    v.step = glideTowards (v.step, in.stepValue, in.motionCoef, in.glide);

    // The level rises with the attack time and falls with the decay time. Both poles are read before the
    // choice, so that over lanes the choice is a select.
    const float rise = in.rise, fall = in.fall;
    v.attack = smoothTowards (v.attack, in.transient, 1.0f - (in.transient > v.attack ? rise : fall));
    v.motionFactor = 1.0f - in.motion * (1.0f - v.step);
}

// The motion pattern a band follows: its own steps or the global ones.
inline const float* motionStepsOf (const EngineSettings& settings, const BandSettings& set) noexcept
{
    return set.hasCustomSteps ? set.customSteps : settings.motionSteps;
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
    const float weight = reads.attackLevel ? targetWeight (set.target, st.control.attack) : 1.0f;
    return (weight * st.control.gain + dynamic) * motionFactor;
}

// Where the bands controlled after a piece find what each slice of it brought them.
struct PieceSlices
{
    int numSamples = 0;
    const int* motionStep = nullptr;      // per slice
    const float* motionCoef = nullptr;    // per slice
    const float (*transient)[DetectorLanes::maxLanes] = nullptr;   // per slice and detector lane
};

class BandControl
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    // The smoothing step of an m-sample slice, which frequency and Q take as well. Kept per time constant
    // and slice length.
    float smoothing (const BandSettings& set, BandState& st, int m) const noexcept;

    // The step's inputs in every m-sample slice of a piece, and those of one slice with its motion pattern
    // value, motion smoothing and transient level.
    BandControlInputs pieceInputs (const BandSettings& set, BandState& st, int m, bool glide) const noexcept;
    static BandControlInputs withSlice (BandControlInputs in, float stepValue, float motionCoef, float transient) noexcept
    {
        in.stepValue = stepValue;
        in.motionCoef = motionCoef;
        in.transient = transient;
        return in;
    }

    // One control slice of a band, on the transient level its detector left.
    void step (const EngineSettings& settings, const BandSettings& set, BandState& st, int m, int motionStep,
               float motionCoef) const noexcept;

    // True when an initialised EQ band's control steps, in every slice of a piece of n samples, change
    // nothing that is heard of it from slice to slice: it may be stepped after the piece (stepPiece).
    bool holdsInPiece (const EngineSettings& settings, const BandSettings& set, BandState& st, int n) const noexcept;

    // The control steps of every slice of a piece for `count` bands (`band`, each with its detector `lane`),
    // all at once, each value in an array across the bands so that the steps over the bands vectorise.
    void stepPiece (const EngineSettings& settings, BandState* bands, const int* band, const int* lane, int count,
                    const PieceSlices& slices) const noexcept;

private:
    float attackPole (CachedResult& cache, float ms, int m) const noexcept;
    static bool holds (const BandControlInputs& in, const BandControlState& now, const LiveGainReads& reads,
                       const float* pattern, bool layerOn, float harmonicAmount) noexcept;

    double sampleRate = 48000.0;
};
