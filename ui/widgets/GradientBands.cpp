/*
 * Turns a gradient into runs of equal rows once, in the constructor, so that each fill only loops
 * over rectangles.
 */
#include "ui/widgets/GradientBands.h"

namespace ui
{
GradientBands::GradientBands (juce::Colour top, juce::Colour bottom, int height)
{
    for (int row = 0; row < height; ++row)
    {
        // The colour at the row's centre, as the renderer samples it.
        const auto colour = top.interpolatedWith (bottom, ((float) row + 0.5f) / (float) juce::jmax (1, height));
        // Only neighbouring rows merge, which keeps the runs in order from the top without gaps; a
        // height of 0 leaves none.
        if (! runs.empty() && runs.back().colour == colour)
            ++runs.back().height;
        else
            runs.push_back ({ row, 1, colour });
    }
}

void GradientBands::fill (juce::Graphics& g, int x, int y, int width) const
{
    for (const auto& run : runs)
    {
        g.setColour (run.colour);
        g.fillRect (x, y + run.top, width, run.height);
    }
}
} // namespace ui
