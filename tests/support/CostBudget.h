#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// What one call costs: the processor time the process spends while it runs (on any of its threads, so work
// handed to a worker counts), the time it takes on the clock, and the most heap memory it holds beyond what
// was in use when it started (the C library's heap, sampled every millisecond from a thread of its own).
namespace testing_support
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUORVANE_TEST_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define QUORVANE_TEST_SANITIZED 1
 #endif
#endif
#ifndef QUORVANE_TEST_SANITIZED
 #define QUORVANE_TEST_SANITIZED 0
#endif

// The budgets hold for the Release build. A sanitizer owns the heap (the C library's figures say nothing)
// and slows everything down, as does a build without optimisation: there the heap is not measured and a
// call may take budgetTimeScale times its time budget, which still tells a bounded reader from a runaway one.
#if QUORVANE_TEST_SANITIZED
constexpr bool heapIsMeasured = false;
constexpr double budgetTimeScale = 20.0;
#elif defined(NDEBUG)
constexpr bool heapIsMeasured = true;
constexpr double budgetTimeScale = 1.0;
#else
constexpr bool heapIsMeasured = true;
constexpr double budgetTimeScale = 10.0;
#endif

struct Cost
{
    double seconds = 0.0;    // processor time
    double wallSeconds = 0.0;
    double extraMegabytes = 0.0;
};

inline double processSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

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

// Checks a measured cost against a budget of seconds and megabytes; what names the case on failure. The
// time that counts is processor time: the machine the tests run on is shared, and other processes may
// take the processor from a call for a while. On the clock, a call may take ten times its budget.
template <typename Name>
void expectWithinBudget (const Cost& cost, double seconds, double megabytes, const Name& what)
{
    EXPECT_LT (cost.seconds, seconds * budgetTimeScale) << what;
    EXPECT_LT (cost.wallSeconds, 10.0 * seconds * budgetTimeScale) << what << " (on the clock)";
    if (heapIsMeasured)
    {
        EXPECT_LT (cost.extraMegabytes, megabytes) << what;
    }
}
} // namespace testing_support

