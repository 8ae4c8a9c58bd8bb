#pragma once
// The pitch-follow generator: tunes two band-passes to the detected note of the input, takes the analytic
// signal of what they pass and adds its 2nd to 6th harmonics to the layer. A note jump mutes it briefly
// (the dip) so the retuned filters do not click; a gate fades it in and out with the note.

#include "engine/core/HarmonicStates.h"
#include "engine/core/PieceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

class PitchFollowGenerator
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Adds the piece's generated harmonics of the dry input to the layer.
    void process (const PieceContext& piece, const EngineSettings& settings, const juce::AudioBuffer<float>& dry,
                  juce::AudioBuffer<float>& layer) noexcept;

private:
    double sampleRate = 48000.0;
    PitchFollowState state;
    float dips[enginePieceSize] {}, gates[enginePieceSize] {};   // per-sample dip and gate of the piece
};
