#include "processor/plugin/StateWork.h"

#include <thread>

namespace
{
// How deep the current thread is inside change(): work nested in work runs where it is.
thread_local int changeDepth = 0;

std::vector<float> parameterValues (const juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

bool StateWork::isMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

bool StateWork::writesQuietly()
{
    return changeDepth > 0;
}

StateWork::StateWork (juce::AudioProcessor& owner) : processor (owner) {}

StateWork::~StateWork()
{
    cancelPendingUpdate();
}

void StateWork::change (const std::function<void()>& work, Notice notice)
{
    if (changeDepth > 0 || ! isMessageThread())
    {
        runHere (work, notice);
        return;
    }

    // The message thread waits here for a thread that takes nothing but the state lock.
    std::thread worker ([&] { runHere (work, notice); });
    worker.join();
}

void StateWork::runHere (const std::function<void()>& work, Notice notice)
{
    const juce::ScopedLock hold (stateLock);
    const auto before = parameterValues (processor);

    ++changeDepth;
    work();
    --changeDepth;

    const auto after = parameterValues (processor);
    {
        const juce::ScopedLock pending (pendingLock);
        pendingParameters.resize (after.size(), false);
        for (size_t i = 0; i < after.size() && i < before.size(); ++i)
            if (after[i] != before[i])
                pendingParameters[i] = true;
        pendingProgram = pendingProgram || notice == Notice::program;
    }
    triggerAsyncUpdate();
}

// On the message thread, after the host's call has returned; holds no lock of ours while calling the host.
void StateWork::handleAsyncUpdate()
{
    std::vector<bool> parameters;
    bool program = false;
    {
        const juce::ScopedLock pending (pendingLock);
        std::swap (parameters, pendingParameters);
        std::swap (program, pendingProgram);
    }

    // The values as one piece of state work left them, never half of a restore still in progress.
    const auto& all = processor.getParameters();
    std::vector<float> values;
    {
        const juce::ScopedLock hold (stateLock);
        values = parameterValues (processor);
    }

    for (int i = 0; i < juce::jmin ((int) parameters.size(), all.size(), (int) values.size()); ++i)
        if (parameters[(size_t) i])
            all[i]->sendValueChangedMessageToListeners (values[(size_t) i]);

    if (program)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}
