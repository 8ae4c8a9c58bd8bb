#pragma once

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// What one call costs: the processor time the process spends while it runs (on any of its threads, so work
// handed to a worker counts, and so does whatever else the process runs meanwhile), the time it takes on the
// clock, and the most heap memory it holds beyond what was in use when it started (the C library's heap,
// sampled every millisecond from a thread of its own). The tests use it to tell a bounded reader from a runaway
// one (CostBudget.h); bench/ReaderBench.cpp reports the figures.
namespace testing_support
{
struct Cost
{
    double seconds = 0.0; // processor time
    double wallSeconds = 0.0;
    double extraMegabytes = 0.0;
};

inline double secondsOfClock (clockid_t clock)
{
    timespec now {};
    ::clock_gettime (clock, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// Processor time of the whole process, and of the calling thread alone.
inline double processSeconds() { return secondsOfClock (CLOCK_PROCESS_CPUTIME_ID); }
inline double threadSeconds() { return secondsOfClock (CLOCK_THREAD_CPUTIME_ID); }

inline size_t heapInUse()
{
    const auto info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <typename Call>
Cost measureCost (Call&& call)
{
    const auto baseline = heapInUse();
    std::atomic<size_t> peak { baseline };
    std::atomic<bool> done { false };
    const auto sample = [&peak] { peak = std::max (peak.load(), heapInUse()); };
    std::thread sampler ([&]
    {
        while (! done)
        {
            sample();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    const auto startProcessor = processSeconds();
    call();
    const auto processor = processSeconds() - startProcessor;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    done = true;
    sampler.join();
    sample();
    return { processor, took.count(), (double) (peak.load() - baseline) / (1024.0 * 1024.0) };
}
} // namespace testing_support
