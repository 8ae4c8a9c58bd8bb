#include "engine/core/BandChoices.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;

std::vector<float> impulseAt (int n, int position, float height = 1.0f)
{
    std::vector<float> x ((size_t) n, 0.0f);
    x[(size_t) position] = height;
    return x;
}

int peakIndex (const std::vector<float>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

float peakAbs (const std::vector<float>& x, int from, int to)
{
    return std::abs (x[(size_t) peakIndex (x, from, to)]);
}

double sum (const std::vector<float>& x, int from, int to)
{
    double s = 0.0;
    for (int i = from; i < to; ++i)
        s += x[(size_t) i];
    return s;
}

// A send band whose region passes everything: a low-pass at the top of the band, with unity gain at DC,
// so the sum of an echo equals the level that went into the line.
BandSettings& wideSend (EngineHarness& h, int b, int kind)
{
    auto& band = h.band (b, kind);
    band.type = BandFilterType::lowShelf;
    band.freq = 20000.0f;
    return band;
}

// Runs samples [from, to) of a stereo pair through the engine, so settings may change between calls.
void runRange (EngineHarness& h, std::vector<float>& left, std::vector<float>& right, int from, int to)
{
    std::vector<float> l (left.begin() + from, left.begin() + to), r (right.begin() + from, right.begin() + to);
    h.run (l, &r);
    std::copy (l.begin(), l.end(), left.begin() + from);
    std::copy (r.begin(), r.end(), right.begin() + from);
}
} // namespace

TEST (EffectBands, HaasDelaysTheRightChannelOnlyBySamples)
{
    struct Case { float haasMs; int delaySamples; };
    for (const Case c : { Case { 10.0f, 480 }, Case { 1.0f, 48 }, Case { 0.03f, 0 } })
    {
        EngineHarness h;
        auto& band = h.band (3, BandKind::width);
        band.type = BandFilterType::highShelf; // a high-pass at 10 Hz: the region is nearly everything
        band.freq = 10.0f;
        band.haas = c.haasMs;

        const auto input = impulseAt (2048, 100);
        auto left = input, right = input;
        h.run (left, &right);

        EXPECT_EQ (left, input) << c.haasMs;
        if (c.delaySamples == 0)
        {
            EXPECT_EQ (right, input) << "no Haas delay at or below 0.05 ms";
            continue;
        }

        // The region moves from its place to d samples later.
        EXPECT_EQ (peakIndex (right, 0, 2048), 100 + c.delaySamples) << c.haasMs;
        EXPECT_GT (right[(size_t) (100 + c.delaySamples)], 0.99f);
        EXPECT_LT (std::abs (right[100]), 0.01f);
    }
}

TEST (EffectBands, WidthBandLeavesMonoUntouched)
{
    EngineHarness h;
    auto& band = h.band (3, BandKind::width);
    band.haas = 10.0f;
    band.gain = 6.0f;

    const auto input = makeSine (4096, 700.0, sr, 0.5f);
    auto mono = input;
    h.run (mono);
    EXPECT_EQ (mono, input);
}

TEST (EffectBands, QuarterNoteRepeatsAfterItsLengthAndLongTimesClampAtThreeSeconds)
{
    struct Case { int dtime; double bpm; int expected; bool stereo; };
    for (const Case c : { Case { 8, 120.0, 24000, true },   // "1/4" at 120 bpm
                          Case { 8, 120.0, 24000, false },  // mono: the left line is heard
                          Case { 4, 120.0, 8000, true },    // "1/8T"
                          Case { 11, 60.0, 144000, true } }) // "1 bar" at 60 bpm asks 4 s, gets the line's 3 s
    {
        EngineHarness h;
        h.transport.bpm = c.bpm;
        auto& band = wideSend (h, 4, BandKind::delay);
        band.dtime = c.dtime;
        band.dfb = 0.0f;

        const int n = c.expected + 4000;
        auto left = impulseAt (n, 0), right = impulseAt (n, 0);
        h.run (left, c.stereo ? &right : nullptr);

        EXPECT_EQ (peakIndex (left, 100, n), c.expected) << c.dtime << " " << c.stereo;
        EXPECT_NEAR (sum (left, c.expected - 50, c.expected + 200), 1.0, 1.0e-3);
        EXPECT_LT (peakAbs (left, 100, c.expected - 50), 1.0e-6f) << "nothing before the repeat";
        if (c.stereo)
        {
            EXPECT_EQ (peakIndex (right, 100, n), c.expected);
        }
    }
}

TEST (EffectBands, TempoChangeGlidesTheDelay)
{
    // "1/32": 3000 samples at 120 bpm, 1500 at 240 bpm. The tempo doubles just before an impulse.
    EngineHarness h;
    auto& band = wideSend (h, 0, BandKind::delay);
    band.dtime = 0;
    band.dfb = 0.0f;

    const int n = 6000;
    auto left = impulseAt (n, 1000), right = impulseAt (n, 1000);
    runRange (h, left, right, 0, 1000);
    h.transport.bpm = 240.0;
    runRange (h, left, right, 1000, n);

    // The delay u samples after the change is 1500 + 1500 x 0.9995^u; the impulse returns when u equals it.
    double u = 1500.0;
    for (int k = 0; k < 100; ++k)
        u = 1500.0 + 1500.0 * std::pow (0.9995, u);

    const int echo = peakIndex (left, 1100, n);
    EXPECT_NEAR (echo, 1000 + u, 2.0) << "neither the old 3000 nor a jump to 1500";
}

TEST (EffectBands, FeedbackIsHeldBelowUnity)
{
    // "1/32" at 120 bpm repeats every 3000 samples; each repeat carries the feedback times the one before.
    for (const float feedback : { 0.5f, 0.95f, 3.0f })
    {
        EngineHarness h;
        auto& band = wideSend (h, 0, BandKind::delay);
        band.dtime = 0;
        band.dfb = feedback;

        const int n = 3000 * 8;
        auto left = impulseAt (n, 0), right = impulseAt (n, 0);
        h.run (left, &right);

        const auto echo = [&] (int k) { return sum (left, k * 3000 - 50, k * 3000 + 1000); };
        const double expectedRatio = std::min (feedback, 0.95f);
        for (int k = 2; k < 7; ++k)
            EXPECT_NEAR (echo (k) / echo (k - 1), expectedRatio, 2.0e-3) << feedback << " repeat " << k;
    }
}

TEST (EffectBands, PingPongAlternatesBetweenChannels)
{
    EngineHarness h;
    auto& band = wideSend (h, 0, BandKind::delay);
    band.dtime = 0; // 3000 samples
    band.dfb = 0.5f;
    band.dpp = true;

    const int n = 3000 * 5;
    auto left = impulseAt (n, 0), right = std::vector<float> ((size_t) n, 0.0f);
    h.run (left, &right);

    // The mono send enters the left line at half level; each repeat then crosses to the other side.
    double level = 0.5;
    for (int k = 1; k <= 4; ++k, level *= 0.5)
    {
        const auto& heard = (k % 2 == 1) ? left : right;
        const auto& silent = (k % 2 == 1) ? right : left;
        EXPECT_NEAR (sum (heard, k * 3000 - 50, k * 3000 + 1000), level, 1.0e-3) << "repeat " << k;
        EXPECT_LT (peakAbs (silent, k * 3000 - 50, k * 3000 + 1000), 1.0e-7f) << "repeat " << k;
    }
}

TEST (EffectBands, OnlyTheFirstFourDelayBandsPlayAndLaterOnesMoveDownWithClearedLines)
{
    // Five delay bands; the first four send silently (gain -30 dB), only the fifth would be heard.
    EngineHarness h;
    for (int b : { 2, 5, 7, 9, 11 })
    {
        auto& band = wideSend (h, b, BandKind::delay);
        band.dtime = 8; // 24000 samples
        band.dfb = 0.0f;
        band.gain = b == 11 ? 0.0f : -30.0f;
    }

    const int n = 40000;
    auto left = impulseAt (n, 0), right = impulseAt (n, 0);
    left[13000] = right[13000] = 1.0f;
    const auto input = left;

    runRange (h, left, right, 0, 12000);
    h.settings.bands[5].on = false; // bands 7, 9 and 11 take units 1, 2 and 3
    runRange (h, left, right, 12000, n);

    // Unit 3 held band 9's send of the first impulse: cleared on the move, it must not reach band 11.
    EXPECT_LT (peakAbs (left, 1, 13000), 1.0e-7f) << "the fifth band plays nothing while it has no unit";
    EXPECT_LT (peakAbs (left, 13001, 37000 - 50), 1.0e-7f) << "no old tail after the move";
    EXPECT_EQ (peakIndex (left, 13001, n), 37000) << "band 11 now plays through its unit";
    EXPECT_NEAR (sum (left, 37000 - 50, 37200), 1.0, 1.0e-3);
    EXPECT_EQ (left[0], input[0]);
}

TEST (EffectBands, BypassedDelayBandStillHoldsItsUnit)
{
    // Band 2 is bypassed, bands 3 to 5 send silently; band 6 plays only when band 2 gives its unit up.
    for (const bool bandTwoOn : { true, false })
    {
        EngineHarness h;
        wideSend (h, 2, BandKind::delay).byp = true;
        h.settings.bands[2].on = bandTwoOn;
        for (int b : { 3, 4, 5, 6 })
        {
            auto& band = wideSend (h, b, BandKind::delay);
            band.dtime = 0; // 3000 samples
            band.dfb = 0.0f;
            band.gain = b == 6 ? 0.0f : -30.0f;
        }

        const auto input = impulseAt (4000, 0);
        auto left = input, right = input;
        h.run (left, &right);

        if (bandTwoOn)
        {
            EXPECT_EQ (left, input) << "a bypassed band that is on keeps a unit from band 6";
        }
        else
        {
            EXPECT_NEAR (sum (left, 2950, 3200), 1.0, 1.0e-3);
        }
    }
}

TEST (EffectBands, SilentSendKeepsItsRepeatsInTheLines)
{
    EngineHarness h;
    auto& band = wideSend (h, 6, BandKind::delay);
    band.dtime = 0; // 3000 samples
    band.dfb = 0.5f;
    band.gain = -30.0f;

    const int n = 7500;
    auto left = impulseAt (n, 0), right = impulseAt (n, 0);
    runRange (h, left, right, 0, 3500);
    h.settings.bands[6].gain = 0.0f;
    runRange (h, left, right, 3500, n);

    EXPECT_LT (peakAbs (left, 1, 3500), 1.0e-7f) << "-30 dB sends nothing audible";
    // The second repeat (half the send) is heard at the gain reached by then (about -2 dB after the glide).
    const double second = sum (left, 6000 - 50, 7000);
    EXPECT_GT (second, 0.35);
    EXPECT_LT (second, 0.5);
}

TEST (EffectBands, ReverbPreDelayShiftsTheReverbBySamples)
{
    // The same reverb with and without 50 ms pre-delay: the wet part is the same, 2400 samples later.
    const auto wetFor = [] (float preDelayMs)
    {
        EngineHarness h;
        auto& band = wideSend (h, 1, BandKind::reverb);
        band.rpre = preDelayMs;

        const int n = 24000;
        const auto input = impulseAt (n, 2000);
        auto left = input, right = input;
        h.run (left, &right);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] -= input[(size_t) i];
        return left;
    };

    const auto direct = wetFor (0.0f);
    const auto delayed = wetFor (50.0f);

    EXPECT_GT (peakAbs (direct, 2000, 20000), 1.0e-3f) << "the reverb is heard";
    EXPECT_LT (peakAbs (delayed, 0, 4400), 1.0e-9f) << "nothing before the pre-delay";
    for (int i = 0; i < 20000 - 2400; ++i)
        ASSERT_NEAR (delayed[(size_t) (i + 2400)], direct[(size_t) i], 1.0e-6f) << i;
}

TEST (EffectBands, RoomSizeAboveTheLimitSoundsAsTheLimit)
{
    const auto runWithRoom = [] (float room)
    {
        EngineHarness h;
        wideSend (h, 0, BandKind::reverb).rsize = room;
        auto left = impulseAt (12000, 1000), right = impulseAt (12000, 1000);
        h.run (left, &right);
        return left;
    };

    const auto limit = runWithRoom (0.97f);
    EXPECT_EQ (runWithRoom (1.0f), limit);
    EXPECT_NE (runWithRoom (0.5f), limit);
}

TEST (EffectBands, AUnitChangingHandsNeverPlaysItsOldLineEvenAfterItWrapsAround)
{
    // Band 2 fills a whole three-second line with loud noise and feedback, then gives its unit to band 3.
    // Band 3 must hear nothing of it, only its own impulse once, a full line length later.
    EngineHarness h;
    h.transport.bpm = 60.0; // "1 bar" is 4 s, clamped to the longest delay the line holds
    for (int b : { 2, 3 })
    {
        auto& band = wideSend (h, b, BandKind::delay);
        band.dtime = 11;
        band.dfb = b == 2 ? 0.95f : 0.0f;
    }
    h.settings.bands[3].on = false;

    const int before = 150000, after = 160000, impulse = 10000;
    juce::Random random (3);
    std::vector<float> left ((size_t) (before + after), 0.0f), right (left.size(), 0.0f);
    for (int i = 0; i < before; ++i)
        left[(size_t) i] = right[(size_t) i] = random.nextFloat() - 0.5f;
    left[(size_t) (before + impulse)] = right[(size_t) (before + impulse)] = 1.0f;

    runRange (h, left, right, 0, before);
    h.settings.bands[2].on = false;
    h.settings.bands[3].on = true;
    runRange (h, left, right, before, before + after);

    const int echo = before + impulse + 144000;
    EXPECT_LT (peakAbs (left, before, before + impulse), 1.0e-7f) << "no old line after the change";
    EXPECT_LT (peakAbs (left, before + impulse + 1, echo - 50), 1.0e-7f) << "nor once the line wrapped";
    EXPECT_LT (peakAbs (right, before + impulse + 1, echo - 50), 1.0e-7f);
    EXPECT_NEAR (sum (left, echo - 50, echo + 200), 1.0, 1.0e-3) << "the new band's own echo";
}
