/*
 * Registers with a processor on construction and leaves it on destruction, so the processor must
 * outlive the recorder. Each callback turns the parameter index into an ID, which the change list
 * and the gesture counts are keyed by.
 */
#pragma once

#include "processor/plugin/QuorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace testing_support
{
// Listens to a processor as a host does: the parameter changes in their order, and the change gestures
// that begin and end per parameter.
struct ParameterRecorder : juce::AudioProcessorListener
{
    explicit ParameterRecorder (QuorvaneProcessor& p) : processor (p) { processor.addListener (this); }
    ~ParameterRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.add (idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begun[idOf (index)];
        ++totalBegun;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ended[idOf (index)];
        ++totalEnded;
    }

    juce::String idOf (int index) const
    {
        // An index out of range yields a null pointer and a parameter without an ID fails the
        // cast; both give an empty string.
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;
        return {};
    }

    // Parameters whose gestures were begun more often than ended.
    juce::StringArray openGestures() const
    {
        juce::StringArray open;
        // Looks only at IDs with a recorded begin; two begins and one end leave an ID open.
        for (const auto& [id, count] : begun)
            if (ended.count (id) == 0 || ended.at (id) != count)
                open.add (id);
        return open;
    }

    int countOf (const juce::String& id) const
    {
        int n = 0;
        for (const auto& c : changes)
            n += c == id;
        return n;
    }

    // Also forgets gestures in progress: an end arriving later is counted without its begin.
    void clear()
    {
        changes.clear();
        begun.clear();
        ended.clear();
        totalBegun = totalEnded = 0;
    }

    QuorvaneProcessor& processor;
    juce::StringArray changes;
    std::map<juce::String, int> begun, ended;
    int totalBegun = 0, totalEnded = 0;
};
} // namespace testing_support
