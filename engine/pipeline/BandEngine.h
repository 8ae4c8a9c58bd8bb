#pragma once

#include "engine/pipeline/BandControl.h"
#include "engine/filter/BandFilterRun.h"
#include "engine/stages/BandState.h"
#include "engine/stages/DelayBank.h"
#include "engine/detect/DetectorLanes.h"
#include "engine/core/EngineRecords.h"
#include "engine/stages/HaasWidener.h"
#include "engine/stages/HarmonicGenerator.h"
#include "engine/stages/LayerShaper.h"
#include "engine/stages/OutputStage.h"
#include "engine/core/PieceContext.h"
#include "engine/stages/PitchFollowGenerator.h"
#include "engine/detect/PitchTracker.h"
#include "engine/stages/ResonanceSuppressor.h"
#include "engine/stages/ReverbBank.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <vector>

// The real-time signal processor: 24 bands and the global stages around them. Every buffer is sized in
// prepare() and setQuality(); process() allocates nothing and takes no lock.
// Its code is spread over the files of engine/pipeline:
//   BandEngine.cpp        prepare, setQuality, reset, process (host block into pieces)
//   PiecePipeline.cpp     one piece's stages in order, feeds, sidechain level, pitch tracker, motion,
//                         the suppressor, the published meters
//   BandControl.cpp       band control per slice: smoothing, detectors, live values, band readings
//   BandControl.h         BandControl: the one control step both band control paths take
//   SteadyBands.cpp       steady and filter-only bands: planned before the slices, finished after them
//   BandFilterStage.cpp   the band filters gathered into the slice's run and run on the main signal
//   HarmonicCutStage.cpp  the cut mode of Harmonics and Saturation bands
class BandEngine
{
public:
    static constexpr int pieceSize = enginePieceSize;
    static constexpr int ringLength = OutputStage::ringLength;

    BandEngine() = default;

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
    double getInternalPpq() const noexcept { return run.internalPpq; }
    const std::vector<float>& getInputFeed() const noexcept { return inputFeed; }
    const std::vector<float>& getLayerFeed() const noexcept { return layerFeed; }
    const BandState& getBandState (int band) const noexcept { return bands[band]; }
    const ResonanceSuppressor& getResonance() const noexcept { return resonance; }
    int getResonanceFftSize() const noexcept { return resonance.getFftSize(); }

    // The engine takes shortcuts that change nothing in what it computes: steady bands' detectors run for
    // the whole piece at once, their filters join held samples without comparing constants, bands that are
    // nothing but a fixed filter are controlled after the piece, and a slice's motion step comes from the
    // piece's first where it cannot differ. Tests switch them off to check that.
    void allowShortcuts (bool allowed) noexcept { shortcutsAllowed = allowed; }

    EngineMeters meters;

private:
    // Calls f on every stage that keeps state of its own, in processing order. prepare and reset go
    // through this list, so a stage added here is never left out of either.
    template <typename Function>
    void forEachStage (Function&& f)
    {
        f (pitchTracker);
        f (haasWidener);
        f (delayBank);
        f (reverbBank);
        f (harmonicGenerator);
        f (pitchFollowGenerator);
        f (layerShaper);
        f (resonance);
        f (outputStage);
    }

    void processPiece (float* const* channels, int numChannels, int numSamples, const float* const* sidechain,
                       double ppq, double bpm, const EngineSettings& settings);

    // Piece set-up.
    void writeFeeds (const PieceContext& piece);
    void updateSidechainLevel (const float* const* sidechain, int numSamples);
    void runPitchTracker (PieceContext& piece, const EngineSettings& settings);
    void prepareMotion (PieceContext& piece, const EngineSettings& settings) const;
    void updateMotionStep (PieceContext& piece, int sliceStart, int sliceLength, const EngineSettings& settings);

    // Band control and band filter, per control slice: controlBands moves every band's frequency and Q,
    // runs all band detectors together and lists the bands it controlled; then, band by band in that list,
    // controlBand takes the band's control step (BandControl::step), works out its live values and returns
    // false when nothing else may run for the band in this slice (off or bypassed).
    void controlBands (const PieceContext& piece, int start, int length, const EngineSettings& settings);

    // Steady bands (SteadyBands.cpp): planSteadyBands, before the piece's slices, finds them and runs their
    // detectors for the whole piece; controlBands takes a slice's levels with takeSteadyDetector; the slices
    // only add the filter of a band that is nothing but its filter (addSteadyFilter), and finishSteadyBands
    // does the rest of its control after them.
    void planSteadyBands (const PieceContext& piece, const EngineSettings& settings);
    bool isFilterOnly (const PieceContext& piece, const EngineSettings& settings, const BandSettings& set,
                       BandState& st) const noexcept;
    void takeSteadyDetector (int band, int sliceIndex) noexcept;
    void addSteadyFilter (int band, int place, int length) noexcept;
    void finishSteadyBands (PieceContext& piece, const EngineSettings& settings);
    void finishSteadyDetectors() noexcept;   // the steady detectors' states go back to their bands

    // Pieces of band control that steady bands share with the others; the control step itself is
    // bandControl's (BandControl.h).
    void publishBandReadings (int band, const BandState& st, float liveGain, bool lastSlice) noexcept;
    void addDetector (DetectorLanes& lanes, const PieceContext& piece, const BandSettings& set, BandState& st,
                      int offset) noexcept;
    static void takeDetectorStates (const DetectorLanes& lanes, int lane, BandState& st) noexcept;   // after a run
    float targetLogFreq (const PieceContext& piece, const BandSettings& set, BandState& st) const noexcept;

    // What a detector of the given source (0 dry, 1 sidechain) and stereo place hears, from the piece's
    // first sample: a channel where it lies, the half sum or half difference made once per piece.
    const float* placedInput (const PieceContext& piece, int source, int place) noexcept;
    bool controlBand (const PieceContext& piece, BandSlice& slice, const EngineSettings& settings);
    void applyBandFilter (const PieceContext& piece, const BandSlice& slice, const BandSettings& band);

    // applyBandFilter gathers the slice's band filters; runBandFilters runs the gathered ones (and any held
    // samples) on the main signal. It must run before a stage reads or writes the main signal, that is after
    // every band for which filterIsAllOfBand is false. At the end of a slice the run's endSlice takes the
    // gathered filters, and its flush runs what it holds at the end of the piece.
    bool filterIsAllOfBand (const BandSlice& slice, const EngineSettings& settings) const noexcept;
    void runBandFilters (const PieceContext& piece, int start, int length) noexcept;

    // Cut mode of Harmonics and Saturation bands with a negative gain, per slice on the main signal.
    void processHarmonicCut (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings);

    // The resonance suppressor on the main signal, or its clearing once after it was switched off.
    void runResonanceSuppressor (const PieceContext& piece, const EngineSettings& settings);
    void clearResonanceReadings() noexcept;

    // Copies the readings into the published meters, once at the end of every piece.
    void publishMeters() noexcept;

    double sampleRate = 48000.0;
    int quality = 1;
    BandState bands[engineNumBands];
    BandControl bandControl;   // steps the bands' control (their BandControlState), plans and finishes pieces
    BandFilterRun bandFilterRun;

    // The stages, each with its own state (listed in forEachStage).
    PitchTracker pitchTracker;
    HaasWidener haasWidener;
    DelayBank delayBank;
    ReverbBank reverbBank;
    HarmonicGenerator harmonicGenerator;
    PitchFollowGenerator pitchFollowGenerator;
    LayerShaper layerShaper;
    ResonanceSuppressor resonance;
    OutputStage outputStage;

    // What the engine itself keeps from piece to piece. A default-constructed record holds the reset values.
    struct RunState
    {
        double internalPpq = 0.0;        // the position the engine counts on while the host gives none
        float sidechainPeak = 0.0f;      // decaying peak of the sidechain
        bool resonanceCleared = false;   // the suppressor was cleared since it last ran
    } run;

    // What the stages read out during a piece, published at its end. It holds the published values between
    // pieces, so a readout that a piece leaves alone keeps its value.
    MeterReadings readings;

    // Work buffers of one piece: written before they are read in every piece, so nothing in them
    // outlives it.
    juce::AudioBuffer<float> dryCopy, layerBus;
    std::vector<float> pitchFeed, inputFeed, layerFeed;
    int32_t feedWritePos = 0;

    // exp of the motion smoothing's per-slice argument, kept while the argument stays put.
    CachedResult motionCoefExp;

    bool shortcutsAllowed = true;

    // The steady bands of the current piece.
    static constexpr int maxSlices = pieceSize / engineSliceSize;
    struct SteadyPlan
    {
        DetectorLanes lanes;                     // their detectors
        int laneOfBand[engineNumBands] {};       // a band's lane, -1 when it is not steady
        bool filterOnly[engineNumBands] {};      // the band is nothing but its fixed filter in this piece
        bool addsFilter[engineNumBands] {};      // ... and that filter runs on the piece's channels
        bool onlyFilters = false;                // every band that runs is nothing but its filter
        bool withDetectorLevel[maxSlices] {};    // the slice works out the level detector's decibels
        float detectorEnvelope[maxSlices][DetectorLanes::maxLanes] {};   // each lane's levels after each slice
        float detectorDb[maxSlices][DetectorLanes::maxLanes] {};
        float transientTarget[maxSlices][DetectorLanes::maxLanes] {};
        int motionStep[maxSlices] {};            // each slice's motion step and its smoothing
        float motionCoef[maxSlices] {};
    } steady;

    float placedInputs[2][2][pieceSize] {};
    bool placedInputMade[2][2] {};

    // The bands controlBands controlled in the current slice, in band order.
    int controlledBands[engineNumBands] {};
    int numControlledBands = 0;

    friend struct BandEngineTestAccess;
};
