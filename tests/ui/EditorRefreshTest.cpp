// The refresh loop: frame time from the vertical-sync timestamps and the "fps" throttle. The status
// countdown shows what each tick received: it drops by exactly the tick's seconds.
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct RefreshProbe
{
    RefreshProbe (int fps = -1)
    {
        if (fps >= 0)
            h.processor.getValueTreeState().state.setProperty ("fps", fps, nullptr);
        h.root().showStatus ("probe", 100.0);
    }

    // Seconds the frame at t handed to tick (0 when it did not tick).
    double frame (double t)
    {
        const double before = h.root().toastSecondsLeft;
        h.root().onVBlank (t);
        return before - h.root().toastSecondsLeft;
    }

    EditorHarness h;
};

constexpr double frame60 = 1.0 / 60.0;
} // namespace

TEST (EditorRefresh, FirstFrameCountsAsOneSixtieth)
{
    RefreshProbe p;
    EXPECT_NEAR (p.frame (1000.0), frame60, 1.0e-12);
}

TEST (EditorRefresh, StallsAreClampedAndBackwardTimeGivesNothing)
{
    RefreshProbe p;
    p.frame (1000.0);
    EXPECT_NEAR (p.frame (1005.0), 0.1, 1.0e-12); // several seconds count as 0.1
    EXPECT_EQ (p.frame (1004.0), 0.0);             // backwards: dt 0, nothing accumulated, no tick
    EXPECT_NEAR (p.frame (1004.0 + frame60), frame60, 1.0e-9);
}

TEST (EditorRefresh, FpsSettingThrottlesTicks)
{
    const struct { int fps; int framesPerTick; } cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 7, 1 } };
    for (const auto& c : cases)
    {
        RefreshProbe p (c.fps);
        double t = 500.0;
        p.frame (t); // first frame
        int ticks = 0;
        double total = 0.0;
        for (int i = 0; i < 60; ++i)
        {
            t += frame60;
            const double got = p.frame (t);
            ticks += got > 0.0;
            total += got;
        }
        EXPECT_EQ (ticks, 60 / c.framesPerTick) << "fps " << c.fps;
        EXPECT_NEAR (total, 1.0, 1.0e-9) << "fps " << c.fps; // nothing is lost between ticks
    }
}

TEST (EditorRefresh, AFrameSlightlyEarlyStillTicks)
{
    RefreshProbe p;
    p.frame (100.0);
    EXPECT_NEAR (p.frame (100.0 + frame60 - 0.001), frame60 - 0.001, 1.0e-9); // within the 0.002 margin
    EXPECT_EQ (p.frame (100.0 + 2 * frame60 - 0.004), 0.0);                     // 0.003 early: waits
    EXPECT_NEAR (p.frame (100.0 + 3 * frame60 - 0.004), 2 * frame60 - 0.003, 1.0e-9); // the next frame carries it
}

TEST (EditorRefresh, TickNeverReceivesMoreThanATenth)
{
    RefreshProbe p (2);
    EXPECT_EQ (p.frame (10.0), 0.0);            // 1/60 of the 1/30 needed at "fps" 2
    EXPECT_NEAR (p.frame (20.0), 0.1, 1.0e-12); // 1/60 + 0.1 accumulated, handed over as 0.1
}

TEST (EditorRefresh, VerticalSyncDrivesTheLoopWhileTheEditorIsShown)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";

    EditorHarness h;
    h.editor->addToDesktop (0);
    h.editor->setVisible (true);
    h.root().showStatus ("probe", 100.0);
    EXPECT_TRUE (pumpUntil ([&] { return h.root().lastVBlankTime > 0.0 && h.root().toastSecondsLeft < 100.0 - 0.1; }));
    EXPECT_GT (h.root().lastVBlankTime, 0.0);
    EXPECT_LT (h.root().toastSecondsLeft, 100.0 - 0.1); // ticks arrived and counted real time
    h.editor->removeFromDesktop();
}
