#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstring>
#include <vector>

namespace ui
{
// Outlines of strokes drawn again and again with the same geometry (the arcs of a knob that is not being
// turned). An outline is built exactly as juce::Graphics::strokePath builds it, at the context's physical
// scale, so filling it paints the same pixels; only the building is spared. A table of `capacity` outlines,
// replaced in turn.
class StrokeOutlines
{
public:
    explicit StrokeOutlines (size_t capacity) : entries (capacity) {}

    using Key = std::array<float, 8>; // what the source path and the stroke depend on

    // The outline for `key`; `makePath` builds the source path when the outline is not held.
    template <typename MakePath>
    const juce::Path& get (const juce::Graphics& g, const Key& key, const juce::PathStrokeType& stroke, MakePath&& makePath)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        for (auto& entry : entries)
            if (entry.used && entry.scale == scale && std::memcmp (entry.key.data(), key.data(), sizeof (Key)) == 0)
                return entry.outline;

        auto& entry = entries[next];
        next = (next + 1) % entries.size();
        juce::Path source;
        makePath (source);
        entry.outline.clear();
        stroke.createStrokedPath (entry.outline, source, {}, scale);
        entry.key = key;
        entry.scale = scale;
        entry.used = true;
        return entry.outline;
    }

private:
    struct Entry
    {
        Key key {};
        float scale = 0.0f;
        juce::Path outline;
        bool used = false;
    };
    std::vector<Entry> entries;
    size_t next = 0;
};
} // namespace ui
