#pragma once
// Overtone generation of Harmonics and Saturation bands and of EQ bands with "harm", in two phases. During
// the control slices each band analyses its region of the unprocessed input into an in-phase signal and an
// analytic envelope; after the last slice every band that did so generates its overtones oversampled,
// cleans them up and sums them into the harmonic layer. The main signal is never touched here.

#include "engine/stages/BandState.h"
#include "engine/core/PieceContext.h"
#include "engine/stages/SaturationShapes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// The band's overtone amount: its gain for the generating kinds, its "harm" for the EQ shapes that have a
// region to saturate.
float harmonicAmountOf (const BandSettings& set, const BandState& st) noexcept;

// A band's analysis feeds the layer while the layer is on and the band's overtone amount is above this.
constexpr float audibleHarmonicAmount = 0.002f;

inline bool harmonicsHeard (bool layerOn, float amount) noexcept
{
    return layerOn && amount > audibleHarmonicAmount;
}

class HarmonicGenerator
{
public:
    HarmonicGenerator();

    // Sizes the analysis buffers of every band for one piece. Not real-time safe.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Analyses one band's slice of the dry input; marks the band in piece.harmonicActive when it generates.
    void analyse (PieceContext& piece, const BandSlice& slice, const EngineSettings& settings, BandState& st,
                  const juce::AudioBuffer<float>& dry) noexcept;

    // Generates the overtones of every analysed band into the layer and updates each band's decaying rms
    // level in rmsMeters (one per band).
    void generate (const PieceContext& piece, const EngineSettings& settings, BandState (&bands)[engineNumBands],
                   juce::AudioBuffer<float>& layer, float* rmsMeters) noexcept;

    // Each band's per-sample weight ramp of the last piece, enginePieceSize values per band.
    const std::vector<float>& getWeightRamps() const noexcept { return ramps; }

private:
    // Writes what a slice that is not analysed leaves, in-phase 0, envelope 1 and weight 0, to samples
    // from .. to - 1 of band b's buffers.
    void writeSilence (int b, int from, int to) noexcept;

    double sampleRate = 48000.0;
    juce::AudioBuffer<float> inPhase, envelope;   // two channels per band
    std::vector<float> ramps;
    float fundamentalGainTable[numSaturationCharacters][fundamentalGainColumns] {};

    // A slice that is not analysed writes its silence only when something reads it: when the band is
    // analysed later in the piece, or at its end. Per band: the samples of the current piece written so far,
    // whether the band was handed to analyse in it, and how many leading weights are known to be 0.
    int writtenUpTo[engineNumBands] {};
    bool visited[engineNumBands] {};
    int zeroWeightsUpTo[engineNumBands] {};
};
