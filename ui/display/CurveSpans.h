#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace ui
{
// Where a line across the plot is drawn, as the range of y it reaches in each strip of the plot's width. An
// analyser's curve moves a little every frame, and its fill below the line is the same wherever the line was
// and is: only the strips' ranges between where a curve was drawn and where it is drawn now need repainting.
class CurveSpans
{
public:
    // A few wide strips: every rectangle of a repaint region makes each drawing operation of the frame clip
    // against it, which costs more than the pixels a finer division would spare.
    static constexpr int stripCount = 8;

    // No line drawn yet over `plot`.
    void reset (juce::Rectangle<int> plot)
    {
        area = plot;
        stripWidth = juce::jmax (1, (plot.getWidth() + stripCount - 1) / stripCount);
        top.assign (plot.isEmpty() ? 0 : (size_t) stripCount, std::numeric_limits<float>::max());
        bottom.assign (top.size(), std::numeric_limits<float>::lowest());
    }

    // Adds the line through the points (x (i), y (i)), i < n, drawn up to `reach` away from it (its stroke
    // width and smoothing).
    template <typename X, typename Y>
    void addLine (int n, X&& x, Y&& y, float reach)
    {
        if (n == 1)
            addBox (x (0) - reach, x (0) + reach, y (0) - reach, y (0) + reach);
        for (int i = 0; i + 1 < n; ++i)
        {
            const float x0 = x (i), x1 = x (i + 1), y0 = y (i), y1 = y (i + 1);
            addBox (juce::jmin (x0, x1) - reach, juce::jmax (x0, x1) + reach, juce::jmin (y0, y1) - reach, juce::jmax (y0, y1) + reach);
        }
    }

    // Adds what `other` holds, measured over the same plot.
    void add (const CurveSpans& other)
    {
        for (size_t s = 0; s < top.size() && s < other.top.size(); ++s)
        {
            top[s] = juce::jmin (top[s], other.top[s]);
            bottom[s] = juce::jmax (bottom[s], other.bottom[s]);
        }
    }

    // Every strip that holds something reaches down to the plot's bottom.
    void extendToBottom()
    {
        for (size_t s = 0; s < top.size(); ++s)
            if (top[s] <= bottom[s])
                bottom[s] = juce::jmax (bottom[s], (float) area.getBottom());
    }

    bool measures (juce::Rectangle<int> plot) const noexcept { return area == plot && ! top.empty(); }

    // The strips' ranges as whole-pixel rectangles within the plot.
    juce::RectangleList<int> rectangles() const
    {
        juce::RectangleList<int> list;
        for (size_t s = 0; s < top.size(); ++s)
        {
            if (! (top[s] <= bottom[s]))
                continue;
            const int y0 = (int) std::floor (juce::jmax (top[s], (float) area.getY()));
            const int y1 = (int) std::ceil (juce::jmin (bottom[s], (float) area.getBottom()));
            const juce::Rectangle<int> strip (area.getX() + (int) s * stripWidth, y0, stripWidth, y1 - y0);
            list.add (strip.getIntersection (area));
        }
        return list;
    }

private:
    void addBox (float left, float right, float y0, float y1)
    {
        if (top.empty() || ! (left <= right) || ! (y0 <= y1))
            return;
        const auto stripOf = [this] (float x)
        { return (size_t) juce::jlimit (0, (int) top.size() - 1, (int) std::floor ((x - (float) area.getX()) / (float) stripWidth)); };
        for (size_t s = stripOf (left), last = stripOf (right); s <= last; ++s)
        {
            top[s] = juce::jmin (top[s], y0);
            bottom[s] = juce::jmax (bottom[s], y1);
        }
    }

    juce::Rectangle<int> area;
    int stripWidth = 1;
    std::vector<float> top, bottom;
};
} // namespace ui
