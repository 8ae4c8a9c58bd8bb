// The parameters' values into the state tree, and what of them the undo history records: the user's own edits
// only. The editor changes parameters on JUCE's message thread, and each of its commands opens a transaction of
// its own (a gesture of a control bound by an attachment, a band command, a preset loaded from the editor, MATCH).
// The host's changes reach the tree unrecorded: its automation (applied on its audio thread), its parameter sets
// off the message thread and its program changes (FactoryPrograms.cpp). Recorded, they would all go into
// whichever transaction is open, and with no editor command to open the next one it would grow for as long as
// the instance lives: the undo manager drops old history only when it holds more transactions than it keeps.
#include "processor/plugin/QuorvaneProcessor.h"

namespace
{
const juce::Identifier valueId ("value");
const juce::Identifier idId ("id");
} // namespace

void QuorvaneProcessor::noteMessageThread()
{
    if (StateWork::isMessageThread())
        messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
}

// Any thread, the host's audio thread among them: no lock, no allocation, no system call. JUCE's own test for the
// message thread takes a mutex, so the message thread's id is kept here (noteMessageThread). With no editor open,
// JUCE's message thread is a thread of its own in a host, where no host call arrives; with one open, it is the
// host's UI thread, where the editor's changes and a host's own sets from there both arrive. The message thread
// telling the host of state work done is no edit.
void QuorvaneProcessor::parameterValueChanged (int parameterIndex, float)
{
    if (juce::Thread::getCurrentThreadId() != messageThread.load (std::memory_order_relaxed)
        || stateWork.tellsOnTheMessageThread()
        || ! juce::isPositiveAndBelow (parameterIndex, (int) changedOnMessageThread.size()))
        return;
    changedOnMessageThread[(size_t) parameterIndex].store (true, std::memory_order_relaxed);
}

void QuorvaneProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (juce::isPositiveAndBelow (parameterIndex, (int) gestureHeld.size()))
        gestureHeld[(size_t) parameterIndex].store (gestureIsStarting, std::memory_order_relaxed);
}

// JUCE's parameter tree listens to the state tree as a private base: a C-style cast is the one cast that may name it.
juce::ValueTree::Listener& QuorvaneProcessor::parameterTreeListener() noexcept
{
    return (juce::ValueTree::Listener&) valueTreeState;
}

// What JUCE's flush does (a parameter's value that differs from its child in the state tree is written there),
// except that only a value changed on the message thread since the last flush goes into the open undo
// transaction. Every value is read from the parameter tree's atomic, which the host's audio thread may move at any
// time. JUCE's own flush keeps the parameter tree from hearing its write; this one cannot, and the parameter
// tree, told that the tree changed, sets the parameter to the tree's value (telling the host) when the atomic
// holds another by then. So an unrecorded write is not told to the parameter tree at all, and while a recorded
// one is told, our own listener, which the state tree calls first, puts the atomic's value of that moment into the
// tree (keepTreeValueAtTheAtomic), so that the parameter tree, reading the tree afresh, finds its own value there.
void QuorvaneProcessor::recordParameterValues()
{
    const juce::ScopedValueSetter<bool> writing (flushWriting, true);
    bool recorded = false;

    const auto& all = getParameters();
    for (int i = 0; i < juce::jmin (all.size(), (int) changedOnMessageThread.size()); ++i)
    {
        const bool byEditor = changedOnMessageThread[(size_t) i].exchange (false, std::memory_order_relaxed);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        auto* raw = parameter != nullptr ? valueTreeState.getRawParameterValue (parameter->getParameterID()) : nullptr;
        if (raw == nullptr)
            continue;
        auto child = parameterChild (*parameter);
        if (! child.isValid())
            continue;

        const float value = raw->load();
        const auto* stored = child.getPropertyPointer (valueId);
        if (stored != nullptr && (float) *stored == value)
            continue;

        if (byEditor && stored != nullptr)
        {
            child.setProperty (valueId, value, &undoManager);
            recorded = true;
        }
        else
        {
            child.setPropertyExcludingListener (&parameterTreeListener(), valueId, value, nullptr);
        }
    }

    if (recorded)
        keepUndoHistoryBounded();
}

juce::ValueTree QuorvaneProcessor::flushedStateCopy()
{
    recordParameterValues();
    return valueTreeState.state.createCopy();
}

void QuorvaneProcessor::keepTreeValueAtTheAtomic (juce::ValueTree& child)
{
    if (! child.hasType ("PARAM") || child.getParent() != valueTreeState.state)
        return;
    auto* raw = valueTreeState.getRawParameterValue (child.getProperty (idId).toString());
    if (raw == nullptr)
        return;

    const float now = raw->load();
    if ((float) child.getProperty (valueId) != now)
        child.setPropertyExcludingListener (&parameterTreeListener(), valueId, now, nullptr);
}

// The host may also set parameters on the message thread while the editor is open, where its changes look like the
// editor's. Once the history holds more than the undo manager's unit limit, the next change recorded goes into a
// transaction of its own, so that the manager's own rule (it drops the oldest transactions while it holds more
// than it keeps and more than its limit) bounds the history: with the manager's floor of kept transactions, to the
// limit plus at most one flush per kept transaction while one larger transaction is still among them.
//
// Not while a gesture of the editor holds a parameter (a drag), unless the open transaction alone holds more than
// the limit: a user's history over the limit is no rarity (a few presets loaded from the editor pass it), and a
// drag there would otherwise become one undo step per flush, each pushing one of the user's older steps out. While
// a gesture is held, no transaction passes the limit by more than one flush, and the history holds at most the
// kept number of those.
void QuorvaneProcessor::keepUndoHistoryBounded()
{
    if (undoManager.getNumberOfUnitsTakenUpByStoredCommands() <= undoUnitLimit)
        return;
    if (anyGestureHeld() && openTransactionUnits() <= undoUnitLimit)
        return;
    undoManager.beginNewTransaction();
}

bool QuorvaneProcessor::anyGestureHeld() const noexcept
{
    for (const auto& held : gestureHeld)
        if (held.load (std::memory_order_relaxed))
            return true;
    return false;
}

int QuorvaneProcessor::openTransactionUnits() const
{
    juce::Array<const juce::UndoableAction*> actions;
    undoManager.getActionsInCurrentTransaction (actions);
    int units = 0;
    for (auto* action : actions)
        units += const_cast<juce::UndoableAction*> (action)->getSizeInUnits(); // JUCE's size is not const; it only reads
    return units;
}
