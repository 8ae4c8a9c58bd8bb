// Renders the editor with a busy spectrum display (bands of every kind, audio through the analysers, a
// selected band with its info box) on each of the nine tabs, to PNG files in the folder named by
// QUORVANE_SCREENSHOT_DIR. Without that variable the test is skipped: it writes files and checks nothing.
#include "support/DisplayHarness.h"
#include "support/Screenshots.h"

using namespace testing_support;

// One harness serves all nine pictures, so band settings, analyser state and view flags carry over
// from tab to tab. The bands are set up first, then audio warms up the analysers, and only then
// does the loop switch tabs and take snapshots.
TEST (DisplayScreenshots, RendersTheDisplayOnEveryTab)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";

    DisplayHarness h;
    // A row's position is its band number, which the overrides below and the selected table rely
    // on: row 12, kind 5, is the band picked on the delay tab. Reordering rows changes what the
    // pictures show.
    const struct
    {
        int kind, type;
        float freq, gain, q;
    } bands[] = {
        { 0, 3, 40, 0, 0.7f },      { 0, 0, 180, 4, 1.2f },    { 0, 0, 900, -6, 2.5f },   { 0, 2, 8000, 3, 0.7f },
        { 1, 0, 120, 8, 1.0f },     { 1, 0, 2500, -10, 2.0f }, { 2, 0, 90, 6, 1.0f },     { 2, 0, 4000, -4, 1.0f },
        { 3, 0, 300, 12, 1.0f },    { 3, 0, 1500, -8, 1.5f },  { 4, 2, 6000, 4, 0.8f },   { 4, 1, 150, -20, 0.8f },
        { 5, 0, 1200, -6, 1.0f },   { 6, 0, 3000, -9, 0.8f },  { 0, 5, 3500, 0, 6.0f },   { 0, 0, 12000, 2, 1.0f },
    };
    for (int b = 0; b < (int) std::size (bands); ++b)
        h.setBand (b, { { "on", 1 }, { "kind", (float) bands[b].kind }, { "type", (float) bands[b].type },
                        { "freq", bands[b].freq }, { "gain", bands[b].gain }, { "q", bands[b].q } });
    // These run after the loop because they add to bands it has already switched on.
    h.setBand (1, { { "dyn", -6 }, { "sc", 1 }, { "place", 1 } });
    h.setBand (3, { { "byp", 1 } });
    h.setBand (2, { { "mot", 0.6f }, { "target", 1 } });
    h.setBand (6, { { "sus", -6 } });
    h.setBand (15, { { "track", 1 } });
    h.setGlobal ("resoOn", 1.0f);

    // The fixed seed gives the same noise on every run, so pictures from two runs can be compared.
    juce::Random random (3);
    const auto feed = [&] (int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            h.feed (1024, [&random] (int n)
                    { return 0.15f * (random.nextFloat() - 0.5f) + 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * n / 48000.0); });
            h.root().tick (1.0 / 60.0);
        }
    };
    feed (40);

    const char* names[] = { "eq", "harmonics", "transient", "saturation", "width", "delay", "reverb", "resonance", "motion" };
    // Indexed by tab, like names; -1 leaves the selection alone on the resonance tab.
    const int selected[] = { 2, 4, 6, 8, 10, 12, 13, -1, 1 };
    for (int tab = 0; tab < 9; ++tab)
    {
        h.root().selectTab (tab);
        if (selected[tab] >= 0)
        {
            h.view().selectBand (selected[tab]);
            h.view().labelBand = selected[tab];
            h.view().hoverBand = selected[tab];
        }
        // Assigned on every pass, so the freeze set for tab 0 is lifted again from tab 1 on.
        h.view().frozen = tab == 0;
        // Ticks the editor with the new tab and selection before the snapshot.
        feed (3);
        const auto image = h.editor->createComponentSnapshot (h.editor->getLocalBounds());
        const auto file = folder.getChildFile (juce::String ("display-") + juce::String (tab + 1) + "-" + names[tab] + ".png");
        writePng (image, file);
    }
}
