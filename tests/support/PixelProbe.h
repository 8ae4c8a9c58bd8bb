#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
// Renders `component` (and its children) into an ARGB image of its own size, over `background`.
inline juce::Image render (juce::Component& component, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

// The horizontal extent [first, last] of pixels in row y whose brightness exceeds `threshold`;
// { -1, -1 } when none does.
inline std::pair<int, int> inkExtent (const juce::Image& image, int y, float threshold = 0.25f)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getBrightness() > threshold)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return { first, last };
}

// The horizontal ink extent over all rows.
inline std::pair<int, int> inkExtent (const juce::Image& image, float threshold = 0.25f)
{
    int first = image.getWidth(), last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto [a, b] = inkExtent (image, y, threshold);
        if (a >= 0)
        {
            first = juce::jmin (first, a);
            last = juce::jmax (last, b);
        }
    }
    return { last >= 0 ? first : -1, last };
}

// Distance between two colours (0 equal, 1 = one channel fully apart), alpha ignored.
inline float colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getFloatRed() - b.getFloatRed()), std::abs (a.getFloatGreen() - b.getFloatGreen()),
                       std::abs (a.getFloatBlue() - b.getFloatBlue()));
}
} // namespace testing_support
