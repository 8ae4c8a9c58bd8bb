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

// The folder named by QUORVANE_SCREENSHOT_DIR, created when missing; none when the variable is unset.
juce::File screenshotFolder()
{
    const auto* dir = std::getenv ("QUORVANE_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0)
        return {};
    const juce::File folder (juce::String::fromUTF8 (dir));
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (EditorScreenshots, RendersEveryTab)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";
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

TEST (EditorScreenshots, RendersTheSettingsAndHelpOverlays)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "QUORVANE_SCREENSHOT_DIR not set";

    EditorHarness h;
    h.root().selectTab (0);
    for (auto* overlay : { &h.root().settingsOverlay, &h.root().helpOverlay })
    {
        h.root().settingsOverlay.setVisible (overlay == &h.root().settingsOverlay);
        h.root().helpOverlay.setVisible (overlay == &h.root().helpOverlay);
        writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()),
                  folder.getChildFile (overlay == &h.root().settingsOverlay ? "overlay-settings.png" : "overlay-help.png"));
    }
    h.root().showStatus ("Saved: new QUORVANE instances start with these settings", 2.5);
    writePng (h.editor->createComponentSnapshot (h.editor->getLocalBounds()), folder.getChildFile ("overlay-help-status.png"));
}
