#include "processor/reference/SanitizerBuild.h"
#include "support/AllocationGuard.h"
#include "support/TestProcessor.h"
#include "support/ThreadIo.h"

#include <chrono>
#include <future>
#include <string>

using namespace testing_support;

namespace
{
// Address and thread sanitizers make system calls of their own (writes included) inside the functions
// they intercept, so the write count means something only without them.
constexpr bool writesAreOurs = ! builtWithSanitizer;

// The write-type system calls (write, writev, ...) the calling thread has made so far, or -1 when the
// kernel does not report them. Posting a message to JUCE's message thread writes to its wake-up socket.
long long writeCallsOfThisThread()
{
    return threadIoCount ("syscw:");
}
} // namespace

// A host automating "resoOn" or "quality" calls parameterChanged on its audio thread: it must not
// allocate, post a message (lock + write to a socket) or wait for the processing lock.
TEST (ParameterChangeOnTheAudioThread, AllocatesNothingWritesNothingAndWaitsForNoLock)
{
    QuorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // An empty message queue: any new message would have to wake the message thread with a write.
    ASSERT_TRUE (pumpPostedMessages());

    struct Result { size_t allocations; long long writesBefore, writesAfter; };
    auto& processingLock = processor.getCallbackLock();
    processingLock.enter(); // held as while a block is being processed

    const juce::String ids[] { "resoOn", "quality" }; // the parameter tree passes its own strings
    auto audioThread = std::async (std::launch::async, [&processor, &ids]
    {
        Result r {};
        r.writesBefore = writeCallsOfThisThread();
        {
            AllocationGuard guard;
            for (const auto& id : ids)
                for (float value : { 1.0f, 0.0f })
                    processor.parameterChanged (id, value);
            r.allocations = guard.allocations();
        }
        r.writesAfter = writeCallsOfThisThread();
        return r;
    });

    // The calls return at once; a wait on the processing lock would still be blocked here.
    const auto status = audioThread.wait_for (std::chrono::seconds (10));
    processingLock.exit();
    ASSERT_TRUE (status == std::future_status::ready) << "parameterChanged waited for the processing lock";
    const auto r = audioThread.get();

    EXPECT_EQ (r.allocations, 0u);
    if (writesAreOurs)
    {
        ASSERT_GE (r.writesBefore, 0) << "the kernel reports no per-thread write counts";
        EXPECT_EQ (r.writesAfter, r.writesBefore) << "parameterChanged made a write system call";
    }
}

// A host's automation reaches every parameter's listeners on its audio thread (JUCE's VST3 wrapper sets the value
// and tells the listeners there): the processor's own listener, which notes the parameters the editor changes for
// the undo history, must not allocate or make a system call either.
TEST (ParameterChangeOnTheAudioThread, AutomationOfEveryParameterAllocatesNothingAndWritesNothing)
{
    QuorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (pumpPostedMessages());

    struct Result { size_t allocations; long long writesBefore, writesAfter; };
    auto audioThread = std::async (std::launch::async, [&processor]
    {
        Result r {};
        r.writesBefore = writeCallsOfThisThread();
        {
            AllocationGuard guard;
            for (const float value : { 0.25f, 0.75f })
                for (auto* parameter : processor.getParameters())
                    parameter->setValueNotifyingHost (value);
            r.allocations = guard.allocations();
        }
        r.writesAfter = writeCallsOfThisThread();
        return r;
    });
    const auto r = audioThread.get();

    EXPECT_EQ (r.allocations, 0u);
    if (writesAreOurs)
    {
        ASSERT_GE (r.writesBefore, 0) << "the kernel reports no per-thread write counts";
        EXPECT_EQ (r.writesAfter, r.writesBefore) << "a parameter's listener made a write system call";
    }
}
