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
    ++workInProgress;
    work();
    --workInProgress;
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
//
// JUCE's wrapper, told of a value on the message thread, sets its controller to it, and while the host is not
// playing also sets the parameter itself to it when the parameter holds another value by then. So the value told
// is read right before each parameter is told, and while state work runs on another thread nothing is told: the
// rest waits for the update that work posts when it is done (after its count has dropped), and is not undone.
void StateWork::handleAsyncUpdate()
{
    std::vector<bool> parameters;
    bool program = false;
    {
        const juce::ScopedLock pending (pendingLock);
        std::swap (parameters, pendingParameters);
        std::swap (program, pendingProgram);
    }

    const auto& all = processor.getParameters();
    for (int i = 0; i < juce::jmin ((int) parameters.size(), all.size()); ++i)
    {
        if (! parameters[(size_t) i])
            continue;

        if (workInProgress.load() > 0)
        {
            const juce::ScopedLock pending (pendingLock);
            pendingParameters.resize (juce::jmax (pendingParameters.size(), parameters.size()), false);
            for (size_t rest = (size_t) i; rest < parameters.size(); ++rest)
                pendingParameters[rest] = pendingParameters[rest] || parameters[rest];
            pendingProgram = pendingProgram || program;
            return; // that work posts the next update once it is done
        }

        all[i]->sendValueChangedMessageToListeners (all[i]->getValue());
    }

    if (program)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}
