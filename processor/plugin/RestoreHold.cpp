/*
 * One shared set of flags, under a mutex and condition variable, parks a restoring thread until
 * another releases or disarms it; the telling counters are separate atomics, so counting never
 * waits for that mutex.
 */
#include "processor/plugin/RestoreHold.h"

#if QUORVANE_TEST_HOOKS

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace restoreHold
{
namespace
{
struct Hold
{
    std::atomic<bool> armed { false };
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;  // a restore waits in atTheEndOfARestore
    bool released = false; // the test let it go
    std::atomic<unsigned int> batches { 0 };
    std::atomic<unsigned int> sinceBatch { 0 };
};

Hold& hold()
{
    static Hold instance;
    return instance;
}
} // namespace

void atTheEndOfARestore()
{
    auto& h = hold();
    if (! h.armed.load())
        return;
    std::unique_lock<std::mutex> guard (h.mutex);
    h.holding = true;
    // Forgets any earlier release: only one made after isHolding() turns true ends this wait.
    h.released = false;
    h.changed.notify_all();
    h.changed.wait (guard, [&] { return h.released || ! h.armed.load(); });
    h.holding = false;
}

void toldByTheTeller (bool batch)
{
    auto& h = hold();
    if (batch)
    {
        // Zeroed before the batch is counted, so whoever sees the new count reads no older
        // tellings; a batch then two plain tellings give 2.
        h.sinceBatch = 0;
        ++h.batches;
    }
    else
    {
        ++h.sinceBatch;
    }
}

void arm (bool on)
{
    auto& h = hold();
    {
        const std::lock_guard<std::mutex> guard (h.mutex);
        // Set under the mutex, though atomic, so disarming cannot slip between a waiter's check
        // and its sleep and lose the wake-up.
        h.armed = on;
    }
    h.changed.notify_all();
}

bool isHolding()
{
    auto& h = hold();
    const std::lock_guard<std::mutex> guard (h.mutex);
    return h.holding;
}

void release()
{
    auto& h = hold();
    {
        const std::lock_guard<std::mutex> guard (h.mutex);
        h.released = true;
    }
    h.changed.notify_all();
}

unsigned int batchesTold()
{
    return hold().batches.load();
}

unsigned int tellingsSinceBatch()
{
    return hold().sinceBatch.load();
}
} // namespace restoreHold

#endif
