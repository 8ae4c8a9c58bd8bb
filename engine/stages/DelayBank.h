#pragma once
// Delay bands: sends from each band's region into four shared tempo-synced stereo delay units of up to
// three seconds, with damped feedback and an optional ping-pong.

#include "engine/stages/BandState.h"
#include "engine/stages/EffectSends.h"
#include "engine/core/PieceContext.h"

#include <cstdint>
#include <vector>

class DelayBank
{
public:
    // Sizes the lines for three seconds at the rate. Not real-time safe.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Hands the units to the delay bands of this piece and records them in piece.delayUnitOfBand.
    void assignUnits (PieceContext& piece, const EngineSettings& settings) noexcept;

    // Runs one delay band's slice on the main signal in place.
    void process (const PieceContext& piece, const BandSlice& slice, const BandSettings& set,
                  BandState& st) noexcept;

private:
    double sampleRate = 48000.0;
    std::vector<float> lines[2 * numEffectUnits];   // left and right line of each unit
    int32_t length = 0;
    int32_t writePos[numEffectUnits] {};
    int32_t slotBand[numEffectUnits] { -1, -1, -1, -1 };
    float delaySamples[numEffectUnits] {};
    int32_t writtenSinceChange[numEffectUnits] {};  // line positions written since the unit changed hands
};
