#pragma once

#include "engine/BandState.h"
#include "engine/EngineRecords.h"
#include "engine/PitchTracker.h"
#include "engine/ResonanceSuppressor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <vector>

// The real-time signal processor: 24 bands and the global stages around them. Every buffer is sized in
// prepare() and setQuality(); process() allocates nothing and takes no lock.
class BandEngine
{
public:
    static constexpr int pieceSize = 512;
    static constexpr int ringLength = 16896;

    BandEngine();

    void prepare (int maxBlock, int newQuality, double newSampleRate);
    void setQuality (int newQuality);
    void reset();

    // Processes the main channels in place. A mono bus passes one channel; the sidechain may be null.
    void process (float* const* channels, int numChannels, int numSamples,
                  const float* const* sidechain, int numSidechainChannels,
                  const EngineSettings& settings, const TransportInfo& transport);

    double getSampleRate() const noexcept { return sampleRate; }
    int getQuality() const noexcept { return quality; }
    int getFeedWritePos() const noexcept { return feedWritePos; }
    double getInternalPpq() const noexcept { return internalPpq; }
    const std::vector<float>& getInputFeed() const noexcept { return inputFeed; }
    const std::vector<float>& getLayerFeed() const noexcept { return layerFeed; }
    const BandState& getBandState (int band) const noexcept { return bands[band]; }
    const ResonanceSuppressor& getResonance() const noexcept { return resonance; }
    int getResonanceFftSize() const noexcept { return resonance.fftSize.load (std::memory_order_relaxed); }

    EngineMeters meters;

private:
    using LineBank = std::vector<float>[8];

    void processPiece (float* const* channels, int numChannels, int numSamples, const float* const* sidechain,
                       double ppq, double bpm, const EngineSettings& settings);

    void updateSidechainLevel (const float* const* sidechain, int numSamples);

    double sampleRate = 48000.0;
    int quality = 1;
    BandState bands[engineNumBands];
    float fundamentalGainTable[6][64] {};
    PitchTracker pitchTracker;
    ResonanceSuppressor resonance;
    juce::AudioBuffer<float> dryCopy, layerBus, harmonicInPhase, harmonicEnvelope, generatorControl;
    std::vector<float> harmonicRamp, pitchFeed, inputFeed, layerFeed;

    float generatorState[16] {};
    float generatorDip = 1.0f;
    int32_t generatorCrossfade = 0;
    float layerState[16] {};

    juce::AudioBuffer<float> dryRing, layerRing;
    int32_t ringWritePos = 0;
    float auditionState[2][2] {};
    float autoGainPower[2] {};
    float autoGainFactor = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainRamp { 1.0f };
    double internalPpq = 0.0;
    int32_t feedWritePos = 0;
    float sidechainPeak = 0.0f;
    float layerRmsState = 0.0f;

    std::vector<float> haasLines;
    int32_t haasLength = 0;
    LineBank delayLines;
    int32_t delayLength = 0;
    int32_t delayWritePos[4] {};
    int32_t delaySlotBand[4] { -1, -1, -1, -1 };
    float delaySamples[4] {};
    juce::Reverb reverbs[4];
    juce::Reverb::Parameters reverbParams[4];
    LineBank preDelayLines;
    int32_t preDelayLength = 0;
    int32_t preDelayWritePos[4] {};
    int32_t reverbSlotBand[4] { -1, -1, -1, -1 };
    float reverbSendLeft[64] {}, reverbSendRight[64] {};

    friend struct BandEngineTestAccess;
};
