#include "ui/display/CachedLayer.h"

namespace ui
{
bool CachedLayer::holdsStill (juce::Rectangle<int> bounds, float scale)
{
    const bool same = ! key.changed() && bounds == imageBounds && scale == imageScale && ! bounds.isEmpty();
    if (! same)
    {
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

// The layer is mostly clear (curves across an empty plot): copying only the tiles with a visible pixel spares
// blending the rest of the image over the frame.
void CachedLayer::findContent (juce::Point<int> origin)
{
    constexpr int tileWidth = 32, tileHeight = 8;
    content.clear();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int top = 0; top < pixels.height; top += tileHeight)
    {
        const int rows = juce::jmin (tileHeight, pixels.height - top);
        int runStart = -1;
        for (int left = 0;; left += tileWidth)
        {
            const bool end = left >= pixels.width;
            bool used = false;
            const int columns = juce::jmin (tileWidth, pixels.width - left);
            for (int y = top; y < top + rows && ! end && ! used; ++y)
            {
                // A premultiplied pixel adds its colour to the frame unless all four bytes are zero.
                const auto* line = reinterpret_cast<const uint32_t*> (pixels.getPixelPointer (left, y));
                for (int x = 0; x < columns && ! used; ++x)
                    used = line[x] != 0;
            }

            if (used && runStart < 0)
                runStart = left;
            if (! used && runStart >= 0)
            {
                content.addWithoutMerging ({ origin.x + runStart, origin.y + top, juce::jmin (left, pixels.width) - runStart, rows });
                runStart = -1;
            }
            if (end)
                break;
        }
    }
}
} // namespace ui
