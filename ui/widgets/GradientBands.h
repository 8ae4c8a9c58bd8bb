#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ui
{
// A vertical linear gradient over a fixed height, resolved once into runs of rows of one colour. A
// dark gradient over a few hundred rows has only a handful of distinct colours, so filling these runs
// costs a few rectangle fills instead of a per-pixel gradient over the whole area.
class GradientBands
{
public:
    GradientBands (juce::Colour top, juce::Colour bottom, int height);

    void fill (juce::Graphics&, int x, int y, int width) const;

private:
    struct Run
    {
        int top, height;
        juce::Colour colour;
    };
    std::vector<Run> runs;
};
} // namespace ui
