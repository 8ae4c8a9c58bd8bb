/*
 * Runs BandEngine block by block and checks the frame around its processing: splitting into
 * pieces, the mono input feed, the song position, buffer sizes, quality, reset and channel
 * pointers. The fixture prepares an engine for 512 samples at 48 kHz, and its run helper pushes a
 * fresh signal through and returns the position reached. That position carries over from one call
 * to the next within a test, so the order of the runs matters there. The last test uses an engine
 * that was never prepared.
 */
#include "engine/BandEngine.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Signal
{
    explicit Signal (int n) : left ((size_t) n), right ((size_t) n)
    {
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = std::sin (0.01f * (float) i);
            right[(size_t) i] = 0.5f * std::cos (0.013f * (float) i);
        }
    }

    float* channels[2] = { nullptr, nullptr };
    // The pointers are set on each call, not in the constructor, so a copied Signal hands out its
    // own buffers and not those of the original.
    float* const* pointers() { channels[0] = left.data(); channels[1] = right.data(); return channels; }

    std::vector<float> left, right;
};

struct EngineFixture : ::testing::Test
{
    EngineFixture() { engine.prepare (512, 1, 48000.0); }

    double run (int numSamples, const TransportInfo& transport)
    {
        Signal signal (numSamples);
        engine.process (signal.pointers(), 2, numSamples, nullptr, 0, settings, transport);
        return engine.getInternalPpq();
    }

    BandEngine engine;
    EngineSettings settings;
};
} // namespace

TEST_F (EngineFixture, BlocksRunAsPiecesOfAtMost512WithTheirFeedPositions)
{
    Signal signal (1300);
    // Processing works in place, so the input is copied first to have something to compare the
    // feed with.
    const auto input = signal;
    TransportInfo transport { true, 10.0, 120.0 };

    engine.process (signal.pointers(), 2, 1300, nullptr, 0, settings, transport);

    EXPECT_EQ (engine.getFeedWritePos(), 1024); // last of the pieces 0, 512, 1024
    // 120 bpm is two quarter notes per second, so 1300 samples add 1300 / 48000 * 2, about 0.054.
    EXPECT_NEAR (engine.getInternalPpq(), 10.0 + 1300.0 / 48000.0 * 2.0, 1e-12);

    const auto& feed = engine.getInputFeed();
    // The feed holds the average of both channels before processing, without gaps where the pieces
    // meet.
    for (int i = 0; i < 1300; ++i)
        ASSERT_FLOAT_EQ (feed[(size_t) i], (input.left[(size_t) i] + input.right[(size_t) i]) * 0.5f) << i;
}

TEST_F (EngineFixture, SongPositionRunsOnWhileTheHostIsStopped)
{
    // A 512-sample piece at 48 kHz and 120 bpm moves 0.021333 quarter notes.
    EXPECT_NEAR (run (512, { true, 4.0, 120.0 }), 4.0 + 0.0213333, 1e-6);
    // While stopped, the host's position of 99 is ignored and the engine goes on from where the
    // last block ended.
    EXPECT_NEAR (run (512, { false, 99.0, 120.0 }), 4.0 + 2 * 0.0213333, 1e-6);

    // Tempo of 1 or less, or not a number, counts as 120; a broken position while playing as none.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bpm : { 1.0, 0.0, -5.0, nan, inf })
    {
        const double before = engine.getInternalPpq();
        // 480 samples are 0.01 s, which at the fallback of 120 bpm is 0.02 quarter notes.
        EXPECT_NEAR (run (480, { false, 0.0, bpm }), before + 0.02, 1e-9) << bpm;
    }

    const double before = engine.getInternalPpq();
    EXPECT_NEAR (run (480, { true, nan, 60.0 }), before + 0.01, 1e-9);
    // At 60 bpm each run adds 0.01; before is not renewed, so the second one stands at 0.02.
    EXPECT_NEAR (run (480, { true, inf, 60.0 }), before + 0.02, 1e-9);
    EXPECT_TRUE (std::isfinite (engine.getInternalPpq()));

    EXPECT_DOUBLE_EQ (run (0, { true, 7.0, 120.0 }), 7.0); // no piece: the position of the block
}

TEST_F (EngineFixture, PrepareSizesTheFeedsAndBuffers)
{
    // A feed has 8192 samples or the announced block size, whichever is larger, plus one piece of
    // 512: 8192 + 512 = 8704 and 10000 + 512 = 10512.
    EXPECT_EQ (engine.getInputFeed().size(), 8704u);
    EXPECT_EQ (engine.getLayerFeed().size(), 8704u);

    engine.prepare (10000, 1, 48000.0);
    EXPECT_EQ (engine.getInputFeed().size(), 10512u);
    EXPECT_EQ (engine.getLayerFeed().size(), 10512u);

    // Feeds stay inside their buffers even when a host sends more than it announced.
    engine.prepare (512, 1, 48000.0);
    Signal signal (20000);
    engine.process (signal.pointers(), 2, 20000, nullptr, 0, settings, {});
    // The last piece would start at 39 * 512 = 19968. The position is held at 8192 instead, the
    // last one from which a full piece still fits.
    EXPECT_EQ (engine.getFeedWritePos(), 8704 - 512);
}

TEST_F (EngineFixture, QualityIsClampedAndBuildsTheOversamplers)
{
    // Requests are clamped to 0 to 2, and the factor doubles with each step: 2, 4, 8.
    const struct { int requested; int quality; size_t factor; } cases[] = {
        { 5, 2, 8 }, { -1, 0, 2 }, { 1, 1, 4 }, { 2, 2, 8 },
    };

    for (const auto& c : cases)
    {
        engine.setQuality (c.requested);
        EXPECT_EQ (engine.getQuality(), c.quality);
        for (int band = 0; band < engineNumBands; ++band)
        {
            ASSERT_NE (engine.getBandState (band).oversampler, nullptr);
            EXPECT_EQ (engine.getBandState (band).oversampler->getOversamplingFactor(), c.factor);
        }
    }
}

TEST_F (EngineFixture, ResetClearsOnlyTheResonanceMeters)
{
    // The readings are planted directly, without running audio, so a change can only come from
    // reset.
    engine.meters.liveGainDb[3].store (4.5f);
    engine.meters.pitchHz.store (220.0f);
    engine.meters.currentMotionStep.store (7);
    engine.meters.resoReduction[10].store (-3.0f);
    engine.meters.resoActivity.store (-2.0f);

    engine.reset();

    EXPECT_EQ (engine.meters.liveGainDb[3].load(), 4.5f);
    EXPECT_EQ (engine.meters.pitchHz.load(), 220.0f);
    EXPECT_EQ (engine.meters.currentMotionStep.load(), 7);
    // The activity reading keeps its value; among the planted meters only the reduction is
    // cleared, along with the lifts.
    EXPECT_EQ (engine.meters.resoActivity.load(), -2.0f);
    EXPECT_EQ (engine.meters.resoReduction[10].load(), 0.0f);
    for (const auto& lift : engine.getResonance().resoLift)
        EXPECT_EQ (lift.load(), 0.0f);
}

TEST_F (EngineFixture, MonoBusAndSidechainPointers)
{
    // Mono: one channel; nothing may touch a second one.
    std::vector<float> mono (300, 0.25f);
    float* monoChannels[1] = { mono.data() };
    engine.process (monoChannels, 1, 300, nullptr, 0, settings, {});
    // The average is taken over the channels present: one channel gives 0.25, not half of it.
    EXPECT_FLOAT_EQ (engine.getInputFeed()[299], 0.25f);
    EXPECT_EQ (engine.meters.sidechainLevel.load(), 0.0f);

    // A two-channel sidechain whose second pointer is null is a mono sidechain.
    std::vector<float> key (300, -0.5f);
    const float* sidechain[2] = { key.data(), nullptr };
    engine.process (monoChannels, 1, 300, sidechain, 2, settings, {});
    // The level is a magnitude, so -0.5 reads 0.5. Counting the null channel as silence in an
    // average would have given 0.25.
    EXPECT_FLOAT_EQ (engine.meters.sidechainLevel.load(), 0.5f);

    // No channels: no sidechain.
    engine.process (monoChannels, 1, 300, sidechain, 0, settings, {});
    // The channel count decides, even though the pointer is still valid, and the level returns to
    // 0 instead of holding the last 0.5.
    EXPECT_EQ (engine.meters.sidechainLevel.load(), 0.0f);
}

TEST (BandEngineUnprepared, LeavesTheAudioAloneWithoutWritingAnywhere)
{
    // A plain TEST, because the fixture's constructor would already call prepare.
    BandEngine engine;
    EngineSettings settings;
    std::vector<float> audio (1000, 0.5f);
    float* channels[1] = { audio.data() };
    engine.process (channels, 1, 1000, nullptr, 0, settings, {});
    for (float v : audio)
        ASSERT_EQ (v, 0.5f);
}
