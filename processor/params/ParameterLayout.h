#pragma once

#include "processor/params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's 793 host parameters: 24 bands of 31, then 33 globals, then the 16 global motion steps.

constexpr int numBands = 24;
constexpr int numBandParams = bpCount;
constexpr int numGlobalParams = gpCount;
constexpr int numMotionSteps = 16;
constexpr int numParameters = numBands * numBandParams + numGlobalParams + numMotionSteps;

static_assert (numBands == engineNumBands && numMotionSteps == engineNumSteps, "the engine's band and step counts");

extern const juce::StringArray bandParamSuffixes;
extern const char* const globalParamIds[numGlobalParams];

// The items of a choice list, as the host shows them; empty for clNone.
const juce::StringArray& choiceListNames (ChoiceList);

// "b" + band + suffix, e.g. "b7freq". Checks nothing.
juce::String bandParamId (int band, const char* suffix);

// Identifier of global motion step j: "mot0" .. "mot15".
juce::String motionStepId (int step);

juce::NormalisableRange<float> logRange (float start, float end);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
