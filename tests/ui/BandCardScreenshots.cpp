// Renders the editor with the band card of each kind open, at 1x and 1.5x, to PNG files in the folder named by
// QUORVANE_SCREENSHOT_DIR (scripts/screenshot.sh sets it). Without that variable the test is skipped:
// it writes files for a person to look at and checks nothing by itself.
#include "support/EditorHarness.h"
#include "support/Screenshots.h"
#include "ui/params/BandCommands.h"

using namespace testing_support;

TEST (BandCardScreenshots, RendersTheCardOfEveryKind)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";

    EditorHarness h;
    auto& view = h.root().view;
    for (int kind = 0; kind < ui::numBandKinds; ++kind)
    {
        h.root().selectTab (kind);
        const int band = ui::addBand (h.processor, { kind, ui::tabOfKind (kind), 150.0f * (float) (kind + 1), 6.0f, 0.4f });
        if (kind == 0)
            h.processor.setParameterPlain (bandParamId (band, "type"), 3.0f); // a cut shows the slope
        view.selectBand (band);

        // Some drum-like audio so that the live readouts show something.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float envelope = std::exp (-(float) ((block * 512 + i) % 6000) / 600.0f);
                buffer.setSample (0, i, 0.5f * envelope * (random.nextFloat() * 2.0f - 1.0f));
                buffer.setSample (1, i, buffer.getSample (0, i));
            }
            h.processor.processBlock (buffer, midi);
        }
        h.root().tick (0.06);
        for (const float scale : { 1.0f, 1.5f })
        {
            h.editor->setSize (juce::roundToInt (1180.0f * scale), juce::roundToInt (720.0f * scale));
            const auto image = h.editor->createComponentSnapshot (h.editor->getLocalBounds());
            const auto file = folder.getChildFile ("card-" + juce::String (kind) + "-" + ui::bandKindName (kind).toLowerCase()
                                                   + (scale > 1.0f ? "-1.5x" : "") + ".png");
            writePng (image, file);
        }
        h.editor->setSize (1180, 720);
    }
}
