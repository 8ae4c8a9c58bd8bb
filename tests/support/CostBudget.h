#pragma once

#include "processor/reference/SanitizerBuild.h"
#include "support/CallCost.h"

#include <gtest/gtest.h>

// Tells a bounded call from a runaway one: a reader of bytes from outside, or a path the editor takes as it
// opens. What such a call takes on a quiet machine is measured in bench/ReaderBench.cpp (scripts/bench.sh),
// which holds the figures; a test runs on a machine that may be busy many times over, so it only checks
// that the call stays within runawayFactor times its quiet cost. The faults these tests caught took 15 s to for
// ever.
namespace testing_support
{

// The quiet costs hold for the Release build. A sanitizer owns the heap (the C library's figures say nothing)
// and slows everything down, as does a build without optimisation: there the heap is not measured and a
// call may take budgetTimeScale times as long.
#if defined(NDEBUG)
constexpr double unsanitizedTimeScale = 1.0;
#else
constexpr double unsanitizedTimeScale = 10.0;
#endif
constexpr bool heapIsMeasured = ! builtWithSanitizer;
constexpr double budgetTimeScale = builtWithSanitizer ? 20.0 : unsanitizedTimeScale;

// How many times its quiet cost a call may take on the clock in a test.
constexpr double runawayFactor = 20.0;

// The most the readers may take on a quiet machine (bench/ReaderBench.cpp reports what they take), for the
// largest hostile inputs the tests hand them: a state, a preset or a value text, and the settings file that
// every new instance reads. A test allows runawayFactor times these: 10 s and 1 s. The heap any of them may
// hold is a count, the same on a busy machine as on a quiet one.
constexpr double quietReadSeconds = 0.5;
constexpr double quietSettingsSeconds = 0.05;
// The favourites file at its cap, as the editor opens (bench/FavouritesBench.cpp holds it to 20 ms): 1 s in a test.
constexpr double quietFavouritesSeconds = 0.05;
constexpr double readHeapMegabytes = 50.0;
// A hostile reference file decoded in the test's own process (bench/ReaderBench.cpp reports them): a cover
// picture that must not be decoded, and the start of a file followed by hundreds of MB of zeros.
constexpr double quietHostileReferenceSeconds = 0.25;

// Checks a call that takes at most `quietSeconds` on a quiet machine against a runaway one: on the clock it
// may take runawayFactor times that (the clock, not processor time: the process's processor time counts every
// thread of the plug-in, and grows with the contention of a busy machine). The heap is counted rather than
// timed, and no busy machine changes it: the call may hold `heapMegabytes` beyond what was in use before it.
template <typename Name>
void expectBounded (const Cost& cost, double quietSeconds, double heapMegabytes, const Name& what)
{
    EXPECT_LT (cost.wallSeconds, runawayFactor * quietSeconds * budgetTimeScale) << what << " (on the clock)";
    if (heapIsMeasured)
    {
        EXPECT_LT (cost.extraMegabytes, heapMegabytes) << what;
    }
}
} // namespace testing_support
