#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// How the plug-in's state is changed without ever waiting for a thread that may be calling the host.
//
// Hosts hold a lock of their own across every call into the plug-in (program change, setState, setActive,
// process ...) and take the same lock in the callbacks the plug-in makes (restartComponent, performEdit,
// beginEdit, endEdit, setDirty), on whichever thread makes them. JUCE's VST3 wrapper makes those callbacks
// synchronously when a parameter or the host display is changed on the message thread, and posts them when the
// change is made on any other thread. So, while a host's call into the plug-in is in progress:
// - a host call never waits for the message thread: the message thread may at that moment be inside a host
//   callback, waiting for the lock the host's calling thread holds;
// - nothing the call does calls back into the host on the calling thread.
//
// The rules that follow from it:
// - Everything that reads or writes the state tree, the A/B slots, the custom motion patterns or the undo
//   history holds this lock, on whichever thread it runs: host threads, the message thread (the editor, the
//   parameter tree's flush) and the worker below. Nothing holds it while calling into the host, so waiting for
//   it never waits for the host.
// - change() runs work that writes parameters on a thread that is not the message thread: the caller's own
//   thread, or, when the caller is the message thread (a host calling there with the editor open, the editor
//   itself), a worker thread started for the work while the message thread waits for it. The worker takes
//   nothing but this lock. Its parameter writes reach the wrapper off the message thread, which queues them for
//   the host instead of calling it.
// - The host hears of the change afterwards: an asynchronous update on the message thread, delivered once the
//   call has returned, tells the host of every parameter the work changed (performEdit) and of a program change
//   (restartComponent); a latency reported from a host call on the message thread is posted the same way.
class StateWork : private juce::AsyncUpdater
{
public:
    // What the host is told after a change: nothing (a state the host itself restores, as JUCE's wrapper
    // does), the parameters the change moved, or those and a program change.
    enum class Notice
    {
        none,
        parameters,
        program
    };

    explicit StateWork (juce::AudioProcessor& owner);
    ~StateWork() override;

    juce::CriticalSection& lock() noexcept { return stateLock; }

    // Runs work under the lock on the calling thread; work must not write parameters or call the host.
    template <typename Work>
    void locked (Work&& work) const
    {
        const juce::ScopedLock hold (stateLock);
        work();
    }

    // Runs work under the lock off the message thread and returns when it is done; posts the notice.
    void change (const std::function<void()>& work, Notice notice);

    static bool isMessageThread();

private:
    void runHere (const std::function<void()>& work, Notice notice);
    void handleAsyncUpdate() override;

    juce::AudioProcessor& processor;
    juce::CriticalSection stateLock;

    juce::CriticalSection pendingLock; // guards the two below; never held while calling the host
    std::vector<bool> pendingParameters;
    bool pendingProgram = false;
};
