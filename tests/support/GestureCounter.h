/*
 * Registers itself with one non-null parameter for its own lifetime, so that parameter must
 * outlive it, and tallies the callbacks it receives.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
// Counts the change gestures a parameter reports to the host.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter* p) : parameter (p) { parameter->addListener (this); }
    ~GestureCounter() override { parameter->removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional picks which of the two counters the increment lands on.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }

    bool open() const { return begun != ended; }

    juce::AudioProcessorParameter* parameter;
    int begun = 0, ended = 0, changes = 0;
};
} // namespace testing_support
