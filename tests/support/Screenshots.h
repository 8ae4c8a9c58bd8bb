#pragma once
// What the screenshot tests share: the folder they write to and the PNG writer.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace testing_support
{
// The folder named by QUORVANE_SCREENSHOT_DIR (scripts/screenshot.sh sets it), created when missing; none
// when the variable is unset, and the screenshot tests then skip.
inline juce::File screenshotFolder()
{
    const auto* dir = std::getenv ("QUORVANE_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0)
        return {};
    const juce::File folder (juce::String::fromUTF8 (dir));
    folder.createDirectory();
    return folder;
}

inline void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace testing_support
