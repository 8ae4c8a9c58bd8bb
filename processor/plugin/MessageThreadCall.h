#pragma once

#include <juce_events/juce_events.h>

#include <type_traits>

// Everything that reads or writes the state tree, the A/B slots, the custom motion patterns or the undo history
// happens on the message thread, where the parameter tree's flush timer, the asynchronous update and the editor
// already run. A host may call the state and program operations from any thread of its own; those operations
// start with this call, which hands the work to the message thread and waits until it is done.
//
// Returns false, having run nothing, when the caller must do the work itself:
// - the caller is the message thread (a host calling from its message thread, the editor, the tests);
// - the caller holds the message manager's lock, so the message thread is parked until the caller lets go;
// - no message loop takes messages any more (shutting down), so nothing else runs there either.
//
// The wait cannot deadlock with the audio callback: no lock is held while waiting, and what runs on the message
// thread waits at most for a running audio block to finish (the oversampling rebuild's suspendProcessing), never
// for a host thread.
template <typename Work>
bool runOnMessageThreadAndWait (Work&& work)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return false;

    using WorkType = std::remove_reference_t<Work>;
    auto call = [] (void* context) -> void*
    {
        (*static_cast<WorkType*> (context)) ();
        return context;
    };
    return messageManager->callFunctionOnMessageThread (call, (void*) &work) != nullptr;
}
