#include "engine/pipeline/BandEngine.h"
#include "support/EngineHarness.h"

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
    const auto input = signal;
    TransportInfo transport { true, 10.0, 120.0 };

    engine.process (signal.pointers(), 2, 1300, nullptr, 0, settings, transport);

    EXPECT_EQ (engine.getFeedWritePos(), 1024); // last of the pieces 0, 512, 1024
    EXPECT_NEAR (engine.getInternalPpq(), 10.0 + 1300.0 / 48000.0 * 2.0, 1e-12);

    const auto& feed = engine.getInputFeed();
    for (int i = 0; i < 1300; ++i)
        ASSERT_FLOAT_EQ (feed[(size_t) i], (input.left[(size_t) i] + input.right[(size_t) i]) * 0.5f) << i;
}

TEST_F (EngineFixture, SongPositionRunsOnWhileTheHostIsStopped)
{
    // A 512-sample piece at 48 kHz and 120 bpm moves 0.021333 quarter notes.
    EXPECT_NEAR (run (512, { true, 4.0, 120.0 }), 4.0 + 0.0213333, 1e-6);
    EXPECT_NEAR (run (512, { false, 99.0, 120.0 }), 4.0 + 2 * 0.0213333, 1e-6);

    // Tempo of 1 or less, or not a number, counts as 120; a broken position while playing as none.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bpm : { 1.0, 0.0, -5.0, nan, inf })
    {
        const double before = engine.getInternalPpq();
        EXPECT_NEAR (run (480, { false, 0.0, bpm }), before + 0.02, 1e-9) << bpm;
    }

    const double before = engine.getInternalPpq();
    EXPECT_NEAR (run (480, { true, nan, 60.0 }), before + 0.01, 1e-9);
    EXPECT_NEAR (run (480, { true, inf, 60.0 }), before + 0.02, 1e-9);
    EXPECT_TRUE (std::isfinite (engine.getInternalPpq()));

    EXPECT_DOUBLE_EQ (run (0, { true, 7.0, 120.0 }), 7.0); // no piece: the position of the block
}

TEST_F (EngineFixture, PrepareSizesTheFeedsAndBuffers)
{
    EXPECT_EQ (engine.getInputFeed().size(), 8704u);
    EXPECT_EQ (engine.getLayerFeed().size(), 8704u);

    engine.prepare (10000, 1, 48000.0);
    EXPECT_EQ (engine.getInputFeed().size(), 10512u);
    EXPECT_EQ (engine.getLayerFeed().size(), 10512u);

    // Feeds stay inside their buffers even when a host sends more than it announced.
    engine.prepare (512, 1, 48000.0);
    Signal signal (20000);
    engine.process (signal.pointers(), 2, 20000, nullptr, 0, settings, {});
    EXPECT_EQ (engine.getFeedWritePos(), 8704 - 512);
}

TEST_F (EngineFixture, QualityIsClampedAndBuildsTheOversamplers)
{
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
    engine.meters.liveGainDb[3].store (4.5f);
    engine.meters.pitchHz.store (220.0f);
    engine.meters.currentMotionStep.store (7);
    engine.meters.resoReduction[10].store (-3.0f);
    engine.meters.resoActivity.store (-2.0f);

    engine.reset();

    EXPECT_EQ (engine.meters.liveGainDb[3].load(), 4.5f);
    EXPECT_EQ (engine.meters.pitchHz.load(), 220.0f);
    EXPECT_EQ (engine.meters.currentMotionStep.load(), 7);
    EXPECT_EQ (engine.meters.resoActivity.load(), -2.0f);
    EXPECT_EQ (engine.meters.resoReduction[10].load(), 0.0f);
    for (const auto& lift : engine.meters.resoLift)
        EXPECT_EQ (lift.load(), 0.0f);
}

TEST_F (EngineFixture, MonoBusAndSidechainPointers)
{
    // Mono: one channel; nothing may touch a second one.
    std::vector<float> mono (300, 0.25f);
    float* monoChannels[1] = { mono.data() };
    engine.process (monoChannels, 1, 300, nullptr, 0, settings, {});
    EXPECT_FLOAT_EQ (engine.getInputFeed()[299], 0.25f);
    EXPECT_EQ (engine.meters.sidechainLevel.load(), 0.0f);

    // A two-channel sidechain whose second pointer is null is a mono sidechain.
    std::vector<float> key (300, -0.5f);
    const float* sidechain[2] = { key.data(), nullptr };
    engine.process (monoChannels, 1, 300, sidechain, 2, settings, {});
    EXPECT_FLOAT_EQ (engine.meters.sidechainLevel.load(), 0.5f);

    // No channels: no sidechain.
    engine.process (monoChannels, 1, 300, sidechain, 0, settings, {});
    EXPECT_EQ (engine.meters.sidechainLevel.load(), 0.0f);
}

TEST (BandEngineUnprepared, LeavesTheAudioAloneWithoutWritingAnywhere)
{
    BandEngine engine;
    EngineSettings settings;
    std::vector<float> audio (1000, 0.5f);
    float* channels[1] = { audio.data() };
    engine.process (channels, 1, 1000, nullptr, 0, settings, {});
    for (float v : audio)
        ASSERT_EQ (v, 0.5f);
}

namespace
{
// Settings that use every stage at once: each band kind, a keyed band, the suppressor with lift, the
// shaped layer with the pitch-follow generator, auto gain and an output gain.
EngineSettings everyStage()
{
    EngineSettings s;
    auto band = [&s] (int b, int kind, float freq, float gain) -> BandSettings& {
        return testing_support::switchBandOn (s, b, kind, freq, gain);
    };
    auto& keyed = band (0, 0, 120.0f, 2.0f);
    keyed.sc = true;
    keyed.dyn = -12.0f;
    band (1, 1, 220.0f, 12.0f).track = 1;
    band (2, 2, 2500.0f, 6.0f).tmode = 1;
    band (3, 3, 700.0f, 18.0f).character = 1;
    band (4, 4, 3000.0f, 3.0f).haas = 10.0f;
    band (5, 5, 1000.0f, 0.0f).dfb = 0.8f;
    band (6, 6, 1500.0f, 0.0f).rsize = 0.9f;
    band (7, 1, 330.0f, -12.0f);
    band (8, 0, 5000.0f, 4.0f).mot = 0.7f;
    s.resoOn = true;
    s.resoLift = 0.5f;
    s.layerPunch = 0.5f;
    s.layerLow = 100.0f;
    s.pfOn = true;
    s.autoGain = true;
    s.out = -4.0f;
    return s;
}

// A 110 Hz note with noise, different per seed and channel.
std::vector<float> noteWithNoise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.4f * std::sin (0.0144f * (float) i * (float) (1 + seed % 3)) + 0.3f * (random.nextFloat() - 0.5f);
    return x;
}

// Appends every published meter; the resonance activity only with withActivity set.
void appendMeters (std::vector<float>& out, const EngineMeters& m, bool withActivity)
{
    for (int b = 0; b < engineNumBands; ++b)
        for (const auto* meter : { &m.liveGainDb[b], &m.liveFreqHz[b], &m.harmonicRms[b], &m.attackLevel[b],
                                   &m.detectorDb[b], &m.motionFactor[b] })
            out.push_back (meter->load());
    for (int j = 0; j < resoDisplayBins; ++j)
    {
        out.push_back (m.resoReduction[j].load());
        out.push_back (m.resoLift[j].load());
    }
    for (const auto* meter : { &m.pitchHz, &m.pitchConfidence, &m.layerRms, &m.sidechainLevel, &m.autoGainDb })
        out.push_back (meter->load());
    out.push_back ((float) m.currentMotionStep.load());
    if (withActivity)
        out.push_back (m.resoActivity.load());
}

// Runs n samples in blocks of 512 and returns the output channels and every meter after each block: a
// readout that decays towards what the signal holds would hide a stale start in its final value alone.
// The resonance activity is left out until the end: a reset keeps it until the suppressor's first frame.
std::vector<float> runAndRead (BandEngine& engine, const EngineSettings& settings, int seed, float level = 1.0f)
{
    constexpr int n = 12288;
    auto left = noteWithNoise (n, seed), right = noteWithNoise (n, seed + 1), key = noteWithNoise (n, seed + 2);
    for (auto* channel : { &left, &right, &key })
        for (auto& x : *channel)
            x *= level;
    TransportInfo transport;
    std::vector<float> meters;
    for (int pos = 0; pos < n; pos += 512)
    {
        float* channels[2] = { left.data() + pos, right.data() + pos };
        const float* keys[2] = { key.data() + pos, key.data() + pos };
        engine.process (channels, 2, 512, keys, 2, settings, transport);
        appendMeters (meters, engine.meters, false);
    }
    appendMeters (meters, engine.meters, true);

    std::vector<float> out = left;
    out.insert (out.end(), right.begin(), right.end());
    out.insert (out.end(), meters.begin(), meters.end());
    return out;
}
} // namespace

TEST (BandEngineReset, AResetEngineSoundsAndReadsLikeAFreshOne)
{
    // Whatever an engine went through, after reset it must behave exactly like one just prepared: any state
    // that reset forgets shows up here as a difference.
    const auto settings = everyStage();
    for (const double rate : { 48000.0, 96000.0 })
    {
        BandEngine used;
        used.prepare (512, 1, rate);
        runAndRead (used, settings, 1, 4.0f);   // louder than what follows, so no decaying peak hides
        used.reset();

        BandEngine fresh;
        fresh.prepare (512, 1, rate);

        const auto afterReset = runAndRead (used, settings, 7);
        const auto fromFresh = runAndRead (fresh, settings, 7);
        ASSERT_EQ (afterReset.size(), fromFresh.size());
        size_t differing = 0, first = afterReset.size();
        for (size_t i = 0; i < afterReset.size(); ++i)
            if (afterReset[i] != fromFresh[i])
            {
                ++differing;
                first = std::min (first, i);
            }
        EXPECT_EQ (differing, 0u) << "first at " << first << " of " << afterReset.size() << " at " << rate << " Hz";
    }
}
