// The display's analyser curves, fed through the processor's own feeds.
#include "support/DisplayHarness.h"

#include <limits>

using namespace testing_support;

namespace
{
int loudestPoint (const std::vector<float>& levels)
{
    return (int) (std::max_element (levels.begin(), levels.end()) - levels.begin());
}

// Enough frames for the curves to settle on a steady signal (each tick takes the newest 8192 samples).
void settle (DisplayHarness& h, double hz, int frames = 12)
{
    for (int i = 0; i < frames; ++i)
    {
        h.feedSine (1024, hz, 0.5f);
        h.view().tick (0.1);
    }
}
} // namespace

TEST (DisplayAnalyser, SineShowsItsPeakAtItsFrequency)
{
    for (const double hz : { 100.0, 1000.0, 7000.0 })
    {
        DisplayHarness h;
        auto& v = h.view();
        EXPECT_FALSE (v.inputCurve.valid); // nothing written yet
        h.feedSine (8192, hz, 0.5f);
        settle (h, hz);

        for (const auto* curve : { &v.inputCurve, &v.outputCurve })
        {
            ASSERT_TRUE (curve->valid);
            const int peak = loudestPoint (curve->levels);
            EXPECT_NEAR (v.pointX (peak), v.freqToX ((float) hz), 2.0f * v.plotArea.getWidth() / (float) v.pointCount) << hz;
            EXPECT_GT (curve->levels[(size_t) peak], curve->levels[(size_t) peak / 2] + 40.0f) << hz;
        }
        EXPECT_FALSE (v.sidechainCurve.valid); // no sidechain delivered
        EXPECT_FALSE (v.layerCurve.valid);     // the layer is silent
    }
}

TEST (DisplayAnalyser, SwitchedOffSourceKeepsItsLevelsButIsNotDrawn)
{
    DisplayHarness h;
    auto& v = h.view();
    h.feedSine (8192, 1000.0, 0.5f);
    settle (h, 1000.0, 4);
    const auto before = v.inputCurve.levels;

    h.setProperty ("anaPre", false);
    settle (h, 3000.0, 2);
    EXPECT_FALSE (v.inputCurve.valid);
    EXPECT_EQ (v.inputCurve.levels, before);

    h.setProperty ("anaPre", true);
    h.view().tick (0.0); // no time passes: the levels stay where they were
    EXPECT_TRUE (v.inputCurve.valid);
    EXPECT_EQ (v.inputCurve.levels, before);
}

TEST (DisplayAnalyser, TiltPivotsAtOneKilohertz)
{
    const auto peakLevel = [] (const juce::var& tilt, double hz)
    {
        DisplayHarness h;
        if (! tilt.isVoid())
            h.setProperty ("anaTilt", tilt);
        h.feedSine (8192, hz, 0.5f);
        settle (h, hz);
        const auto& levels = h.view().outputCurve.levels;
        for (const float l : levels)
            EXPECT_TRUE (std::isfinite (l));
        return levels[(size_t) loudestPoint (levels)];
    };

    const float flat2k = peakLevel (0.0, 2000.0);
    EXPECT_NEAR (peakLevel (juce::var(), 2000.0) - flat2k, 4.5f, 0.1f);  // default 4.5 dB/oct
    EXPECT_NEAR (peakLevel (3.0, 2000.0) - flat2k, 3.0f, 0.1f);
    EXPECT_NEAR (peakLevel (3.0, 250.0) - peakLevel (0.0, 250.0), -6.0f, 0.2f);
    EXPECT_NEAR (peakLevel (6.0, 1000.0) - peakLevel (0.0, 1000.0), 0.0f, 0.1f);

    // A stored tilt that is not a number reads as the default.
    EXPECT_NEAR (peakLevel (std::numeric_limits<double>::quiet_NaN(), 2000.0) - flat2k, 4.5f, 0.1f);
    EXPECT_NEAR (peakLevel (std::numeric_limits<double>::infinity(), 2000.0) - flat2k, 4.5f, 0.1f);

    // One far outside the tilt box's entries is drawn as its nearest end.
    EXPECT_NEAR (peakLevel (1.0e30, 2000.0) - flat2k, 6.0f, 0.1f);
    EXPECT_NEAR (peakLevel (-1.0e30, 250.0) - peakLevel (0.0, 250.0), 0.0f, 0.1f);
}

TEST (DisplayAnalyser, SpeedSetsTheFallRate)
{
    const std::pair<juce::var, float> speeds[] = { { 0, 16.0f }, { 1, 34.0f }, { 2, 80.0f }, { 5, 80.0f },
                                                   { -1, 80.0f }, { 1.0e10, 80.0f }, { juce::var(), 34.0f } };
    for (const auto& [speed, rate] : speeds)
    {
        DisplayHarness h;
        auto& v = h.view();
        if (! speed.isVoid())
            h.setProperty ("anaSpeed", speed);
        h.feedSine (8192, 1000.0, 0.5f);
        settle (h, 1000.0);
        const int peak = loudestPoint (v.outputCurve.levels);
        const float before = v.outputCurve.levels[(size_t) peak];

        h.feed (8192, [] (int) { return 0.0f; }); // silence: the targets drop to the floor
        v.tick (0.05);
        EXPECT_NEAR (before - v.outputCurve.levels[(size_t) peak], rate * 0.05f, 1e-3f) << speed.toString();
        EXPECT_FLOAT_EQ (v.outputCurve.targets[(size_t) peak], -120.0f);
    }
}

TEST (DisplayAnalyser, RiseHasATwelveMillisecondAttack)
{
    DisplayHarness h;
    auto& v = h.view();
    h.feedSine (8192, 1000.0, 0.5f);
    v.tick (0.012);
    const int peak = loudestPoint (v.outputCurve.targets);
    const float t = v.outputCurve.targets[(size_t) (peak - 1)] * 0.25f + v.outputCurve.targets[(size_t) peak] * 0.5f
                    + v.outputCurve.targets[(size_t) (peak + 1)] * 0.25f;
    // From the floor of -120 dB, 1 - 1/e of the way toward the smoothed target.
    EXPECT_NEAR (v.outputCurve.levels[(size_t) peak], -120.0f + (t + 120.0f) * (1.0f - std::exp (-1.0f)), 0.01f);
}

TEST (DisplayAnalyser, FreezeKeepsTheCopyUntilReleased)
{
    DisplayHarness h;
    auto& v = h.view();
    v.frozen = true;
    v.tick (0.016);
    EXPECT_FALSE (v.frozenCurve.valid); // nothing analysed yet: it keeps trying

    h.feedSine (8192, 500.0, 0.5f);
    settle (h, 500.0, 3);
    ASSERT_TRUE (v.frozenCurve.valid);
    const int frozenPeak = loudestPoint (v.frozenCurve.levels);
    EXPECT_NEAR (v.displayFreqs[(size_t) frozenPeak], 500.0f, 15.0f);

    const auto copy = v.frozenCurve.levels;
    settle (h, 4000.0, 6);
    EXPECT_EQ (v.frozenCurve.levels, copy); // the output moved on, the copy did not
    EXPECT_NEAR (v.displayFreqs[(size_t) loudestPoint (v.outputCurve.levels)], 4000.0f, 100.0f);

    v.frozen = false;
    v.tick (0.016);
    EXPECT_FALSE (v.frozenCurve.valid);
    v.frozen = true;
    v.tick (0.016);
    EXPECT_NE (v.frozenCurve.levels, copy); // a fresh copy of the current output
}

TEST (DisplayAnalyser, ResizeRestartsTheCurvesFromTheFloor)
{
    DisplayHarness h;
    auto& v = h.view();
    h.feedSine (8192, 1000.0, 0.5f);
    settle (h, 1000.0, 2);
    v.setSize (800, 400);
    EXPECT_EQ (v.pointCount, 400);
    EXPECT_EQ ((int) v.outputCurve.levels.size(), 400);
    EXPECT_FLOAT_EQ (*std::max_element (v.outputCurve.levels.begin(), v.outputCurve.levels.end()), -120.0f);
}
