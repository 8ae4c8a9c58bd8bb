#pragma once

#include "engine/pipeline/BandEngine.h"
#include "processor/plugin/AnalyserFifo.h"
#include "processor/plugin/BypassDelay.h"
#include "processor/reference/FftAnalysisBlock.h"
#include "processor/reference/ReferenceDecoderProcess.h"
#include "processor/plugin/WakeUp.h"
#include "processor/plugin/GuardedTreeFlush.h"
#include "processor/params/ParameterLayout.h"
#include "processor/state/StateChoices.h"
#include "processor/plugin/StateWork.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// The plug-in's AudioProcessor. Its code is spread over the files of processor/plugin:
//   QuorvaneProcessor.cpp     construction, buses, prepare, parameter changes, the timer
//   ProcessorAudioBlock.cpp   processBlock: meters, parameter snapshot, the band engine, analyser feeds
//   PluginState.cpp           the state the host saves and restores
//   FactoryPrograms.cpp       factory presets as host programs
//   UserPresets.cpp           the user's preset files
//   ABSlots.cpp               the A/B comparison slots
//   MotionPatterns.cpp        custom motion patterns
//   ReferenceLearning.cpp     track and sidechain learning, the reference curve
//   MatchCommand.cpp          MATCH
//   UndoRecording.cpp         the parameters' values into the state tree, and what of them the undo history records
//   SettingsFile.cpp          the per-user settings file
//   PluginEntry.cpp           the entry point the wrapper calls (the bundle only)
// createEditor is in ui/root/QuorvaneEditor.cpp.
class QuorvaneProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          private juce::ValueTree::Listener,
                          private juce::AudioProcessorParameter::Listener,
                          private juce::Timer
{
public:
    QuorvaneProcessor();
    ~QuorvaneProcessor() override;

    const juce::String getName() const override { return "QUORVANE"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 5.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // "resoOn" and "quality" changes, possibly from the host's audio thread: only a flag is raised here;
    // a timer on the message thread applies them (latency, oversampler rebuild).
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Parameter helpers, in plain units. A value that is not finite is never written.
    float rawParameterValue (const juce::String& id) const;
    void setParameterPlain (const juce::String& id, float plainValue);
    int firstFreeBand() const;

    // Factory presets as host programs (FactoryPrograms.cpp).
    void loadFactoryPreset (int index);
    void migrateLegacyHarmonics();

    // The state tree's own properties, and the undo history, for the editor: any thread, under the state lock
    // (StateWork.h). Undo and redo tell the host of the parameters they move once they are done.
    // A choice or the analyser's tilt from the state tree, read under the state lock and brought into range.
    int stateChoice (StateChoice choice) const;
    double analyserTilt() const;
    juce::var stateProperty (const juce::Identifier& name, const juce::var& absent = {}) const;
    bool hasStateProperty (const juce::Identifier& name) const;
    void setStateProperty (const juce::Identifier& name, const juce::var& value);
    void beginUndoTransaction (const juce::String& name = {});
    // The parameter values into the tree: what the editor changed into the open transaction, the rest unrecorded.
    void flushParametersToState();
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // Custom motion patterns (MotionPatterns.cpp): any thread; they take the state lock.
    void setMotionStep (int band, int step, float value);
    float motionStep (int band, int step) const;
    void clearMotionPattern (int band);
    void loadMotionPatterns();

    // A/B comparison slots (ABSlots.cpp): any thread. An invalid tree is an empty slot.
    void switchAB (int slot);
    void copyToOtherAB();
    int getActiveAbSlot() const noexcept { return activeAbSlot.load(); }
    const juce::ValueTree& getAbSlot (int slot) const noexcept { return abSlots[slot > 0 ? 1 : 0]; }

    bool hasMatchReference() const noexcept { return hasReference.load(); }
    const float* getReferenceCurve() const noexcept { return referenceCurve; }

    // Track and sidechain learning and the match reference (ReferenceLearning.cpp): message thread only,
    // except the file analysis, which runs on referenceThread (in the decoder process it starts); the
    // reference is kept under the state lock.
    void updateReferenceAnalysis();
    double capturedSeconds() const noexcept { return trackSeconds; }
    void resetTrackLearning() noexcept; // RE-LEARN: forgets the counted frames, keeps trackCurve
    bool useSidechainAsReference();
    bool saveCapturedReference();
    bool loadCapturedReference();
    static juce::File capturedReferenceFile();
    void loadReferenceFile (const juce::File& file);
    bool isReferenceLoading() const noexcept { return referenceLoading.load(); }
    // How the latest reference file analysis to end went, how many analyses have found no decoder to run, and why
    // the latest of those could not run it.
    ReferenceDecoding lastReferenceDecoding() const noexcept { return lastDecoding.load(); }
    int referenceDecoderMissingCount() const noexcept { return decoderMissingCount.load(); }
    DecoderFault referenceDecoderFault() const noexcept { return lastFault.load(); }
    // The decoder that later drops start (the one beside this code unless a test names another).
    void useReferenceDecoder (const std::string& executable) { referenceDecoder = executable; }
    const float* getTrackCurve() const noexcept { return trackCurve; }
    double learnedTrackFrames() const noexcept { return trackFrames; }
    double learnedSidechainFrames() const noexcept { return sidechainFrames; }

    // MATCH (MatchCommand.cpp): writes up to maxBands EQ bands toward the reference in one undo
    // transaction; returns how many were written.
    int matchToReference (int maxBands, float amount);

    // Per-user defaults for new instances and the user's own preset files.
    static const juce::StringArray& settingsKeys();
    static juce::File settingsFile();
    static juce::File presetFolder();
    void loadSettings();
    bool saveSettings();  // false when the settings file could not be written
    bool resetSettings(); // false when an existing settings file could not be removed
    bool saveUserPreset (const juce::File& file);
    bool loadUserPreset (const juce::File& file);

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const BandEngine& getEngine() const noexcept { return engine; }
    // The settings the last block handed to the engine (written by the audio thread).
    const EngineSettings& getLastEngineSettings() const noexcept { return engineSettings; }
    const AnalyserFifo& getInputFifo() const noexcept { return inputFifo; }
    const AnalyserFifo& getOutputFifo() const noexcept { return outputFifo; }
    const AnalyserFifo& getSidechainFifo() const noexcept { return sidechainFifo; }
    const AnalyserFifo& getLayerFifo() const noexcept { return layerFifo; }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    int getActiveQuality() const noexcept { return activeQuality; }
    size_t getFeedScratchSize() const noexcept { return feedScratch.size(); }

    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<int> soloBand { -1 };
    std::atomic<bool> sidechainPresent { false };

    std::atomic<float> customSteps[numBands][numMotionSteps] {};
    std::atomic<bool> hasCustomSteps[numBands] {};

    // Applies the oversampling and latency changes the audio thread asked for; the timer calls it on the
    // message thread, and a caller that runs no message loop may call it directly.
    void timerCallback() override;
    // Notes which thread is JUCE's message thread, when called on it (it changes when a host's run loop takes
    // over): the parameter changes made there are the editor's (the undo history records them).
    void noteMessageThread();
    // The undo manager's limits: it keeps at most this many units, but never fewer than the newest transactions.
    static constexpr int undoUnitLimit = 30000;
    static constexpr int undoTransactionsKept = 30;
    // The units of the undo transaction that is open (the one the next recorded change joins); under the state
    // lock while another thread may change the history.
    int openTransactionUnits() const;
    // How many times the parameters' values have been flushed into the state tree and the undo history
    // (GuardedTreeFlush.h); read on the message thread.
    int treeFlushCount() const noexcept { return treeFlush.flushCount(); }
    // Whether changes of that kind wait for the timer (a caller that needs them applied waits for this to end).
    bool hasEngineChangePending() const noexcept { return engineChangePending.load (std::memory_order_acquire); }

private:
    void snapshotEngineSettings() noexcept;
    void settleParametersOnTheirSteps();
    TransportInfo readTransport() const noexcept;
    int reportedLatencyFor (bool resonanceOn) const noexcept;
    void applyEngineChanges();
    // undoable: the tree records the value in the open undo transaction (not so when a whole state is applied,
    // nor while the host's program loads).
    void writeParameter (juce::RangedAudioParameter& parameter, float normalisedValue, bool undoable = true);
    // The parameter's child of the state tree (invalid when it has none); under the state lock.
    juce::ValueTree parameterChild (const juce::RangedAudioParameter& parameter);
    void loadProgram (int index, StateWork::Notice notice, bool recorded);

    // The parameter tree's flush, done here (UndoRecording.cpp), under the state lock: every parameter's value
    // into the state tree, recorded in the undo history when the editor changed it; and a copy of the tree after it.
    void recordParameterValues();
    juce::ValueTree flushedStateCopy();
    void keepUndoHistoryBounded();
    bool anyGestureHeld() const noexcept;
    void keepTreeValueAtTheAtomic (juce::ValueTree& child);
    juce::ValueTree::Listener& parameterTreeListener() noexcept;

    // Which parameters changed on the message thread, and which are held in a gesture: any thread, lock-free.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Parameter values the state tree brings (undo, redo, a replaced state) inside state work: taken quietly
    // before the parameter tree sees them (writeParameter).
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void takeTreeValueQuietly (const juce::ValueTree& child);

    float referenceCurve[256] {};
    float trackCurve[256] {};
    std::atomic<bool> hasReference { false }; // written under the state lock, read by the editor
    std::atomic<bool> referenceLoading { false };

    void analyseReferenceFile (const UntrustedFile& opened, const juce::File& file, const std::string& decoder);
    // Asks a running analysis to stop and waits for its thread, which ends the decoder within milliseconds.
    void stopReferenceAnalysis();
    // Makes curve the match reference under name; false (nothing changes) when it is not finite.
    bool keepReference (const float* curve, const juce::String& name);

    FftAnalysisBlock captureAnalysis { 13 };
    float trackFrameDb[256] {};
    float sidechainFrameDb[256] {};
    std::vector<float> captureFrame = std::vector<float> (8192, 0.0f);
    double trackPowerSum[256] {};
    double trackFrames = 0.0;
    double sidechainPowerSum[256] {};
    double sidechainFrames = 0.0;
    int64_t lastInputCount = 0;
    std::vector<int> childOfParameter; // where each parameter's child was last seen in the state tree; state lock
    int64_t lastSidechainCount = 0;
    double trackSeconds = 0.0;
    float pendingReferenceCurve[256] {};
    std::atomic<bool> pendingReferenceReady { false };
    juce::String pendingReferenceName;
    juce::CriticalSection pendingReferenceLock;

    juce::UndoManager undoManager { undoUnitLimit, undoTransactionsKept };
    StateWork stateWork { *this }; // before the parameter tree, whose flush takes its lock
    juce::AudioProcessorValueTreeState valueTreeState;
    // What the flush reads, all before the flush's timer starts: per parameter, whether it changed on the message
    // thread since the last flush and whether a gesture holds it (indexed as getParameters()).
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };
    std::vector<std::atomic<bool>> changedOnMessageThread = std::vector<std::atomic<bool>> ((size_t) getParameters().size());
    std::vector<std::atomic<bool>> gestureHeld = std::vector<std::atomic<bool>> ((size_t) getParameters().size());
    bool flushWriting = false;  // the flush is writing the tree (state lock)
    bool hostProgramLoad = false; // the host's program is loading: nothing is recorded (state lock)
    GuardedTreeFlush treeFlush { valueTreeState, [this] { noteMessageThread(); flushParametersToState(); } };
    BandEngine engine;
    AnalyserFifo inputFifo, outputFifo, sidechainFifo, layerFifo;

    EngineSettings engineSettings;
    std::atomic<float>* bandParamPtrs[numBands][numBandParams] {};
    std::atomic<float>* globalParamPtrs[numGlobalParams] {};
    std::atomic<float>* motionStepPtrs[numMotionSteps] {};

    juce::ValueTree abSlots[2];
    std::atomic<int> activeAbSlot { 0 }; // written under the state lock, read by the editor
    std::atomic<int> currentProgram { 0 }; // written under the state lock, read by the host's threads
    int activeQuality = 1;
    double currentSampleRate = 48000.0;
    int maxBlockSize = 512;
    std::vector<float> feedScratch;
    BypassDelay bypassDelay;

    // prepareToPlay (host thread) and the oversampling update (message thread) may both rebuild the
    // engine's oversamplers; this keeps them from doing it at the same time.
    juce::CriticalSection engineBuildLock;
    std::atomic<bool> engineChangePending { false };

    // The analysis of a dropped reference file: one at a time, a newer drop stops the one before.
    std::thread referenceThread;
    std::atomic<bool> referenceStop { false };
    WakeUp referenceWake; // readable from the stop to the next analysis: the waiting analysis sleeps on it
    std::string referenceDecoder = referenceDecoderBesideThisCode(); // message thread
    std::atomic<ReferenceDecoding> lastDecoding { ReferenceDecoding::unreadable };
    std::atomic<int> decoderMissingCount { 0 };
    std::atomic<DecoderFault> lastFault { DecoderFault::none }; // stored before the count grows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneProcessor)
};
