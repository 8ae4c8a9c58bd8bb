#pragma once
// State records of the harmonic stages: what a band's overtone generator keeps per channel, and what the
// pitch-follow generator and the layer shaping keep between pieces. Value-initialised records hold the
// reset values.

#include "engine/core/AnalyticHarmonics.h"

#include <cstdint>

// One channel of a band's add-mode analysis and generation (38 floats).
struct HarmonicChannelState
{
    float analysis[2] {};          // integrator states of the band's region filter
    PhaseNetworkState network;     // 8 all-pass sections and the delayed in-phase output
    float cleanUp[2] {};           // integrator states of the high-pass after generation
    float cleanUpLow = 0.0f;       // one-pole low-pass state after it
};

// The pitch-follow generator: its tuning, gate and jump dip, and its filters per channel.
struct PitchFollowState
{
    float pitch = 0.0f;            // Hz the generator is tuned to, 0 until a note was accepted
    float gate = 0.0f;             // 0 to 1
    float dip = 1.0f;              // mutes the generator around a note jump
    int32_t crossfade = 0;         // samples left in which the dip is held at 0
    float bandPass[2][2][2] {};    // [channel][section][integrator]
    float highPass[2][2] {};       // [channel][integrator]
    PhaseNetworkState network[2];
};

// Filters and punch detector of the layer bus.
struct LayerShapeState
{
    float highPass[2][2] {};       // [channel][integrator]
    float lowPass[2][2] {};
    float punchFast = 0.0f, punchSlow = 0.0f;
    float punchLevel = 0.0f;       // q, 0 to 1
};
