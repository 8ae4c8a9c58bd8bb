#pragma once
// Small formulas the engine's stages share.

#include "engine/core/BandChoices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

constexpr float pi = 3.14159265358979323846f;
constexpr double piDouble = 3.14159265358979323846;

// True when two floats have the same bits: an input that compares so has not moved, NaN included, and
// 0 and -0 differ (a cached result is reused only for exactly the input it was worked out for).
inline bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// A linear level in dB, floored at -180 dB (1e-9), in single precision as the detectors use it.
inline float levelDb (float linear) noexcept
{
    return 20.0f * std::log10 (std::max (linear, 1.0e-9f));
}

// Pole of a one-pole follower with the given time constant over `samples` samples (one by default),
// exp (-samples / (seconds x sampleRate)) in single precision; a time of 0 follows at once.
inline float onePolePole (float seconds, double sampleRate, int samples = 1) noexcept
{
    return seconds > 0.0f ? std::exp (-(float) samples / (seconds * (float) sampleRate)) : 0.0f;
}

// The same pole worked out in double precision.
inline float onePolePolePrecise (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}

// Per-sample step of a one-pole smoother, y += (x - y) * step, worked out in double precision.
inline float onePoleStep (double seconds, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}

// One step of a smoother: value moved towards target by the fraction c.
inline float smoothTowards (float value, float target, float c) noexcept
{
    return value + (target - value) * c;
}

// How much of a band's effect its target lets through, given the attack level (0 to 1).
inline float targetWeight (int target, float attack) noexcept
{
    switch (target)
    {
        case BandTarget::attack:  return attack;
        case BandTarget::sustain: return 1.0f - attack;
        default:                  return 1.0f;
    }
}

// The transient detector: how far a fast envelope stands above a slow one, 0 below 1 dB, 1 from 7 dB; from
// the two envelopes' levels in decibels.
inline float transientLevelOfDb (float fastDb, float slowDb) noexcept
{
    const float t = (fastDb - slowDb - 1.0f) / 6.0f;
    return t < 0.0f ? 0.0f : (1.0f < t ? 1.0f : t);
}

// The same from the two envelopes themselves.
inline float transientLevel (float fastEnvelope, float slowEnvelope) noexcept
{
    return transientLevelOfDb (levelDb (fastEnvelope), levelDb (slowEnvelope));
}

// The one signal a stereo place listens to: Side the half difference, Left and Right their channel, Mid
// and Stereo the half sum.
inline float placeInput (int place, float left, float right) noexcept
{
    switch (place)
    {
        case BandPlace::side:  return (left - right) * 0.5f;
        case BandPlace::left:  return left;
        case BandPlace::right: return right;
        default:               return (left + right) * 0.5f;
    }
}
