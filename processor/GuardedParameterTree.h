#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's parameter tree, whose timer on the message thread writes the parameters' values into the state tree
// and the undo history: here it does so holding the plug-in's state lock (StateWork.h), so that a host
// thread changing the state under that lock never meets it. The flush is copyState's, the tree's only public
// one; the timer keeps the tree's first rate.
class GuardedParameterTree : public juce::AudioProcessorValueTreeState
{
public:
    GuardedParameterTree (juce::AudioProcessor& owner, juce::UndoManager* undo, const juce::Identifier& type,
                          ParameterLayout layout, juce::CriticalSection& stateLockIn)
        : juce::AudioProcessorValueTreeState (owner, undo, type, std::move (layout)), stateLock (stateLockIn)
    {
    }

private:
    void timerCallback() override
    {
        const juce::ScopedLock hold (stateLock);
        copyState();
    }

    juce::CriticalSection& stateLock;
};
