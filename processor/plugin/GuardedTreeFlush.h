#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Runs the processor's own flush of the parameters' values into the state tree (QuorvaneProcessor's
// flushParametersToState: under the plug-in's state lock, StateWork.h, and recording only the editor's changes in
// the undo history) in place of the parameter tree's.
//
// JUCE's parameter tree does its flush from a timer of its own, on the message thread, without our lock, and
// records every value that differs from the tree in the undo history: the host's automation and program changes
// too. That timer is stopped here and this object's timer calls the processor's flush instead, at the tree's
// first rate. Why not a subclass of the tree overriding its timerCallback: the tree starts its timer at the start
// of its constructor, and on a host's thread the timer's virtual call on the message thread races with the
// subclass writing its vtable pointer (and, in the destructor, writing it back before the tree stops the timer).
// This object is complete before its own timer starts and stops it first thing when destroyed; JUCE's timer lock
// orders both against every tick. What the flush reads of the processor is built before this object.
//
// JUCE's timer is stopped on the message thread, the only thread where none of its ticks can be running: a
// stop from the constructing thread could meet a tick in progress (the tree's construction can outlast its
// first period), which would start the timer again when it returns. The stop is posted from the constructor
// and arrives once the message thread is free, normally before a host has called anything else. Every tick
// here repeats it, for a tick of JUCE's that was already waiting in the queue.
class GuardedTreeFlush : private juce::Timer, private juce::AsyncUpdater
{
public:
    // flushIn runs on the message thread at every tick.
    GuardedTreeFlush (juce::AudioProcessorValueTreeState& treeIn, std::function<void()> flushIn)
        : tree (treeIn), flush (std::move (flushIn))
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
        flush();
        ++flushes;
    }

    juce::AudioProcessorValueTreeState& tree;
    const std::function<void()> flush;
    int flushes = 0;
};
