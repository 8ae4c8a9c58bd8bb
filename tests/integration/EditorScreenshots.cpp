// Renders the editor of a fresh instance on each of the nine tabs, and of a factory program with many
// bands, to PNG files in the folder named by QUORVANE_SCREENSHOT_DIR (scripts/screenshot.sh sets it).
// Without that variable the test is skipped: it writes files and checks nothing by itself.
#include "support/EditorHarness.h"
#include "support/ManyBandProgram.h"

using namespace testing_support;

namespace
{
void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

TEST (EditorScreenshots, RendersEveryTab)
{
    const auto* dir = std::getenv ("QUORVANE_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0)
        GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";

    const juce::File folder (juce::String::fromUTF8 (dir));
    folder.createDirectory();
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
        h.root().tick (0.06);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("program-many-bands.png"));
        h.editor->setSize (1770, 1080);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("program-many-bands-1.5x.png"));
    }
}
