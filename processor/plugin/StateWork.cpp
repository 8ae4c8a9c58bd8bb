#include "processor/plugin/StateWork.h"
#include "processor/plugin/RestoreHold.h"

#include <algorithm>

namespace
{
// How deep the current thread is inside change(): work nested in work runs where it is.
thread_local int changeDepth = 0;

// The name JUCE's VST3 wrapper gives the thread it runs JUCE's message loop on until a host run loop attaches.
const char* const privateMessageThreadName = "JUCE Plugin Message Thread";

std::vector<float> parameterValues (const juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void merge (std::vector<bool>& into, const std::vector<bool>& from)
{
    into.resize (juce::jmax (into.size(), from.size()), false);
    for (size_t i = 0; i < from.size(); ++i)
        into[i] = into[i] || from[i];
}

bool anySet (const std::vector<bool>& flags)
{
    return std::find (flags.begin(), flags.end(), true) != flags.end();
}
} // namespace

bool StateWork::isMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

bool StateWork::onPrivateMessageThread()
{
    if (! isMessageThread())
        return false;
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->getThreadName() == privateMessageThreadName;
}

bool StateWork::writesQuietly()
{
    return changeDepth > 0;
}

StateWork::StateWork (juce::AudioProcessor& owner) : processor (owner) {}

StateWork::~StateWork()
{
    cancelPendingUpdate();
    stopTelling();
}

void StateWork::change (const std::function<void()>& work, Notice notice)
{
    {
        const std::lock_guard<std::mutex> guard (tellerMutex);
        ++changesRunning;
    }

    if (changeDepth > 0 || ! isMessageThread())
    {
        runHere (work, notice);
    }
    else
    {
        // The message thread waits here for a thread that takes nothing but the state lock.
        std::thread worker ([&] { runHere (work, notice); });
        worker.join();
    }

    // The last thing inside the host's call, if this is one: values the wrapper may still hold from before the
    // work are told again, with their values of now, as soon as this call is over (the message thread's update
    // may come after the host's next block).
    {
        const std::lock_guard<std::mutex> guard (tellerMutex);
        --changesRunning;
    }
    tellThroughTeller ({});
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

    markChanged (before, parameterValues (processor), notice);
}

void StateWork::markChanged (const std::vector<float>& before, const std::vector<float>& after, Notice notice)
{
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

    // JUCE's own thread is not the host's: the teller hands the values to the wrapper's cache instead.
    if (onPrivateMessageThread())
    {
        tellThroughTeller (std::move (parameters));
        return;
    }

    const auto& all = processor.getParameters();
    for (int i = 0; i < juce::jmin ((int) parameters.size(), all.size()); ++i)
    {
        if (! parameters[(size_t) i])
            continue;

        if (workInProgress.load() > 0)
        {
            std::fill (parameters.begin(), parameters.begin() + i, false); // told already
            const juce::ScopedLock pending (pendingLock);
            merge (pendingParameters, parameters);
            pendingProgram = pendingProgram || program;
            return; // that work posts the next update once it is done
        }

        tellingOnMessageThread.store (true, std::memory_order_relaxed);
        all[i]->sendValueChangedMessageToListeners (all[i]->getValue());
        tellingOnMessageThread.store (false, std::memory_order_relaxed);
    }

    if (program)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    // What the cache may still hold from while JUCE's thread was the message thread is told again there.
    tellThroughTeller ({});
}

void StateWork::tellThroughTeller (std::vector<bool> parameters)
{
    {
        const std::lock_guard<std::mutex> guard (tellerMutex);
        if (tellerStopped)
            return;
        if (! teller.joinable())
        {
            if (! anySet (parameters))
                return; // nothing told through the cache yet, so nothing there to refresh
            teller = std::thread ([this] { tellerLoop(); });
        }
        merge (tellerQueue, parameters);
        tellerAsked = true;
    }
    tellerWake.notify_all();
}

void StateWork::pauseTelling()
{
    std::unique_lock<std::mutex> guard (tellerMutex);
    tellerPaused = true;
    tellerWake.wait (guard, [this] { return ! tellerBusy; });
}

void StateWork::resumeTelling()
{
    {
        const std::lock_guard<std::mutex> guard (tellerMutex);
        tellerPaused = false;
        tellerAsked = tellerAsked || teller.joinable(); // what waited, and what may still be in the cache
    }
    tellerWake.notify_all();
}

void StateWork::stopTelling()
{
    {
        const std::lock_guard<std::mutex> guard (tellerMutex);
        tellerStopped = true;
    }
    tellerWake.notify_all();
    if (teller.joinable() && teller.get_id() != std::this_thread::get_id())
        teller.join();
}

// Off the message thread: every value told here goes to the wrapper's cache of changed parameters, which the next
// processed block hands to the host. A value told before and not yet handed on (no block has started since) is
// told again with its value of now, so that a restore in between replaces it. The wrapper drops what it is told
// while a host's setState runs, so nothing is told while change() runs on any thread (a restore's work ends as
// the last thing of the host's call). The host's thread may still be on its way out of that call when the
// teller tells: the end of change() wakes the teller, which may well run first on a busy core. What it tells then
// is dropped, and a block that the host starts right after its call (its audio thread may be waiting for the
// call to end) would look as if it had handed those values on. So every value told is told again a few times
// more, from 0.125 ms to 64 ms apart, whatever blocks have started; after that, whenever the teller is asked,
// for as long as no block has started since.
void StateWork::tellerLoop()
{
    // The pauses before telling again: short at first, as the host's call is most likely over after a moment,
    // then longer, for a host thread that was held up on its way out.
    constexpr int retellRounds = 10;
    const auto retellPause = [] (int left) { return std::chrono::microseconds (125 << (retellRounds - left)); };
    int retellsLeft = 0;
    std::vector<bool> settling; // told since the pauses began: told again after each of them

    for (;;)
    {
        std::vector<bool> batch;
        {
            std::unique_lock<std::mutex> guard (tellerMutex);
            const auto ready = [this] { return tellerStopped || (tellerAsked && changesRunning == 0 && ! tellerPaused); };
            const bool asked = retellsLeft > 0 ? tellerWake.wait_for (guard, retellPause (retellsLeft), ready)
                                               : (tellerWake.wait (guard, ready), true);
            if (tellerStopped)
                return;
            if (! asked && tellerPaused)
            {
                retellsLeft = 0; // resuming asks again
                continue;
            }
            if (! asked && changesRunning > 0)
                continue; // a retell waits for the running work as well
            if (asked)
                retellsLeft = retellRounds;
            else
                --retellsLeft;
            std::swap (batch, tellerQueue);
            tellerAsked = false;
            tellerBusy = true;
        }

        const auto& all = processor.getParameters();
        const auto count = (size_t) all.size();
        if (blocksStarted.load (std::memory_order_acquire) != blocksWhenTold)
            inCache.assign (count, false);
        inCache.resize (count, false);
        settling.resize (count, false);
        batch.resize (count, false);

        bool toldAny = false;
        for (size_t i = 0; i < count; ++i)
        {
            if (! batch[i] && ! inCache[i] && ! settling[i])
                continue;
            all[(int) i]->sendValueChangedMessageToListeners (all[(int) i]->getValue());
            inCache[i] = true;
            settling[i] = true;
            toldAny = true;
        }
        // Read after the writes: a block that starts later hands every value above on.
        blocksWhenTold = blocksStarted.load (std::memory_order_acquire);
#if QUORVANE_TEST_HOOKS
        if (toldAny)
            restoreHold::toldByTheTeller (anySet (batch));
#else
        juce::ignoreUnused (toldAny);
#endif
        if (retellsLeft == 0)
            settling.assign (count, false); // the pauses are over
        if (! anySet (inCache) && ! anySet (settling))
            retellsLeft = 0;

        {
            const std::lock_guard<std::mutex> guard (tellerMutex);
            tellerBusy = false;
        }
        tellerWake.notify_all();
    }
}
