#pragma once

#include "engine/BandFilterSlice.h"
#include "engine/BandState.h"
#include "engine/HarmonicStates.h"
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

    // What one piece knows beside its samples; built by processPiece and handed to every stage.
    struct PieceContext
    {
        float* channels[2] {};              // left, right (the same samples with one channel)
        int numChannels = 2;
        int numSamples = 0;
        const float* sidechain[2] {};       // both null when no sidechain is delivered
        bool hasSidechain = false;
        double ppq = 0.0, bpm = 120.0;
        int auditionBand = -1;              // the auditioned band, -1 for none
        float pitch = 0.0f;                 // the tracker's current pitch (Hz)
        bool followAllowed = false;
        double motionLength = 4.0, stepLength = 0.25, stepDuration = 0.125;
        int motionStep = 0;                 // step of the current slice
        float motionCoef = 1.0f;            // smoothing coefficient of the steps in the current slice
        int delayUnitOfBand[engineNumBands] {};
        int reverbUnitOfBand[engineNumBands] {};
        bool harmonicActive[engineNumBands] {};
    };

    // One band's turn in one control slice, handed from the band control to the stages after it.
    struct BandSlice
    {
        int band = 0;
        int start = 0, length = 0;          // slice start in the piece and its length (1 to 16)
        float liveFreq = 1000.0f;           // Hz, after note following and smoothing
        float liveG = 0.0f;                 // prewarped filter coefficient of liveFreq
        float liveGainDb = 0.0f;
        float previousMotionFactor = 1.0f;  // the band's motion factor before this slice
        int effectiveType = 0, effectivePlace = 0;
        bool filtered = false;              // the band filter runs in this slice
    };

    void processPiece (float* const* channels, int numChannels, int numSamples, const float* const* sidechain,
                       double ppq, double bpm, const EngineSettings& settings);

    // Piece set-up.
    void writeFeeds (const PieceContext& piece);
    void updateSidechainLevel (const float* const* sidechain, int numSamples);
    void runPitchTracker (PieceContext& piece, const EngineSettings& settings);
    void prepareMotion (PieceContext& piece, const EngineSettings& settings) const;
    void updateMotionStep (PieceContext& piece, int sliceStart, int sliceLength, const EngineSettings& settings);

    // Band control and band filter, per control slice: controlBands smooths every band's parameters and runs
    // all band detectors together; then, band by band, controlBand works out the band's live values and
    // returns false when nothing else may run for the band in this slice (off or bypassed).
    void controlBands (const PieceContext& piece, int start, int length, const EngineSettings& settings);
    bool controlBand (const PieceContext& piece, BandSlice& slice, const EngineSettings& settings);
    void applyBandFilter (const PieceContext& piece, const BandSlice& slice, const BandSettings& band);

    // applyBandFilter gathers the slice's band filters; runBandFilters runs the gathered ones on the main
    // signal. It must run before a stage reads or writes the main signal, that is after every band for
    // which filterIsAllOfBand is false, and at the end of the slice.
    bool filterIsAllOfBand (const BandSlice& slice, const EngineSettings& settings) const noexcept;
    void runBandFilters (const PieceContext& piece, int start, int length) noexcept;

    // Stages of the width, delay and reverb bands.
    void assignEffectUnits (PieceContext& piece, const EngineSettings& settings);
    void processWidthStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings);
    void processDelayStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings);
    void processReverbStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings);

    // Stages of the harmonic bands: cut mode and add-mode analysis per slice, generation per piece.
    void processHarmonicCut (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings);
    void analyseHarmonics (PieceContext& piece, const BandSlice& slice, const EngineSettings& settings);
    void generateHarmonics (PieceContext& piece, const EngineSettings& settings);

    // Stages of the harmonic layer.
    void runPitchFollowGenerator (const PieceContext& piece, const EngineSettings& settings);
    void shapeLayer (const PieceContext& piece, const EngineSettings& settings);

    // Output: the resonance suppressor on the main signal, then the aligned mix of dry, main and layer.
    void runResonanceSuppressor (const PieceContext& piece, const EngineSettings& settings);
    void processOutput (const PieceContext& piece, const EngineSettings& settings);

    double sampleRate = 48000.0;
    int quality = 1;
    BandState bands[engineNumBands];
    BandFilterRun bandFilterRun;
    float fundamentalGainTable[6][64] {};
    PitchTracker pitchTracker;
    ResonanceSuppressor resonance;
    bool resonanceCleared = false;       // the suppressor was cleared since it last ran
    juce::AudioBuffer<float> dryCopy, layerBus, harmonicInPhase, harmonicEnvelope, generatorControl;
    std::vector<float> harmonicRamp, pitchFeed, inputFeed, layerFeed;

    PitchFollowState generatorState;
    LayerShapeState layerState;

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
    int32_t delayWrittenSinceChange[4] {};   // line positions written since the unit changed hands
    juce::Reverb reverbs[4];
    juce::Reverb::Parameters reverbParams[4];
    LineBank preDelayLines;
    int32_t preDelayLength = 0;
    int32_t preDelayWritePos[4] {};
    int32_t reverbSlotBand[4] { -1, -1, -1, -1 };
    float reverbSendLeft[64] {}, reverbSendRight[64] {};

    friend struct BandEngineTestAccess;
};
