#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
// Keeps the compiler from pairing an allocation with its release and dropping both.
void* volatile sink = nullptr;

size_t allocationsOf (const std::function<void()>& work)
{
    AllocationGuard guard;
    work();
    return guard.allocations();
}
} // namespace

TEST (AllocationGuard, CountsEveryWayOfTakingHeapMemory)
{
    EXPECT_EQ (allocationsOf ([] {}), 0u);
    EXPECT_GE (allocationsOf ([] { sink = new int (3); delete static_cast<int*> (sink); }), 1u);
    EXPECT_GE (allocationsOf ([] { auto v = std::make_unique<float[]> (64); sink = v.get(); }), 1u);

    if (! AllocationGuard::countsMalloc())
        GTEST_SKIP() << "this build's sanitizer owns malloc";

    EXPECT_EQ (allocationsOf ([] { sink = std::malloc (100); std::free (sink); }), 1u);
    EXPECT_EQ (allocationsOf ([] { sink = std::calloc (10, 10); std::free (sink); }), 1u);
    EXPECT_GE (allocationsOf ([] { sink = std::malloc (10); sink = std::realloc (sink, 100000); std::free (sink); }), 2u);

    // JUCE's buffers take their memory with malloc and calloc, not operator new.
    EXPECT_GE (allocationsOf ([] { juce::AudioBuffer<float> buffer (2, 512); sink = buffer.getWritePointer (0); }), 1u);
    EXPECT_GE (allocationsOf ([] { juce::HeapBlock<float> block (512, true); sink = block.get(); }), 1u);
}
