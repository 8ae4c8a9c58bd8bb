#include "ui/CachedLayer.h"

#include <cstring>

namespace ui
{
bool CachedLayer::holdsStill (juce::Rectangle<int> bounds, float scale)
{
    // Compared bit for bit, so that keys holding NaN compare as well as any other.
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

// Only called at one pixel per unit (see holdsStill), so the image is the size of the bounds.
void CachedLayer::render (juce::Rectangle<int> bounds)
{
    const int w = bounds.getWidth(), h = bounds.getHeight();
    if (image.isNull() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    else
        image.clear (image.getBounds());
}
} // namespace ui
