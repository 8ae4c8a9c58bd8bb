// Renders the editor of a fresh instance on each of the nine tabs, and of a factory program with many
// bands, to PNG files in the folder named by QUORVANE_SCREENSHOT_DIR (scripts/screenshot.sh sets it).
// Without that variable the test is skipped: it writes files and checks nothing by itself.
#include "support/EditorHarness.h"
#include "support/ManyBandProgram.h"
#include "support/Screenshots.h"

using namespace testing_support;

// Builds a series of scenes, each in its own scope with a fresh harness so that no bands, programs
// or window sizes carry over, and writes snapshots of the whole editor as PNG files. The scenes go
// from the plain tabs to a program with many bands, then band lists fed with audio, and last the
// motion card. Snapshots are painted directly into an image, so state has to be set, and ticked
// where readouts matter, before each one is taken.
TEST (EditorScreenshots, RendersEveryTab)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";
    // Indexed by tab number from 0, while the file names count from 1: tab 0 becomes tab-1-eq.png.
    const char* names[] = { "eq", "harmonics", "transient", "saturation", "width", "delay", "reverb", "resonance", "motion" };

    {
        EditorHarness h;
        for (int tab = 0; tab < 9; ++tab)
        {
            h.root().selectTab (tab);
            writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()),
                      folder.getChildFile (juce::String ("tab-") + juce::String (tab + 1) + "-" + names[tab] + ".png"));
        }
    }
    {
        EditorHarness h;
        h.processor.setCurrentProgram (programWithMostBands());
        h.root().selectTab (0);
        // 0.06 s is enough to trigger the slow refresh, so the picture shows the chosen program
        // rather than the state before it.
        h.root().tick (0.06);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("program-many-bands.png"));
        // 1.5 times the 1180 x 720 design size.
        h.editor->setSize (1770, 1080);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("program-many-bands-1.5x.png"));
    }
    {
        // Band lists: nine Transient bands (eight listed), two of every other kind, played for a moment.
        EditorHarness h;
        const auto set = [&h] (int band, const char* suffix, float value)
        { h.processor.setParameterPlain ("b" + juce::String (band) + suffix, value); };
        // The position in this list is the band number and the value its kind, 19 bands in all.
        // The loop takes its length from the array, so entries can be added freely as long as the
        // bands exist.
        const int kinds[] = { 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 1, 1 };
        for (int band = 0; band < (int) std::size (kinds); ++band)
        {
            set (band, "on", 1.0f);
            set (band, "kind", (float) kinds[band]);
            // Each band sits 1.4 times higher than the one before (60 Hz, 84 Hz, 117.6 Hz) and 3
            // dB louder, from -30 up to 24, so the rows of a list differ.
            set (band, "freq", 60.0f * std::pow (1.4f, (float) band));
            set (band, "gain", -30.0f + 3.0f * (float) band);
        }
        // processBlock works in place, so the buffer needs as many channels as the larger of the
        // input and output counts.
        juce::AudioBuffer<float> buffer (juce::jmax (h.processor.getTotalNumInputChannels(), h.processor.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        // The fixed seed gives the same noise on each run.
        juce::Random random (3);
        for (int block = 0; block < 100; ++block)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, (i % 97 < 3 ? 0.8f : 0.1f) * (random.nextFloat() - 0.5f));
            h.processor.processBlock (buffer, midi);
        }
        for (int tab = 1; tab <= 7; ++tab)
        {
            h.root().selectTab (tab);
            writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()),
                      folder.getChildFile (juce::String ("bands-") + juce::String (tab + 1) + "-" + names[tab] + ".png"));
        }
    }
    {
        // The MOTION tab with moving bands, their lanes and the motion card of one of them.
        EditorHarness h;
        h.processor.setCurrentProgram (programWithMostBands());
        // Turns motion on for bands 0, 3, 6 and so on up to 21.
        for (int band = 0; band < 24; band += 3)
            h.processor.setParameterPlain ("b" + juce::String (band) + "mot", 1.0f);
        auto& root = h.root();
        root.selectTab (8);
        // Read after motion is switched on and the tab selected; indexing the first entry requires
        // at least one lane.
        const int shown = root.motionLanes.laneBands()[0];
        root.view.motionPanel.setBand (shown);
        root.view.motionPanel.applyMotionPattern (2);
        root.view.selectBand (shown);
        if (! root.view.motionPanel.isVisible()) // a display that does not open the card itself
        {
            // Centres an 820 px wide card and puts its top edge 138 px above the bottom of the
            // view.
            root.view.motionPanel.setTopLeftPosition ((root.view.getWidth() - 820) / 2, root.view.getHeight() - 138);
            root.view.motionPanel.setVisible (true);
        }
        root.tick (0.06);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("motion-card.png"));
        h.editor->setSize (1770, 1080);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("motion-card-1.5x.png"));
    }
}

TEST (EditorScreenshots, RendersTheSettingsAndHelpOverlays)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";

    EditorHarness h;
    h.root().selectTab (0);
    // Each pass shows one overlay and hides the other. Help comes last and stays open, so the
    // status picture below shows the message together with it.
    for (auto* overlay : { &h.root().settingsOverlay, &h.root().helpOverlay })
    {
        h.root().settingsOverlay.setVisible (overlay == &h.root().settingsOverlay);
        h.root().helpOverlay.setVisible (overlay == &h.root().helpOverlay);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()),
                  folder.getChildFile (overlay == &h.root().settingsOverlay ? "overlay-settings.png" : "overlay-help.png"));
    }
    // No tick follows, so the message has not begun to count down when the picture is taken.
    h.root().showStatus ("Saved: new QUORVANE instances start with these settings", 2.5);
    writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("overlay-help-status.png"));
}
