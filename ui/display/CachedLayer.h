#pragma once

#include "ui/widgets/FrameKey.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ui
{
// A translucent layer of a component's paint that is drawn once into an image and copied on later frames,
// as long as what it shows stays the same. The caller describes what the layer shows as a list of numbers
// (the key) every frame. A layer whose key changed since the last frame is painted straight into the frame,
// and cached only once it has held still for a frame: a layer that moves every frame costs what painting it
// costs, and a still one costs a copy.
class CachedLayer
{
public:
    // The key of this frame, empty, to be filled before paint().
    std::vector<float>& beginKey() { return key.beginKey(); }

    // Paints the layer over `bounds` (the component's own coordinates) at the physical `scale` of `g`.
    template <typename Draw>
    void paint (juce::Graphics& g, juce::Rectangle<int> bounds, float scale, Draw&& draw)
    {
        if (! holdsStill (bounds, scale))
        {
            draw (g);
            return;
        }

        if (! cached)
        {
            render (bounds);
            {
                juce::Graphics layer (image);
                layer.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()));
                draw (layer);
            }
            findContent (bounds.getPosition());
            cached = true;
        }
        if (content.isEmpty())
            return;

        // An image is drawn at the opacity of the current colour: the layer's own alpha is all it needs. Only
        // the tiles that hold something are copied; a clear pixel would leave the frame as it was anyway.
        juce::Graphics::ScopedSaveState state (g);
        if (! g.reduceClipRegion (content))
            return;
        g.setOpacity (1.0f);
        g.drawImage (image, bounds.toFloat());
    }

    // Whether the image holds the layer, so that the next paint() with the same key copies it.
    bool isCached() const noexcept { return cached; }

    // Drops the image and the key: the next paint() draws straight into the frame.
    void forget()
    {
        key.forget();
        cached = false;
    }

private:
    bool holdsStill (juce::Rectangle<int> bounds, float scale);
    void render (juce::Rectangle<int> bounds);
    void findContent (juce::Point<int> origin);

    FrameKey key;
    juce::Image image;
    juce::RectangleList<int> content; // the tiles of the image that are not clear, in the caller's coordinates
    juce::Rectangle<int> imageBounds;
    float imageScale = 0.0f;
    bool cached = false;
};
} // namespace ui
