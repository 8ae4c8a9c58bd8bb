#include "engine/BandEngine.h"

// Stages of the piece that are not in yet. processPiece already calls each at its place in the order;
// each one moves to its own file when it is written (and leaves this one).

// Once per piece, before the control slices: hands the four delay units and the four reverb units to the
// first delay and reverb bands that are on (fills piece.delayUnitOfBand and piece.reverbUnitOfBand).
void BandEngine::assignEffectUnits (PieceContext& piece, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, settings);
}

// Per band and slice, right after the band filter: the Haas delay of width bands.
void BandEngine::processWidthStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, slice, settings);
}

// Per band and slice: the send into the band's delay unit and its return.
void BandEngine::processDelayStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, slice, settings);
}

// Per band and slice: the send into the band's reverb unit and its return.
void BandEngine::processReverbStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, slice, settings);
}

// Per band and slice: the cut-mode cascade of harmonic bands with a negative gain.
void BandEngine::processHarmonicCut (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, slice, settings);
}

// Per band and slice: the harmonic amount and the add-mode analysis (marks piece.harmonicActive).
void BandEngine::analyseHarmonics (PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, slice, settings);
}

// After the last slice: the oversampled generation of every active band into layerBus.
void BandEngine::generateHarmonics (PieceContext& piece, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, settings);
}

// After the generation: the pitch-follow generator into layerBus.
void BandEngine::runPitchFollowGenerator (const PieceContext& piece, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, settings);
}

// After the generator: filters, punch, width and level of layerBus, and the layerRms meter.
void BandEngine::shapeLayer (const PieceContext& piece, const EngineSettings& settings)
{
    juce::ignoreUnused (piece, settings);
}
