#pragma once

#include "processor/plugin/QuorvaneProcessor.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

namespace testing_support
{
using Layout = juce::AudioProcessor::BusesLayout;

inline Layout makeLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain)
{
    Layout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (main);
    return layout;
}

// Runs the message loop briefly so that asynchronous updates are delivered.
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A play head that reports whatever the test sets.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};
} // namespace testing_support
