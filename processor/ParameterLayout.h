#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's 793 host parameters: 24 bands of 31, then 33 globals, then the 16 global motion steps.

constexpr int numBands = 24;
constexpr int numBandParams = 31;
constexpr int numGlobalParams = 33;
constexpr int numMotionSteps = 16;
constexpr int numParameters = numBands * numBandParams + numGlobalParams + numMotionSteps;

// Positions of the band parameters inside a band (the order of bandParamSuffixes).
enum BandParam
{
    bpOn, bpType, bpFreq, bpGain, bpQ, bpSlope, bpPlace, bpTarget, bpDyn, bpThr, bpAtt, bpRel, bpSc, bpHarm,
    bpChar, bpMot, bpTrack, bpKind, bpHmode, bpSus, bpByp, bpTmode, bpTatk, bpTdec, bpHaas, bpDtime, bpDfb,
    bpDpp, bpRsize, bpRdamp, bpRpre
};

// Positions of the global parameters in globalParamIds.
enum GlobalParam
{
    gpOut, gpMix, gpAutoGain, gpDelta, gpResoOn, gpResoDepth, gpResoSharp, gpResoSelect, gpResoLo, gpResoHi,
    gpResoAtt, gpResoRel, gpResoListen, gpLayerOn, gpLayerDb, gpLayerLow, gpLayerHigh, gpLayerWidth,
    gpLayerPunch, gpLayerSolo, gpPfOn, gpPfAmount, gpPfH2, gpPfH3, gpPfH4, gpPfH5, gpPfH6, gpPfLow, gpPfHigh,
    gpMotRate, gpMotSmooth, gpQuality, gpResoLift
};

extern const juce::StringArray bandParamSuffixes;
extern const char* const globalParamIds[numGlobalParams];

// "b" + band + suffix, e.g. "b7freq". Checks nothing.
juce::String bandParamId (int band, const char* suffix);

// Identifier of global motion step j: "mot0" .. "mot15".
juce::String motionStepId (int step);

juce::NormalisableRange<float> logRange (float start, float end);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
