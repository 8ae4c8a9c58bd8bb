#include "processor/plugin/QuorvaneProcessor.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace
{
constexpr int maxResonanceLatency = 8192;
constexpr int engineChangePollMs = 10;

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
    for (int band = 0; band < numBands; ++band)
        for (int k = 0; k < numBandParams; ++k)
            bandParamPtrs[band][k] = valueTreeState.getRawParameterValue (bandParamId (band, bandParamSuffixes[k].toRawUTF8()));

    for (int g = 0; g < numGlobalParams; ++g)
        globalParamPtrs[g] = valueTreeState.getRawParameterValue (globalParamIds[g]);

    for (int j = 0; j < numMotionSteps; ++j)
        motionStepPtrs[j] = valueTreeState.getRawParameterValue (motionStepId (j));

    valueTreeState.addParameterListener ("resoOn", this);
    valueTreeState.addParameterListener ("quality", this);

    // Which parameters the editor changes, for the undo history (UndoRecording.cpp).
    noteMessageThread();
    for (auto* parameter : getParameters())
        parameter->addListener (this);

    // The flush's timer (GuardedTreeFlush.h) is already running on the message thread, and a host may construct
    // the plug-in on a thread of its own: the tree is written under the state lock.
    stateWork.locked ([this]
    {
        auto& state = valueTreeState.state;
        for (auto* flag : { "anaPre", "anaPost", "anaSc", "anaLayer" })
            state.setProperty (flag, true, nullptr);
        state.setProperty ("anaRange", 1, nullptr);
        state.setProperty ("anaSpeed", 1, nullptr);
        state.setProperty ("anaTilt", 4.5, nullptr);
        state.setProperty ("tooltips", true, nullptr);

        // Last: the user's saved defaults override the display properties above and "quality".
        loadSettings();

        // After the parameter tree's own listener, so that JUCE calls this one first.
        valueTreeState.state.addListener (this);
    });

    startTimer (engineChangePollMs);
}

QuorvaneProcessor::~QuorvaneProcessor()
{
    stateWork.stopTelling(); // its thread calls the parameters' listeners, the parameter tree's among them
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
    stopReferenceAnalysis();
    stopTimer();
    stateWork.locked ([this] { valueTreeState.state.removeListener (this); });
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
        if (sidechain.size() > 0 && ! sidechainOk)
            return false;
    }

    return true;
}

void QuorvaneProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    stateWork.resumeTelling();
    const juce::ScopedLock building (engineBuildLock);

    currentSampleRate = sampleRate;
    maxBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 512);
    activeQuality = (int) globalParamPtrs[gpQuality]->load();

    engine.prepare (maxBlockSize, activeQuality, sampleRate);
    activeQuality = engine.getQuality();

    feedScratch.assign ((size_t) juce::jmax (maxBlockSize, 8192), 0.0f);
    bypassDelay.prepare (maxResonanceLatency);

    // A host preparing the plug-in on its message thread (its lock held) would be called back at once: there the
    // timer reports the latency after the call. Elsewhere the wrapper posts the report itself.
    if (StateWork::isMessageThread())
        engineChangePending.store (true, std::memory_order_release);
    else
        setLatencySamples (reportedLatencyFor (globalParamPtrs[gpResoOn]->load() > 0.5f));
}

// A host deactivates the plug-in before it takes it apart: from here until the next prepare nothing is told off
// the message thread, where the wrapper's edit controller may be going away.
void QuorvaneProcessor::releaseResources()
{
    stateWork.pauseTelling();
}

int QuorvaneProcessor::reportedLatencyFor (bool resonanceOn) const noexcept
{
    return resonanceOn ? engine.getResonanceFftSize() : 0;
}

void QuorvaneProcessor::parameterChanged (const juce::String&, float)
{
    // No lock, no message, no system call: this may run on the audio thread.
    engineChangePending.store (true, std::memory_order_release);
}

void QuorvaneProcessor::timerCallback()
{
    noteMessageThread();
    if (engineChangePending.exchange (false, std::memory_order_acquire))
        applyEngineChanges();
}

void QuorvaneProcessor::applyEngineChanges()
{
    const float quality = globalParamPtrs[gpQuality]->load();

    int wanted = 0;
    bool rebuild = false;
    {
        const juce::ScopedLock building (engineBuildLock);
        wanted = std::isfinite (quality) ? (int) quality : activeQuality; // a NaN from the host changes nothing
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

    // The engine keeps resonance as it was while the parameter holds NaN, and so does the latency.
    const float resoOn = globalParamPtrs[gpResoOn]->load();
    const int latency = reportedLatencyFor (resoOn > 0.5f);
    if (std::isfinite (resoOn) && latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
float QuorvaneProcessor::rawParameterValue (const juce::String& id) const
{
    if (auto* value = valueTreeState.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

void QuorvaneProcessor::setParameterPlain (const juce::String& id, float plainValue)
{
    if (! std::isfinite (plainValue)) // would reach the audio as NaN: the parameter keeps its value
        return;

    if (auto* parameter = valueTreeState.getParameter (id))
        writeParameter (*parameter, parameter->convertTo0to1 (plainValue));
}

// Outside state work this is the usual write that tells the host. Inside state work (StateWork.h) it is quiet:
// it leaves what a told write leaves (the parameter's value, the parameter tree's atomic, the state tree's value
// in the open undo transaction, our own listener's flag) but calls none of the parameter's or the processor's
// listeners, so JUCE's wrapper holds no report of it. On JUCE's own message thread, which is not the host's, a
// told write would call the host from there: it is quiet too, and state work tells the host its own way. While
// the host's program loads, the tree's value is not recorded in the undo history: it holds the user's own edits.
void QuorvaneProcessor::writeParameter (juce::RangedAudioParameter& parameter, float normalisedValue, bool undoable)
{
    if (! StateWork::writesQuietly())
    {
        if (StateWork::onPrivateMessageThread())
            stateWork.change ([&] { writeParameter (parameter, normalisedValue, undoable); }, StateWork::Notice::parameters);
        else
            parameter.setValueNotifyingHost (normalisedValue);
        return;
    }

    parameter.setValue (normalisedValue);
    const auto& id = parameter.getParameterID();
    const float plain = parameter.convertFrom0to1 (parameter.getValue()); // what the parameter tree keeps
    if (auto* raw = valueTreeState.getRawParameterValue (id))
        raw->store (plain);

    // The parameter tree, told of the tree's change, finds the value already in its atomic and writes nothing.
    auto child = parameterChild (parameter);
    if (child.isValid())
        child.setProperty ("value", plain, undoable && ! hostProgramLoad ? &undoManager : nullptr);
    parameterChanged (id, plain);
}

// A program writes every parameter: a search of the tree by name for each would make its load quadratic. Where
// each child was is kept, checked on every use, and found again for all parameters in one pass when it moved
// (a replaced state, a child added).
juce::ValueTree QuorvaneProcessor::parameterChild (const juce::RangedAudioParameter& parameter)
{
    const auto& state = valueTreeState.state;
    const auto index = (size_t) juce::jmax (0, parameter.getParameterIndex());
    const auto seenAt = [&]
    {
        if (index >= childOfParameter.size() || childOfParameter[index] < 0)
            return juce::ValueTree();
        auto child = state.getChild (childOfParameter[index]);
        return child.hasType ("PARAM") && child.getProperty ("id").toString() == parameter.getParameterID() ? child
                                                                                                         : juce::ValueTree();
    };
    if (auto child = seenAt(); child.isValid())
        return child;

    std::unordered_map<std::string, size_t> indexOfId;
    const auto& all = getParameters();
    for (int i = 0; i < all.size(); ++i)
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (all[i]))
            indexOfId.emplace (ranged->getParameterID().toStdString(), (size_t) i);
    childOfParameter.assign ((size_t) all.size(), -1);
    for (int c = 0; c < state.getNumChildren(); ++c)
    {
        const auto found = indexOfId.find (state.getChild (c).getProperty ("id").toString().toStdString());
        if (found != indexOfId.end() && childOfParameter[found->second] < 0)
            childOfParameter[found->second] = c;
    }
    return seenAt();
}

// JUCE's parameter tree sets a parameter from its tree with a told write unless the tree's value is already in
// its atomic. Called before it (ValueTree calls the listener added last first), this puts the value there.
void QuorvaneProcessor::takeTreeValueQuietly (const juce::ValueTree& child)
{
    if (! child.hasType ("PARAM") || child.getParent() != valueTreeState.state)
        return;

    const auto id = child.getProperty ("id").toString();
    auto* parameter = valueTreeState.getParameter (id);
    auto* raw = valueTreeState.getRawParameterValue (id);
    if (parameter == nullptr || raw == nullptr)
        return;

    const float given = child.getProperty ("value", parameter->convertFrom0to1 (parameter->getDefaultValue()));
    if (given == raw->load())
        return;

    // What the parameter tree would keep: the value within the parameter's range and on its steps. The tree
    // takes it too, so that the parameter tree, reading it next, finds it in its atomic.
    parameter->setValue (parameter->convertTo0to1 (given));
    const float kept = parameter->convertFrom0to1 (parameter->getValue());
    raw->store (kept);
    if (kept != given)
        juce::ValueTree (child).setProperty ("value", kept, nullptr);
    parameterChanged (id, kept);
}

// While the flush writes the tree, the parameter's atomic is the value (UndoRecording.cpp); inside state work the
// tree's value is.
void QuorvaneProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != juce::Identifier ("value"))
        return;
    if (flushWriting)
        keepTreeValueAtTheAtomic (tree);
    else if (StateWork::writesQuietly())
        takeTreeValueQuietly (tree);
}

void QuorvaneProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (StateWork::writesQuietly())
        takeTreeValueQuietly (child);
}

void QuorvaneProcessor::valueTreeRedirected (juce::ValueTree& tree)
{
    if (StateWork::writesQuietly() && tree == valueTreeState.state)
        for (const auto& child : valueTreeState.state)
            takeTreeValueQuietly (child);
}

// An on/off parameter keeps whatever value the host gave it (0.134 reads Off). When a whole state is applied
// and its value reads the same, the parameter tree sees no change and the host would keep 0.134: give every
// parameter the exact value of its reading, telling the host.
void QuorvaneProcessor::settleParametersOnTheirSteps()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float exact = ranged->convertTo0to1 (rawParameterValue (ranged->getParameterID()));
            if (ranged->getValue() != exact)
                writeParameter (*ranged, exact, false);
        }
}

juce::var QuorvaneProcessor::stateProperty (const juce::Identifier& name, const juce::var& absent) const
{
    juce::var value;
    stateWork.locked ([&] { value = valueTreeState.state.getProperty (name, absent); });
    return value;
}

bool QuorvaneProcessor::hasStateProperty (const juce::Identifier& name) const
{
    bool has = false;
    stateWork.locked ([&] { has = valueTreeState.state.hasProperty (name); });
    return has;
}

int QuorvaneProcessor::stateChoice (StateChoice choice) const
{
    int index = 0;
    stateWork.locked ([&] { index = readChoice (valueTreeState.state, choice); });
    return index;
}

double QuorvaneProcessor::analyserTilt() const
{
    double tilt = 0.0;
    stateWork.locked ([&] { tilt = readAnalyserTilt (valueTreeState.state); });
    return tilt;
}

void QuorvaneProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    stateWork.locked ([&] { valueTreeState.state.setProperty (name, value, nullptr); });
}

void QuorvaneProcessor::beginUndoTransaction (const juce::String& name)
{
    stateWork.locked ([&] { undoManager.beginNewTransaction (name); });
}

void QuorvaneProcessor::flushParametersToState()
{
    stateWork.locked ([this] { recordParameterValues(); });
}

bool QuorvaneProcessor::canUndo() const
{
    bool can = false;
    stateWork.locked ([&] { can = undoManager.canUndo(); });
    return can;
}

bool QuorvaneProcessor::canRedo() const
{
    bool can = false;
    stateWork.locked ([&] { can = undoManager.canRedo(); });
    return can;
}

void QuorvaneProcessor::undo()
{
    stateWork.change ([this] { undoManager.undo(); }, StateWork::Notice::parameters);
}

void QuorvaneProcessor::redo()
{
    stateWork.change ([this] { undoManager.redo(); }, StateWork::Notice::parameters);
}

int QuorvaneProcessor::firstFreeBand() const
{
    for (int band = 0; band < numBands; ++band)
        if (bandParamPtrs[band][bpOn]->load() < 0.5f)
            return band;
    return -1;
}
