#pragma once
// The last stage of a piece: one pass per sample that delays the dry input and the harmonic layer by the
// resonance suppressor's latency, so that mix, delta and auto gain compare aligned signals, and applies
// audition, layer solo, auto gain, output gain, mix and delta.

#include "engine/stages/BandState.h"
#include "engine/core/PieceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>

class OutputStage
{
public:
    static constexpr int ringLength = 16896;   // the longest latency (8192) and a piece, with room to spare

    OutputStage();

    // Sizes the alignment rings and the output gain ramp for the rate. Not real-time safe.
    void prepare (double sampleRate);
    void reset() noexcept;

    // The output gain in dB that the ramp glides to from the next sample on.
    void setOutputGain (float gainDb) noexcept;

    // Writes the piece's output over the main signal. auditioned is the state of the auditioned band
    // (null for none); latency is how far the main signal lags the dry input; autoGainDbMeter receives the
    // auto gain in dB (0 while it is off).
    void process (const PieceContext& piece, const EngineSettings& settings, const BandState* auditioned,
                  const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& layer, int latency,
                  float& autoGainDbMeter) noexcept;

private:
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> dryRing, layerRing;
    int32_t ringWritePos = 0;
    float auditionState[2][2] {};
    float autoGainPower[2] {};
    float autoGainFactor = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainRamp { 1.0f };
};
