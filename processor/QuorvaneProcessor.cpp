/*
 * Sets up the buses and parameter state, prepares the engine, and keeps its oversampling quality
 * and the reported latency in step with the parameters. The constructor looks up each raw value by
 * identifier once, so the audio code can read atomics without string lookups. A change to "resoOn"
 * or "quality" is just posted by parameterChanged; handleAsyncUpdate then does the work on the
 * message thread. That update and prepareToPlay share the engine and activeQuality, which
 * engineBuildLock guards.
 */
#include "processor/QuorvaneProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
// Sizes the bypass delay, which has to hold the longest latency that reportedLatencyFor can
// return; a larger resonance FFT would need this raised as well.
constexpr int maxResonanceLatency = 8192;

juce::AudioChannelSet monoOrStereoOnly (const juce::AudioChannelSet& set, bool& ok)
{
    ok = set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    return set;
}
} // namespace

QuorvaneProcessor::QuorvaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      valueTreeState (*this, &undoManager, "QUORVANE", createParameterLayout())
{
    // getRawParameterValue returns null for an unknown identifier, and the readers dereference
    // these pointers directly, so the identifiers must match those in createParameterLayout.
    for (int band = 0; band < numBands; ++band)
        for (int k = 0; k < numBandParams; ++k)
            bandParamPtrs[band][k] = valueTreeState.getRawParameterValue (bandParamId (band, bandParamSuffixes[k].toRawUTF8()));

    for (int g = 0; g < numGlobalParams; ++g)
        globalParamPtrs[g] = valueTreeState.getRawParameterValue (globalParamIds[g]);

    for (int j = 0; j < numMotionSteps; ++j)
        motionStepPtrs[j] = valueTreeState.getRawParameterValue (motionStepId (j));

    valueTreeState.addParameterListener ("resoOn", this);
    valueTreeState.addParameterListener ("quality", this);

    auto& state = valueTreeState.state;
    // The null undo manager keeps these defaults out of the undo history.
    for (auto* flag : { "anaPre", "anaPost", "anaSc", "anaLayer" })
        state.setProperty (flag, true, nullptr);
    state.setProperty ("anaRange", 1, nullptr);
    state.setProperty ("anaSpeed", 1, nullptr);
    state.setProperty ("anaTilt", 4.5, nullptr);
    state.setProperty ("tooltips", true, nullptr);

    // Last: the user's saved defaults override the display properties above and "quality".
    loadSettings();
}

QuorvaneProcessor::~QuorvaneProcessor()
{
    // Asks running reference jobs to stop and waits up to 4 seconds for them, before the members
    // are destroyed.
    referencePool.removeAllJobs (true, 4000);
    cancelPendingUpdate();
    valueTreeState.removeParameterListener ("resoOn", this);
    valueTreeState.removeParameterListener ("quality", this);
}

//==============================================================================
bool QuorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    bool outputOk = false;
    const auto mainOut = monoOrStereoOnly (layouts.getMainOutputChannelSet(), outputOk);
    if (! outputOk || layouts.getMainInputChannelSet() != mainOut)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        bool sidechainOk = false;
        monoOrStereoOnly (sidechain, sidechainOk);
        // A disabled sidechain has size 0 and is accepted. An enabled one may be mono or stereo
        // whatever the main bus uses.
        if (sidechain.size() > 0 && ! sidechainOk)
            return false;
    }

    return true;
}

void QuorvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock building (engineBuildLock);

    currentSampleRate = sampleRate;
    maxBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 512);
    activeQuality = (int) globalParamPtrs[gpQuality]->load();

    engine.prepare (maxBlockSize, activeQuality, sampleRate);
    // Stores the quality the engine reports, which handleAsyncUpdate later compares with the
    // parameter.
    activeQuality = engine.getQuality();

    feedScratch.assign ((size_t) juce::jmax (maxBlockSize, 8192), 0.0f);
    bypassDelay.prepare (maxResonanceLatency);

    setLatencySamples (reportedLatencyFor (globalParamPtrs[gpResoOn]->load() > 0.5f));
}

int QuorvaneProcessor::reportedLatencyFor (bool resonanceOn) const noexcept
{
    return resonanceOn ? engine.getResonanceFftSize() : 0;
}

// May be called on the audio thread, so it does no work itself. Several changes can merge into one
// update, which is why the handler reads the current values again and the arguments go unused.
void QuorvaneProcessor::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

void QuorvaneProcessor::handleAsyncUpdate()
{
    const int wanted = (int) globalParamPtrs[gpQuality]->load();

    bool rebuild = false;
    {
        const juce::ScopedLock building (engineBuildLock);
        rebuild = wanted != activeQuality;
    }

    if (rebuild)
    {
        // suspendProcessing waits for a running block; the build lock is taken only after it, so a
        // prepareToPlay holding the callback lock cannot deadlock with this update.
        suspendProcessing (true);
        {
            const juce::ScopedLock building (engineBuildLock);
            engine.setQuality (wanted);
            activeQuality = engine.getQuality();
        }
        suspendProcessing (false);
    }

    const int latency = reportedLatencyFor (globalParamPtrs[gpResoOn]->load() > 0.5f);
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
float QuorvaneProcessor::rawParameterValue (const juce::String& id) const
{
    if (auto* value = valueTreeState.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

// Takes plain units and converts them, since the host works in 0..1: a gain of 15 dB in the range
// -30..30 is sent as 45 / 60 = 0.75. An unknown identifier is ignored.
void QuorvaneProcessor::setParameterPlain (const juce::String& id, float plainValue)
{
    if (! std::isfinite (plainValue)) // would reach the audio as NaN: the parameter keeps its value
        return;

    if (auto* parameter = valueTreeState.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Lowest band whose "on" value is off, or -1 when all 24 are in use.
int QuorvaneProcessor::firstFreeBand() const
{
    for (int band = 0; band < numBands; ++band)
        if (bandParamPtrs[band][bpOn]->load() < 0.5f)
            return band;
    return -1;
}
