#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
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
// What JUCE's VST3 wrapper (7.0.5) does with a parameter write, that is with the processor listeners a
// setValueNotifyingHost calls:
// - on the message thread it tells the host at once (setParamNormalized and performEdit on the controller);
// - on any other thread it keeps the value in its cache of changed parameters and hands it to the host as an
//   output parameter change of the next process call that has a list for them: the value kept at the time of
//   the write, however long ago that was. Nothing but such a process call empties the cache;
// - while the host's setState runs (the component's state, our setStateInformation) it drops every write, and so
//   a restore cannot replace a value the cache already holds: the next process call would hand the host the
//   older value after the restore (a program chosen before a project's state is restored came back over it).
// The host's own writes (its parameter changes and setParamNormalized) are dropped too: the host knows them.
//
// The rules that follow from it:
// - Everything that reads or writes the state tree, the A/B slots, the custom motion patterns or the undo
//   history holds this lock, on whichever thread it runs: host threads, the message thread (the editor, the
//   parameter tree's flush) and the worker below. Nothing holds it while calling into the host, so waiting for
//   it never waits for the host. A host's save reads under it too.
// - change() runs work that writes parameters on a thread that is not the message thread: the caller's own
//   thread, or, when the caller is the message thread (a host calling there with the editor open, the editor
//   itself), a worker thread started for the work while the message thread waits for it. The worker takes
//   nothing but this lock.
// - The work writes its parameters quietly (writesQuietly(); QuorvaneProcessor::writeParameter, and the
//   processor's listener on the state tree for the values the tree brings: undo, redo, a replaced state): the
//   value, the parameter tree's atomic and the state tree change, but no listener of the parameter or of the
//   processor is called. So the wrapper holds no report that a later restore could be overtaken by, and no
//   parameter's listener lock is ever taken under this lock (the editor's controls, told of a value on the
//   message thread under that parameter's lock, may take this lock).
// - An asynchronous update on the message thread, delivered once the call has returned, then tells the host and
//   the editor of every parameter the work changed, with its value at that time (performEdit through the
//   wrapper; nothing while other work runs, as the wrapper may set a parameter back to the value it is told),
//   and of the editor's program change (the wrapper moves its program parameter when it differs, with
//   restartComponent; the host's own program change leaves the host's choice there). A latency reported from a
//   host call on the message thread is posted the same way. After a restore the host is told what it
//   restored: the values it reads back itself are the same.
class StateWork : private juce::AsyncUpdater
{
public:
    // What the host is told after a change: the parameters it moved, or those and a program change.
    enum class Notice
    {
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

    // True on a thread inside change() work: its parameter writes must be quiet.
    static bool writesQuietly();

    static bool isMessageThread();

private:
    void runHere (const std::function<void()>& work, Notice notice);
    void handleAsyncUpdate() override;

    juce::AudioProcessor& processor;
    juce::CriticalSection stateLock;

    juce::CriticalSection pendingLock; // guards the two below; never held while calling the host
    std::vector<bool> pendingParameters;
    bool pendingProgram = false;
    std::atomic<int> workInProgress { 0 }; // pieces of work running, on any thread
};
