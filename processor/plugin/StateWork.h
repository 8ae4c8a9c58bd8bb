#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// How the plug-in's state is changed without ever waiting for a thread that may be calling the host, and how the
// host then learns of it without being called from a thread it does not expect.
//
// Hosts hold a lock of their own across every call into the plug-in (program change, setState, setActive,
// process ...) and take the same lock in the callbacks the plug-in makes (restartComponent, performEdit,
// beginEdit, endEdit, setDirty). VST3 also asks that those callbacks come on the host's UI thread only: a host
// may do work there (Ardour adds automation points when a parameter is edited) that needs that thread.
//
// Which thread is the host's UI thread. The host's UI thread is the one that calls the controller and opens the
// editor. On Linux, JUCE's VST3 wrapper (7.0.5) runs JUCE's message thread on a thread of its own ("JUCE Plugin
// Message Thread") until the host hands it a run loop, which happens when an editor is first attached to a host
// window; from then on the host's UI thread is JUCE's message thread. When the last editor has gone, JUCE starts
// its own thread again. So JUCE's message thread is the host's UI thread only while it is not that private thread
// (onPrivateMessageThread() tells, on the message thread itself); in a process that is not hosted through the
// wrapper (the tests) the message thread is the process's own and counts as the host's.
//
// What JUCE's VST3 wrapper does with a parameter write, that is with the processor listeners a
// setValueNotifyingHost calls:
// - on JUCE's message thread it tells the host at once: setParamNormalized on the controller and performEdit
//   (and beginEdit and endEdit for a gesture), whichever thread that message thread is;
// - on any other thread it keeps the value in its cache of changed parameters and hands it to the host as an
//   output parameter change of the next process call that has a list for them: the value kept at the time of
//   the write, however long ago that was. Nothing but such a process call empties the cache;
// - while the host's setState runs (the component's state, our setStateInformation) it drops every write, and so
//   a restore cannot replace a value the cache already holds by itself;
// - the host's own writes (its parameter changes and setParamNormalized) are dropped too: the host knows them.
//
// The rules that follow from it:
// - Everything that reads or writes the state tree, the A/B slots, the custom motion patterns or the undo
//   history holds this lock, on whichever thread it runs: host threads, the message thread (the editor, the
//   flush of the parameters' values into the tree) and the worker below. Nothing holds it while calling into the host, so waiting for
//   it never waits for the host. A host's save reads under it too.
// - change() runs work that writes parameters on a thread that is not the message thread: the caller's own
//   thread, or, when the caller is the message thread (a host calling there with the editor open, the editor
//   itself), a worker thread started for the work while the message thread waits for it. The worker takes
//   nothing but this lock.
// - The work writes its parameters quietly (writesQuietly(); QuorvaneProcessor::writeParameter, and the
//   processor's listener on the state tree for the values the tree brings: undo, redo, a replaced state): the
//   value, the parameter tree's atomic and the state tree change, but no listener of the parameter or of the
//   processor is called. Nothing reaches the host inside the host's call, and no parameter's listener lock is
//   ever taken under this lock (the editor's controls, told of a value on the message thread under that
//   parameter's lock, may take this lock).
// - Once the call has returned, an asynchronous update on the message thread tells the host of every parameter
//   the work changed, with its value at that time, by one of two channels:
//   - the message thread is the host's UI thread: through the wrapper there (setParamNormalized and
//     performEdit; nothing while other work runs, as the wrapper may set a parameter back to the value it is
//     told), and of the editor's program change (the wrapper moves its program parameter when it differs, with
//     restartComponent; the host's own program change leaves the host's choice there);
//   - the message thread is JUCE's own: the message thread hands the parameters to the teller, a thread of this
//     object's that is not the message thread, which tells them there: the wrapper keeps them in its cache and
//     the next process call hands them to the host as output parameter changes, which a host passes on to its
//     controller. Nothing calls the host's component handler from JUCE's thread. A program change cannot be told
//     this way (the wrapper would call restartComponent from JUCE's thread): the host's view learns the
//     program's values, not the program.
// - Restores win over the cache: every value the teller put in the cache and that no processed block can have
//   handed on yet (blockStarted() counts the blocks) is told again, with its value of that time, by the teller
//   as soon as later work has returned (the wrapper drops what it is told while setState runs, so the teller
//   tells nothing while change() runs), and again whenever work is told, whichever channel that work takes; so
//   after a restore the cache holds the restored values, not those of a program chosen before it. A block the
//   host processes in the moment between the restore's return and the teller's telling (a thread's wake-up,
//   well under a block's time) still hands the older value on once; the next block hands on the restored one.
//   The host's thread may not have left the wrapper's setState yet when the teller tells (on a busy core the
//   teller, woken as change() ends, can run first), and the wrapper drops that telling: so every value the
//   teller tells is told again for a while after, from 0.125 ms to 64 ms apart, whatever blocks have started.
// - The teller tells only while the plug-in is prepared: a host deactivates the plug-in before taking it apart,
//   and the wrapper's edit controller, which the teller's telling reaches, stops listening as it goes.
// - The restartComponent that the wrapper posts itself for a latency change stays as JUCE makes it. A latency
//   found by a host call on the message thread is reported by the processor's timer after the call.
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

    // Called by the audio thread at the start of each block: lock-free, no system call.
    void blockStarted() noexcept { blocksStarted.fetch_add (1, std::memory_order_acq_rel); }

    // Ends the teller; call before the parameters' listeners go away. Nothing is told afterwards.
    void stopTelling();

    // The teller tells only while the plug-in is prepared (a host deactivates it before taking it apart, and
    // the wrapper's controller stops listening then): pausing waits for a telling in progress to end.
    void pauseTelling();
    void resumeTelling();

    // True on a thread inside change() work: its parameter writes must be quiet.
    static bool writesQuietly();

    static bool isMessageThread();

    // True while the message thread tells the host of work done (it calls the parameters' listeners there):
    // read by a parameter listener on the message thread, which is not to take that for an edit.
    bool tellsOnTheMessageThread() const noexcept { return tellingOnMessageThread.load (std::memory_order_relaxed); }

    // True on JUCE's message thread while that is JUCE's own thread rather than the host's UI thread.
    static bool onPrivateMessageThread();

private:
    void runHere (const std::function<void()>& work, Notice notice);
    void markChanged (const std::vector<float>& before, const std::vector<float>& after, Notice notice);
    void handleAsyncUpdate() override;
    void tellThroughTeller (std::vector<bool> parameters);
    void tellerLoop();

    juce::AudioProcessor& processor;
    juce::CriticalSection stateLock;

    juce::CriticalSection pendingLock; // guards the two below; never held while calling the host
    std::vector<bool> pendingParameters;
    bool pendingProgram = false;
    std::atomic<int> workInProgress { 0 }; // pieces of work running, on any thread
    std::atomic<bool> tellingOnMessageThread { false };

    // The teller: started the first time it is needed, ended by stopTelling().
    std::mutex tellerMutex; // guards the members below, up to the thread
    std::condition_variable tellerWake;
    std::vector<bool> tellerQueue;  // parameters to tell
    bool tellerAsked = false;       // a batch is waiting (it may only refresh the cache)
    bool tellerStopped = false;
    bool tellerPaused = true;       // until the first prepare
    bool tellerBusy = false;        // telling, outside the mutex
    int changesRunning = 0;         // calls of change() not yet returned, on any thread: the teller waits
    std::thread teller;
    // The teller's own: what it put in the cache after the count of blocks was last seen to move.
    std::vector<bool> inCache;
    juce::uint32 blocksWhenTold = 0;
    std::atomic<juce::uint32> blocksStarted { 0 };
};
