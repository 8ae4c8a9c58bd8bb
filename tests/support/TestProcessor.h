#pragma once

#include "processor/plugin/QuorvaneProcessor.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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

// Runs the message loop until `condition` holds, for at most `timeoutSeconds` on the clock: a busy machine
// may hold an asynchronous update back for a while, so a test waits for what it needs rather than for a fixed
// time. Returns whether the condition came; a test asserts that.
template <typename Condition>
bool pumpUntil (Condition&& condition, double timeoutSeconds = 10.0)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * timeoutSeconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

// Runs the message loop until every message posted before this call has been delivered (a button's click, a
// combo box's change, a state change told afterwards): a message posted now comes after them.
inline bool pumpPostedMessages (double timeoutSeconds = 10.0)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([&] { return delivered->load(); }, timeoutSeconds);
}

// Runs the message loop until the parameter tree's flush has run once after this call: the values written
// before it are in the state tree and in the undo history then, and a flush that would record anything more
// has had its chance.
inline bool waitForTreeFlush (const QuorvaneProcessor& processor, double timeoutSeconds = 10.0)
{
    const int before = processor.treeFlushCount();
    return pumpUntil ([&] { return processor.treeFlushCount() > before; }, timeoutSeconds);
}

// Waits on the clock, for at most `timeoutSeconds`, for a dropped reference file's analysis to end, calling
// `pickUp` every 10 ms as the editor's refresh would (it hands a finished analysis over). An analysis takes
// well under a second on a quiet machine: the timeout tells a slow machine from one that never ends.
template <typename PickUp>
bool waitForReferenceAnalysis (const QuorvaneProcessor& processor, PickUp&& pickUp, double timeoutSeconds = 60.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    while (processor.isReferenceLoading() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        pickUp();
    }
    return ! processor.isReferenceLoading();
}

// A play head that reports whatever the test sets.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};
} // namespace testing_support
