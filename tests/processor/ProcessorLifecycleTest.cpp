/*
 * Exercises the processor outside its audio path: accepted bus layouts, buffer sizes, reported
 * latency, oversampler rebuilds, the search for an unused band, and destruction. Changes to
 * "quality" and "resoOn" do not act at once; they queue an update that the message thread applies
 * later. Tests therefore set the parameter, pump messages until no engine change is pending, and
 * only then read the result. Calling prepareToPlay is the other way into the same engine state,
 * and one test runs it on a second thread against those updates.
 */
#include "support/TestProcessor.h"

using namespace testing_support;

TEST (ProcessorLifecycle, AcceptsMonoOrStereoMainWithAnOptionalSidechain)
{
    QuorvaneProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    // Six combinations: each main layout with no sidechain, a mono one and a stereo one. The
    // sidechain need not match the main width.
    for (const auto& main : { mono, stereo })
        for (const auto& sidechain : { none, mono, stereo })
            EXPECT_TRUE (processor.checkBusesLayoutSupported (makeLayout (main, sidechain)));

    // Only the output bus is replaced, leaving stereo in and mono out: input and output of the
    // main bus must have the same width.
    auto stereoInMonoOut = makeLayout (stereo, none);
    stereoInMonoOut.outputBuses.getReference (0) = mono;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (stereoInMonoOut));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (makeLayout (stereo, juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::create5point1(), none)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (makeLayout (none, none)));
}

TEST (ProcessorLifecycle, PrepareSizesFromTheHostBlock)
{
    QuorvaneProcessor processor;
    EXPECT_EQ (processor.getTailLengthSeconds(), 5.0);
    EXPECT_EQ (processor.getName(), "QUORVANE");

    processor.prepareToPlay (44100.0, 256);
    // A host block of 256 is raised to 512 and the scratch to 8192, whereas the block of 16384
    // below exceeds both minimums and is used as it is. The input feed then holds one block plus
    // 512, which is 16896.
    EXPECT_EQ (processor.getMaxBlockSize(), 512);
    EXPECT_EQ (processor.getFeedScratchSize(), 8192u);

    processor.prepareToPlay (48000.0, 16384);
    EXPECT_EQ (processor.getMaxBlockSize(), 16384);
    EXPECT_EQ (processor.getFeedScratchSize(), 16384u);
    EXPECT_EQ (processor.getEngine().getInputFeed().size(), 16384u + 512u);
}

TEST (ProcessorLifecycle, LatencyFollowsTheResonanceSwitchAfterTheMessageThreadUpdate)
{
    QuorvaneProcessor processor;

    // The latency in samples grows with the rate to keep its duration alike: 2048 at 48000 and
    // 4096 at 96000 are both about 42.7 ms.
    const struct { double rate; int latency; } cases[] = {
        { 44100.0, 2048 }, { 48000.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 },
    };

    for (const auto& c : cases)
    {
        // The previous round leaves the switch on. It must be off, and that update applied, before
        // preparing, or the latency would not start at 0.
        processor.setParameterPlain ("resoOn", 0.0f);
        ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
        processor.prepareToPlay (c.rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), 0);

        processor.setParameterPlain ("resoOn", 1.0f);
        EXPECT_EQ (processor.getLatencySamples(), 0); // not before the asynchronous update
        ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << c.rate;

        // Preparing again with the switch already on must report the same latency without waiting
        // for an update.
        processor.prepareToPlay (c.rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), c.latency);
    }
}

TEST (ProcessorLifecycle, QualityChangeRebuildsTheOversamplersOnce)
{
    QuorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Kept only to compare addresses; it must not be dereferenced once the quality has changed.
    const auto* before = processor.getEngine().getBandState (0).oversampler.get();

    processor.setParameterPlain ("quality", 2.0f);
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
    EXPECT_EQ (processor.getActiveQuality(), 2);
    // The factor is 2 shifted left by the quality, so quality 2 gives 8.
    EXPECT_EQ (processor.getEngine().getBandState (0).oversampler->getOversamplingFactor(), 8u);
    const auto* rebuilt = processor.getEngine().getBandState (0).oversampler.get();
    EXPECT_NE (rebuilt, before);

    // Calling the listener directly queues an update although the value has not changed.
    processor.parameterChanged ("quality", 2.0f); // same quality: nothing is rebuilt
    ASSERT_TRUE (processor.hasEngineChangePending());
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
    EXPECT_EQ (processor.getEngine().getBandState (0).oversampler.get(), rebuilt);
}

TEST (ProcessorLifecycle, PrepareAndQualityUpdateDoNotRebuildAtTheSameTime)
{
    QuorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The host thread prepares over and over while the message thread applies quality changes.
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 20; ++i)
            processor.prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, 512);
        done = true;
    });

    // Keeps cycling through qualities 0, 1 and 2 until the host thread is done, pumping messages
    // so that updates are applied here while the other thread prepares.
    for (int i = 0; ! done; ++i)
    {
        processor.setParameterPlain ("quality", (float) (i % 3));
        pumpMessages (5);
    }
    host.join();
    // The last change may still be queued; the active quality can be compared with the parameter
    // only after it has been applied.
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));

    const int quality = processor.getActiveQuality();
    EXPECT_EQ (quality, (int) processor.rawParameterValue ("quality"));
    // Every band must have ended on the same quality, with a factor of 2, 4 or 8. A band left from
    // an earlier rebuild would show a different one.
    for (int band = 0; band < numBands; ++band)
        EXPECT_EQ (processor.getEngine().getBandState (band).oversampler->getOversamplingFactor(), (size_t) 2 << quality);
}

TEST (ProcessorLifecycle, FirstFreeBand)
{
    QuorvaneProcessor processor;
    EXPECT_EQ (processor.firstFreeBand(), 0);

    // Leaves a gap at band 4 with band 5 on, so the search must return the lowest unused band and
    // not the one after the last used.
    for (int band : { 0, 1, 2, 3, 5 })
        processor.setParameterPlain (bandParamId (band, "on"), 1.0f);
    EXPECT_EQ (processor.firstFreeBand(), 4);

    for (int band = 0; band < numBands; ++band)
        processor.setParameterPlain (bandParamId (band, "on"), 1.0f);
    // With every band on there is no index to return, and callers get -1.
    EXPECT_EQ (processor.firstFreeBand(), -1);
}

TEST (ProcessorLifecycle, DestroyingWithAPendingUpdateIsSafe)
{
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<QuorvaneProcessor>();
        processor->setParameterPlain ("quality", 0.0f); // queues an update
        processor.reset();
        // Pumped after the destruction, so that a message still queued for the dead processor
        // would be delivered now, inside the test.
        pumpMessages (5);
    }
}
