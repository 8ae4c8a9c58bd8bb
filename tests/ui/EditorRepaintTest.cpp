// The editor repaints only what its refresh marked dirty. Whatever the user does and the engine shows, the
// window painted that way, frame after frame, must show what one painting of the whole editor from scratch
// shows: every path that changes a pixel must mark it.
#include "support/EditorHarness.h"
#include "support/RepaintWindow.h"
#include "ui/params/BandCommands.h"

using namespace testing_support;

namespace
{
struct EditorRepaint : ::testing::Test
{
    EditorHarness h;
    ui::QuorvaneUI& root = h.root();
    ui::SpectrumView& view = root.view;
    ui::NodePanel& card = view.nodePanel;
    EngineMeters& meters = const_cast<EngineMeters&> (h.processor.getEngine().meters);
    juce::Random random { 5 };
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    double phase = 0.0;

    void set (int band, const char* suffix, float value) { h.processor.setParameterPlain (bandParamId (band, suffix), value); }
    void setState (const char* property, const juce::var& value)
    {
        h.processor.getValueTreeState().state.setProperty (property, value, nullptr);
    }

    // Three blocks of audio: noise at `noise` plus a 440 Hz tone at `tone`. Without noise, most of the spectrum
    // falls to the plot's floor.
    void feed (float noise, float tone)
    {
        for (int block = 0; block < 3; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;
                const float v = noise * (random.nextFloat() - 0.5f) + tone * (float) std::sin (phase);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            h.processor.processBlock (buffer, midi);
        }
    }
};
} // namespace

TEST_F (EditorRepaint, PartialFramesShowWhatAWholePaintShows)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";

    RepaintWindow window (*h.editor);
    root.toastSecondsLeft = 0.0;
    std::function<void()> feedEachTick;

    float scale = 1.0f;
    // Equal within 2 levels of 255, but for a few pixels: the renderer's antialiasing of a curved edge depends a
    // little on where the area being repainted starts (its float arithmetic runs in the area's own coordinates).
    // The same component painted through areas that start one row apart differs by up to 3 levels on the edges
    // of a rounded outline, and single pixels of a stroked ring or of the info box's outline by up to 25; at most
    // 10 such pixels show after any step here. What a missing repaint leaves is a stale shape: tens to
    // thousands of pixels.
    constexpr int renderingNoise = 16;

    // Runs `ticks` refreshes of `dt` seconds, each followed by a frame, then compares the window with the editor
    // painted whole. The last refresh is a slow one (readouts, meters, panels) with nothing new fed before it,
    // so that the window had its chance to show everything that changed.
    const auto settle = [&] (const juce::String& what, int ticks = 4, double dt = 1.0 / 60.0)
    {
        for (int i = 0; i <= ticks; ++i)
        {
            if (feedEachTick && i < ticks)
                feedEachTick();
            if (i == ticks)
                root.slowAccumulator = 1.0;
            root.tick (dt);
            window.frame();
        }
        const auto whole = window.paintedWhole();
        const auto d = window.compare (whole, 2);
        EXPECT_LE (d.pixels, renderingNoise) << what << " at " << scale << "x: " << d.pixels << " pixels in " << d.area.toString()
                                << " differ, by up to " << d.worst << " at " << d.worstAt.toString();
    };
    const auto at = [&] (juce::Component& c, juce::Point<float> local) { return window.editor.getLocalPoint (&c, local); };
    const auto click = [&] (juce::Point<float> p)
    {
        window.mouse (p, false);
        window.mouse (p, true);
        window.mouse (p, false);
    };
    const auto clickOn = [&] (juce::Component& c) { click (window.centreOf (c)); };
    const auto drag = [&] (juce::Point<float> from, juce::Point<float> to)
    {
        window.mouse (from, false);
        window.mouse (from, true);
        window.mouse ((from + to) / 2.0f, true);
        window.mouse (to, true);
        window.mouse (to, false);
    };
    const auto restingPoint = [&] { return at (root, { 380.0f, 47.0f }); }; // over the header, away from every control

    // An EQ band with dynamics, so that its live gain moves its ring.
    const int band = ui::addBand (h.processor, { 0, ui::EditorTab::eq, 1000.0f, 4.0f, 0.5f });
    ASSERT_GE (band, 0);
    set (band, "dyn", 8.0f);
    settle ("the first frame");

    const auto nodeInWindow = [&] { return at (view, view.nodePosition (band)); };

    const auto sequence = [&]
    {
        feedEachTick = [&] { feed (0.5f, 0.1f); };
        settle ("analysers fed");
        feedEachTick = [&] { feed (0.0f, 0.3f); };
        setState ("anaSpeed", 2); // fast fall
        settle ("analysers falling to the floor", 14, 0.1);
        feedEachTick = [&] { feed (0.3f * random.nextFloat(), 0.2f); };
        settle ("analysers above the floor again", 6, 0.05);
        feedEachTick = nullptr;

        // Tabs switched with the mouse; an empty tab shows its hint.
        clickOn (root.tabButtons[5]);
        settle ("DELAY tab, empty");
        clickOn (root.tabButtons[0]);
        settle ("EQ tab");

        // The band's node: the info box under the mouse, then the card on a click.
        window.mouse (nodeInWindow(), false);
        settle ("info box");
        click (nodeInWindow());
        ASSERT_TRUE (card.isVisible());
        window.mouse (restingPoint(), false);
        settle ("card opened");

        // Hovering the card's knobs shows their values; leaving shows the captions again.
        window.mouse (window.centreOf (card.freqKnob.slider), false);
        settle ("card FREQ hovered");
        window.mouse (at (card, { 540.0f, 30.0f }), false);
        settle ("card FREQ left");
        const auto gain = window.centreOf (card.gainKnob.slider);
        drag (gain, gain.translated (0.0f, -12.0f));
        settle ("card GAIN dragged, released on it");
        drag (window.centreOf (card.gainKnob.slider), restingPoint());
        settle ("card GAIN dragged, released off it");
        window.mouse (window.centreOf (card.bypassPill), false);
        settle ("BYPASS hovered");
        window.mouse (window.centreOf (card.deleteButton), false);
        settle ("DELETE hovered");
        window.mouse (restingPoint(), false);
        settle ("card buttons left");

        // The bottom panels' knobs and buttons.
        window.mouse (window.centreOf (root.outputKnob.slider), false);
        settle ("OUTPUT hovered");
        window.mouse (window.centreOf (root.autoGainPill), false);
        settle ("AUTO GAIN hovered");
        drag (window.centreOf (root.mixKnob.slider), restingPoint());
        settle ("MIX dragged, released off it");
        const auto mix = window.centreOf (root.mixKnob.slider);
        drag (mix, mix.translated (0.0f, 10.0f));
        settle ("MIX dragged, released on it");
        window.mouse (restingPoint(), false);
        settle ("MIX left");

        // The card's readouts change while frames that do not reach them repaint parts of the card: the plot
        // above it repaints for the moving live gain before the slow refresh comes.
        for (const float level : { -29.0f, -30.0f, -23.0f })
        {
            root.slowAccumulator = 0.0;
            meters.detectorDb[band].store (level);
            meters.liveGainDb[band].store (level / 8.0f);
            settle ("level readout " + juce::String (level));
        }

        // A paint passes over the readouts between two slow refreshes and draws a newer level; the level then
        // goes back to what the last refresh saw. The next refresh must draw it again: the window shows what
        // the paint drew, not what the refresh saw.
        root.slowAccumulator = 0.0;
        meters.detectorDb[band].store (-41.0f);
        for (const auto& readout : card.readouts())
            card.repaint (readout.area);
        window.frame();
        meters.detectorDb[band].store (-23.0f);
        settle ("level readout back to what the last refresh saw, after a paint drew another");

        // The analysers off, then frozen: only the band's live gain moves its ring.
        clickOn (root.inButton);
        clickOn (root.outButton);
        setState ("anaSc", false);
        setState ("anaLayer", false);
        settle ("analysers off");
        for (const float live : { 1.0f, 3.5f, -2.0f })
        {
            meters.liveGainDb[band].store (live);
            settle ("live gain " + juce::String (live) + " dB, analysers off");
        }
        clickOn (root.inButton);
        clickOn (root.outButton);
        feedEachTick = [&] { feed (0.4f, 0.1f); };
        settle ("analysers on");
        feedEachTick = nullptr;
        clickOn (root.freezeButton);
        settle ("frozen");
        for (const float live : { 2.0f, -1.5f })
        {
            meters.liveGainDb[band].store (live);
            settle ("live gain " + juce::String (live) + " dB, frozen");
        }
        clickOn (root.freezeButton);
        settle ("unfrozen");

        // The card moves to the top while the node lies where it would cover it, and back.
        set (band, "gain", -10.0f);
        meters.liveGainDb[band].store (-10.0f);
        settle ("card at the top");
        ASSERT_EQ (card.getY(), (int) view.plotArea.getY());
        set (band, "gain", 4.0f);
        meters.liveGainDb[band].store (4.0f);
        settle ("card back at the bottom");
        clickOn (card.closeButton);
        ASSERT_FALSE (card.isVisible());
        window.mouse (restingPoint(), false);
        settle ("card closed");

        // The pictures kept between frames on screen for what follows: the card, the info box, the background.
        click (nodeInWindow());
        window.mouse (nodeInWindow(), false);
        settle ("card and info box for the next size");
    };

    sequence();

    // The window grows to 1.5x and goes back, with the card, its shadow and the info box on screen.
    for (const float next : { 1.5f, 1.0f })
    {
        scale = next;
        window.resize (juce::roundToInt (1180.0f * scale), juce::roundToInt (720.0f * scale));
        settle ("window resized");
        if (next == 1.5f)
        {
            window.mouse (restingPoint(), false);
            clickOn (card.closeButton);
            settle ("card closed at 1.5x");
            sequence();
        }
    }
}
