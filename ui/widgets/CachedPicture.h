#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// A still part of a component's paint that is slow to draw, such as a card's body with its blurred drop
// shadow: drawn once into an image at the physical resolution it is shown at, and copied on every later
// frame until its size, the pixel scale or its key (what the caller says it shows) changes. The blur of a
// drop shadow is far too slow to redo on every frame that the display repaints under a card.
class CachedPicture
{
public:
    // Copies the picture into `area` of `g`, drawing it anew first when needed. `draw` paints it with the
    // area's top left corner at (0, 0).
    template <typename Draw>
    void paint (juce::Graphics& g, juce::Rectangle<int> area, int key, Draw&& draw)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = juce::roundToInt ((float) area.getWidth() * scale), h = juce::roundToInt ((float) area.getHeight() * scale);
        if (w <= 0 || h <= 0)
            return;

        if (! image.isValid() || imageScale != scale || imageKey != key || image.getWidth() != w || image.getHeight() != h)
        {
            image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
            juce::Graphics picture (image);
            picture.addTransform (juce::AffineTransform::scale ((float) w / (float) area.getWidth(), (float) h / (float) area.getHeight()));
            draw (picture);
            imageScale = scale;
            imageKey = key;
            ++renders;
        }

        // The image holds one pixel per physical pixel, so it is copied as it is: at a scale that puts the
        // area half a pixel off the pixel grid, a resampled copy would cost as much as a blur.
        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (image, area.toFloat());
    }

    // How often the picture was drawn anew; lets tests see that frames copy it.
    int renderCount() const noexcept { return renders; }

    // Drops the image: the next paint draws the picture anew.
    void forget() { image = {}; }

private:
    juce::Image image;
    float imageScale = 0.0f;
    int imageKey = 0, renders = 0;
};
} // namespace ui
