#pragma once
// Shaping of the harmonic layer as a whole, once per piece: optional high- and low-pass, punch (the layer
// follows the input's attacks), stereo width and level; then the layer feed for the analyser and the
// layer level meter. The filters and the punch detector keep running while the layer is off, only the
// level is 0.

#include "engine/core/HarmonicStates.h"
#include "engine/core/PieceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

class LayerShaper
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Shapes the layer in place. monoInput is the piece's mono input (the punch detector listens to it);
    // feed receives the shaped layer's mono sum; rmsMeter the layer's decaying rms level.
    void process (const PieceContext& piece, const EngineSettings& settings, juce::AudioBuffer<float>& layer,
                  const float* monoInput, float* feed, float& rmsMeter) noexcept;

private:
    double sampleRate = 48000.0;
    LayerShapeState state;
    float rmsState = 0.0f;
};
