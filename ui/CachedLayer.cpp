#include "ui/CachedLayer.h"

#include <cstring>

namespace ui
{
bool CachedLayer::holdsStill (juce::Rectangle<int> bounds, float scale)
{
    // Compared bit for bit: a NaN in the key reads as a change, never as a match.
    const bool same = next.size() == key.size() && std::memcmp (next.data(), key.data(), key.size() * sizeof (float)) == 0
                      && bounds == imageBounds && scale == imageScale && ! bounds.isEmpty();
    if (! same)
    {
        std::swap (key, next);
        imageBounds = bounds;
        imageScale = scale;
        cached = false;
    }

    // Only a layer drawn at one pixel per unit is copied: at any other scale the copy is not a plain blit
    // but a resampling pass over the whole image, dearer than drawing the layer itself.
    return same && scale == 1.0f;
}

void CachedLayer::render (juce::Rectangle<int> bounds, float scale)
{
    const int w = juce::jmax (1, juce::roundToInt ((float) bounds.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) bounds.getHeight() * scale));
    if (image.isNull() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    else
        image.clear (image.getBounds());
}
} // namespace ui
