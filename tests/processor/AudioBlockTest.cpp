/*
 * Feeds blocks of known values through the processor's audio callback and checks what they leave
 * behind: peak meters, analyser rings, cleared extra channels, the engine's song position, the
 * latency-matched bypass, and processing without allocations. Each test calls prepare before its
 * first block, because the buffers are sized from the bus layout set there. Peaks, ring counts and
 * song position then carry over from block to block, so the order of the calls within a test
 * matters.
 */
#include "support/AllocationGuard.h"
#include "support/TestProcessor.h"

#include <cmath>

using namespace testing_support;

namespace
{
// The test framework builds a new fixture for each test, so every test starts with an untouched
// processor.
struct AudioBlockFixture : ::testing::Test
{
    // The layout is set before prepareToPlay so that preparation sees the final channel counts. A
    // test may call this again on the same processor to switch layouts.
    void prepare (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain, int blockSize = 512)
    {
        ASSERT_TRUE (processor.setBusesLayout (makeLayout (main, sidechain)));
        processor.prepareToPlay (48000.0, blockSize);
    }

    // Runs one block whose main channels hold `value` and whose sidechain channels hold `key`.
    juce::AudioBuffer<float> run (int numSamples, float value, float key = 0.0f)
    {
        const int numMain = processor.getMainBusNumInputChannels();
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), numSamples);
        // Main channels come first in the buffer and sidechain channels after them. The right
        // channel is -0.5 times the left, so left, right and mid all differ: a value of 1 gives a
        // stereo mid of (1 - 0.5) / 2 = 0.25, and a mix-up of the three shows in the result.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, ch < numMain ? value * (ch == 0 ? 1.0f : -0.5f) : key);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    QuorvaneProcessor processor;
};
} // namespace

// The input peak reports the loudest channel (1 on the left), while the output peak follows the
// mid signal. After that, silent blocks show the fall of the held peak.
TEST_F (AudioBlockFixture, PeaksHoldAndDecayPerBlock)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());

    run (512, 1.0f);
    EXPECT_FLOAT_EQ (processor.inputPeak.load(), 1.0f);
    EXPECT_FLOAT_EQ (processor.outputPeak.load(), 0.25f); // mid of 1 and -0.5

    // Each silent block multiplies the held peak by 0.9: 1, 0.9, 0.81, 0.729.
    const float expected[] = { 0.9f, 0.81f, 0.729f };
    for (int block = 0; block < 3; ++block)
    {
        run (block == 1 ? 17 : 1024, 0.0f); // the decay does not depend on the block length
        EXPECT_NEAR (processor.inputPeak.load(), expected[block], 1e-6);
    }

    const float held = processor.inputPeak.load();
    // If an empty block counted as a block, the peak would drop from 0.729 to about 0.656.
    run (0, 1.0f); // an empty block changes nothing
    EXPECT_EQ (processor.inputPeak.load(), held);
}

TEST_F (AudioBlockFixture, FeedsTheFourRingsWithMonoMidSignals)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());

    run (256, 0.8f, 0.3f);
    EXPECT_EQ (processor.getInputFifo().count(), 256);
    EXPECT_EQ (processor.getOutputFifo().count(), 256);
    EXPECT_EQ (processor.getLayerFifo().count(), 256);
    EXPECT_EQ (processor.getSidechainFifo().count(), 256);

    // Only 256 samples have been written, so they fill indexes 7936 to 8191 of the 8192 read, and
    // index 7935 is the last one before them.
    std::vector<float> newest (8192);
    processor.getInputFifo().readNewest (newest.data(), 8192);
    EXPECT_FLOAT_EQ (newest.back(), 0.2f);       // (0.8 - 0.4) / 2
    EXPECT_EQ (newest[8192 - 257], 0.0f);        // before the first block: the silent start
    processor.getSidechainFifo().readNewest (newest.data(), 8192);
    EXPECT_FLOAT_EQ (newest.back(), 0.3f);
    EXPECT_TRUE (processor.sidechainPresent.load());

    // A silent sidechain is still written, but does not count as present once its peak has decayed.
    for (int i = 0; i < 600; ++i)
        run (512, 0.0f, 0.0f);
    EXPECT_FALSE (processor.sidechainPresent.load());
    // The count is a running total of samples written, not a fill level: 256 + 307200 = 307456.
    EXPECT_EQ (processor.getSidechainFifo().count(), 256 + 600 * 512);
}

TEST_F (AudioBlockFixture, DisabledSidechainLeavesItsRingStillAndClearsExtraChannels)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    // Channels 2 and 3 carry the sidechain input, which must not be heard at the output, so the
    // processor has to silence them in place.
    auto withSidechain = run (512, 0.5f, 0.7f);
    for (int ch : { 2, 3 })
        EXPECT_EQ (withSidechain.getMagnitude (ch, 0, 512), 0.0f) << ch;
    EXPECT_TRUE (processor.sidechainPresent.load());

    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());
    // The count is taken after the second prepare, so the comparison covers only the block that
    // follows, whatever prepare does to the ring.
    const auto before = processor.getSidechainFifo().count();
    run (512, 0.5f);
    EXPECT_EQ (processor.getSidechainFifo().count(), before);
    // The flag was true under the previous layout, so this also shows that it does not linger once
    // the bus is gone.
    EXPECT_FALSE (processor.sidechainPresent.load());
}

// With a single main channel the mid is that channel itself, so 0.6 arrives undivided in the
// output peak and ring. The negative key shows that the sidechain ring keeps the sign.
TEST_F (AudioBlockFixture, MonoMainBusAndMonoSidechain)
{
    prepare (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono());
    auto out = run (512, 0.6f, -0.4f);

    EXPECT_FLOAT_EQ (out.getSample (0, 100), 0.6f); // passes unchanged
    EXPECT_FLOAT_EQ (processor.inputPeak.load(), 0.6f);
    EXPECT_FLOAT_EQ (processor.outputPeak.load(), 0.6f);
    EXPECT_EQ (out.getMagnitude (1, 0, 512), 0.0f); // the sidechain's input channel is cleared

    std::vector<float> newest (8192);
    processor.getOutputFifo().readNewest (newest.data(), 8192);
    EXPECT_FLOAT_EQ (newest.back(), 0.6f);
    processor.getSidechainFifo().readNewest (newest.data(), 8192);
    EXPECT_FLOAT_EQ (newest.back(), -0.4f);
}

// Writes 64 * 512 = 32768 samples, which brings the write position back to 0, so reading the
// newest samples has to step back across the wrap. Each block has its own level, so a read at a
// wrong offset gives a wrong value: the last 8192 samples are blocks 48 to 63, from 0.1875 to
// about 0.246.
TEST_F (AudioBlockFixture, RingWrapsAfterItsCapacity)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());
    for (int i = 0; i < 64; ++i)
        run (512, (float) i / 64.0f);

    EXPECT_EQ (processor.getInputFifo().count(), 32768);
    EXPECT_EQ (processor.getInputFifo().writePosition(), 0);

    std::vector<float> newest (8192);
    processor.getInputFifo().readNewest (newest.data(), 8192);
    EXPECT_FLOAT_EQ (newest.front(), 0.25f * 48.0f / 64.0f); // block 48 starts at index 24576
    EXPECT_FLOAT_EQ (newest.back(), 0.25f * 63.0f / 64.0f);
}

TEST_F (AudioBlockFixture, TransportComesFromThePlayHead)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());
    FakePlayHead playHead;
    processor.setPlayHead (&playHead);

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setPpqPosition (8.0);
    info.setBpm (60.0);
    playHead.position = info;
    // 480 samples at 48 kHz last 0.01 s, which is 0.01 beats at 60 bpm and 0.02 beats at 120 bpm.
    run (480, 0.0f);
    EXPECT_NEAR (processor.getEngine().getInternalPpq(), 8.0 + 0.01, 1e-9);

    // A position without tempo and song position: playing from 0 at 120 bpm.
    playHead.position = juce::AudioPlayHead::PositionInfo();
    playHead.position->setIsPlaying (true);
    run (480, 0.0f);
    EXPECT_NEAR (processor.getEngine().getInternalPpq(), 0.02, 1e-9);

    playHead.position.reset(); // no position at all: stopped, the engine runs on from where it was
    run (480, 0.0f);
    EXPECT_NEAR (processor.getEngine().getInternalPpq(), 0.04, 1e-9);
    // The play head is local to this test while the processor lives on in the fixture, so the
    // pointer is taken back before it dangles.
    processor.setPlayHead (nullptr);
}

TEST_F (AudioBlockFixture, BypassDelaysByTheReportedLatency)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());
    processor.setParameterPlain ("resoOn", 1.0f);
    // The latency belongs to the engine that the parameter asks for, so it is read only once that
    // change is no longer pending.
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
    const int latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 2048);

    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    // The impulses differ in channel, position and sign, so swapped channels or a wrong delay
    // cannot pass. They come out at 2058 and 2068, well inside the 4096 samples.
    buffer.setSample (0, 10, 1.0f);
    buffer.setSample (1, 20, -1.0f);
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);

    EXPECT_EQ (buffer.getSample (0, 10 + latency), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 20 + latency), -1.0f);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 10 + latency), 0.0f);
}

// Host bypass switched on, off and on again across blocks of odd lengths: every bypassed stretch is the input
// delayed by the latency, continuing from the input of the processed blocks before it (never silence, never
// the end of the previous bypassed stretch).
TEST_F (AudioBlockFixture, BypassedStretchesContinueFromTheMostRecentInput)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());
    processor.setParameterPlain ("resoOn", 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
    const int latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 2048);

    // A sample's value says where it sits in the input, so a replay of any other stretch cannot match.
    auto input = [] (int ch, int64_t n) { return (float) ((n % 100003) + 1) * (ch == 0 ? 1.0e-5f : -1.0e-5f); };

    // The first stretch is 3584 samples, longer than the latency, so bypassed output starts with
    // real input. The 64-sample stretch is shorter than the latency: the bypass after it starts at
    // sample 12966 and needs input from 10918, which lies back in the previous bypassed stretch.
    const struct { bool bypassed; int blocks; int size; } stretches[] = {
        { false, 7, 512 }, { true, 9, 480 }, { false, 3, 1000 }, { true, 6, 333 }, { false, 1, 64 }, { true, 5, 512 },
    };

    juce::MidiBuffer midi;
    // Counts input samples over processed and bypassed blocks alike, since the delay has to span
    // both.
    int64_t position = 0;
    int bypassedSamples = 0;
    for (const auto& stretch : stretches)
    {
        for (int block = 0; block < stretch.blocks; ++block)
        {
            juce::AudioBuffer<float> buffer (2, stretch.size);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < stretch.size; ++i)
                    buffer.setSample (ch, i, input (ch, position + i));

            if (stretch.bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            // Processed blocks are skipped here, as the engine may change them; they matter only
            // as input for later bypassed blocks.
            for (int ch = 0; stretch.bypassed && ch < 2; ++ch)
                for (int i = 0; i < stretch.size; ++i)
                {
                    const auto source = position + i - latency;
                    ASSERT_EQ (buffer.getSample (ch, i), source >= 0 ? input (ch, source) : 0.0f)
                        << "channel " << ch << " at input sample " << position + i;
                }

            bypassedSamples += stretch.bypassed ? stretch.size : 0;
            position += stretch.size;
        }
    }
    // Proves that the comparisons above covered every bypassed sample, 8878 in all.
    EXPECT_EQ (bypassedSamples, 9 * 480 + 6 * 333 + 5 * 512);
}

TEST_F (AudioBlockFixture, ProcessingAllocatesNothingForAnyBandKind)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());

    // One band of every kind, on, with dynamics, sidechain keying, motion and note following.
    for (int kind = 0; kind < 7; ++kind)
    {
        // The loop index serves as both band number and kind, so band 0 gets kind 0, and so on up
        // to band 6.
        processor.setParameterPlain (bandParamId (kind, "on"), 1.0f);
        processor.setParameterPlain (bandParamId (kind, "kind"), (float) kind);
        processor.setParameterPlain (bandParamId (kind, "harm"), 0.5f);
        processor.setParameterPlain (bandParamId (kind, "dyn"), 6.0f);
        processor.setParameterPlain (bandParamId (kind, "sc"), 1.0f);
        processor.setParameterPlain (bandParamId (kind, "mot"), 0.5f);
        processor.setParameterPlain (bandParamId (kind, "track"), 1.0f);
    }
    for (const auto* id : { "resoOn", "autoGain", "pfOn", "delta" })
        processor.setParameterPlain (id, 1.0f);
    processor.setParameterPlain ("mix", 0.5f);
    // Building the changed engine may allocate, so it has to be finished before the guard starts
    // counting.
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));

    // Blocks of 700 samples exceed the 512 announced to prepare, so longer blocks must get by
    // without allocating too.
    juce::AudioBuffer<float> buffer (4, 700);
    juce::MidiBuffer midi;
    juce::Random random (3);

    // Created after the buffer and the other locals, so that setting up the test is not counted.
    AllocationGuard guard;
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (guard.allocations(), 0u);
}
