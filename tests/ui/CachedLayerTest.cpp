// The cached layer copies only the tiles of its image that hold something: a copied frame must equal the
// layer's image drawn whole over the same background, and content that moves into tiles that were clear
// before must show on the next copy.
#include "ui/display/CachedLayer.h"

#include <gtest/gtest.h>

namespace
{
constexpr int width = 300, height = 120;

// A busy opaque background, so that any pixel the copy skips or adds shows.
void drawBackground (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xff805020), (float) width,
                                             (float) height, false));
    g.fillAll();
}

// A translucent curve and a dot that sits at `dotX`: the dot's tile is clear unless the dot is there.
void drawLayer (juce::Graphics& g, float dotX)
{
    juce::Path curve;
    curve.startNewSubPath (0.0f, 60.0f);
    for (int x = 0; x <= width; x += 10)
        curve.lineTo ((float) x, 60.0f + 20.0f * std::sin ((float) x * 0.05f));
    g.setColour (juce::Colour (0xffeee6d3).withAlpha (0.7f));
    g.strokePath (curve, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colour (0xff4fd6c2).withAlpha (0.5f));
    g.fillEllipse (dotX, 5.0f, 7.0f, 7.0f);
}

// Three frames through the layer (drawn, cached, copied); the last one is returned.
juce::Image copiedFrame (ui::CachedLayer& layer, float dotX)
{
    juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (int i = 0; i < 3; ++i)
    {
        juce::Graphics g (frame);
        drawBackground (g);
        layer.beginKey().push_back (dotX);
        layer.paint (g, { 0, 0, width, height }, 1.0f, [dotX] (juce::Graphics& l) { drawLayer (l, dotX); });
    }
    return frame;
}

// The reference: the layer drawn into a clear image, and that image drawn whole over the background.
juce::Image wholeImageFrame (float dotX)
{
    juce::Image layer (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics l (layer);
        drawLayer (l, dotX);
    }
    juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    drawBackground (g);
    g.drawImage (layer, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));
    return frame;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB();
    return count;
}
} // namespace

TEST (CachedLayer, CopyEqualsTheWholeImageAndFollowsMovedContent)
{
    ui::CachedLayer layer;

    for (const float dotX : { 20.0f, 250.0f, 140.0f })
    {
        const auto copied = copiedFrame (layer, dotX);
        ASSERT_TRUE (layer.isCached()) << dotX;
        EXPECT_EQ (differingPixels (copied, wholeImageFrame (dotX)), 0) << dotX;
    }
}
