#pragma once
// Reverb bands: sends from each band's region, through a pre-delay, into four shared stereo reverb units.

#include "engine/stages/BandState.h"
#include "engine/stages/EffectSends.h"
#include "engine/core/PieceContext.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>
#include <vector>

class ReverbBank
{
public:
    // Sizes the pre-delay lines for 200 ms at the rate and sets the reverbs' rate. Not real-time safe.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Hands the units to the reverb bands of this piece, records them in piece.reverbUnitOfBand and
    // passes changed band settings on to the reverbs.
    void assignUnits (PieceContext& piece, const EngineSettings& settings) noexcept;

    // Runs one reverb band's slice on the main signal in place.
    void process (const PieceContext& piece, const BandSlice& slice, const BandSettings& set,
                  BandState& st) noexcept;

private:
    static constexpr int maxSlice = 64;

    double sampleRate = 48000.0;
    juce::Reverb reverbs[numEffectUnits];
    juce::Reverb::Parameters params[numEffectUnits];     // what each reverb was last given
    std::vector<float> preDelayLines[2 * numEffectUnits];
    int32_t preDelayLength = 0;
    int32_t preDelayWritePos[numEffectUnits] {};
    int32_t slotBand[numEffectUnits] { -1, -1, -1, -1 };
    float sendLeft[maxSlice] {}, sendRight[maxSlice] {};
};
