#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Writes the parameters' values into the state tree and the undo history holding the plug-in's state lock
// (StateWork.h), so that a host thread changing the state under that lock never meets the write.
//
// JUCE's parameter tree does this flush from a timer of its own, on the message thread, without our lock. That
// timer is stopped here and this object's timer flushes instead (copyState(), the tree's public flush, at the
// tree's first rate). Why not a subclass of the tree overriding its timerCallback: the tree starts its timer at
// the start of its constructor, and on a host's thread the timer's virtual call on the message thread races
// with the subclass writing its vtable pointer (and, in the destructor, writing it back before the tree stops
// the timer). This object is complete before its own timer starts and stops it first thing when destroyed;
// JUCE's timer lock orders both against every tick.
//
// JUCE's timer is stopped on the message thread, the only thread where none of its ticks can be running: a
// stop from the constructing thread could meet a tick in progress (the tree's construction can outlast its
// first period), which would start the timer again when it returns. The stop is posted from the constructor
// and arrives once the message thread is free, normally before a host has called anything else. Every tick
// here repeats it, for a tick of JUCE's that was already waiting in the queue.
class GuardedTreeFlush : private juce::Timer, private juce::AsyncUpdater
{
public:
    GuardedTreeFlush (juce::AudioProcessorValueTreeState& treeIn, juce::CriticalSection& stateLockIn)
        : tree (treeIn), stateLock (stateLockIn)
    {
        triggerAsyncUpdate();
        startTimerHz (10);
    }

    ~GuardedTreeFlush() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    // How many flushes have run (read on the message thread: a caller waits for the next one).
    int flushCount() const noexcept { return flushes; }

private:
    // The tree's timer is a private base; a C-style cast is the one cast that may name it.
    juce::Timer& treeTimer() { return (juce::Timer&) tree; }

    void handleAsyncUpdate() override { treeTimer().stopTimer(); }

    void timerCallback() override
    {
        treeTimer().stopTimer();
        const juce::ScopedLock hold (stateLock);
        tree.copyState();
        ++flushes;
    }

    juce::AudioProcessorValueTreeState& tree;
    juce::CriticalSection& stateLock;
    int flushes = 0;
};
