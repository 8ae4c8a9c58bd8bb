/*
 * Checks the star's outline and its colours without opening a window. The geometry test takes the
 * corners out of the path and compares them with points computed from two radii. The colour test
 * paints the button into an image and reads its centre pixel, then inspects the fill and stroke of
 * the menu icon's drawable directly.
 */
#include "ui/widgets/FavouriteStar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<juce::Point<float>> vertices (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // Only elements that bring a corner are collected; the one that closes a sub-path has no point
    // of its own.
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

juce::Colour pixelAt (tillmoss::FavouriteStar& star, int x, int y)
{
    // The image starts out cleared to transparent, so an alpha of 0 read back means that nothing
    // was painted there.
    juce::Image image (juce::Image::ARGB, star.getWidth(), star.getHeight(), true);
    juce::Graphics g (image);
    star.paintButton (g, false, false);
    return image.getPixelAt (x, y);
}
} // namespace

TEST (FavouriteStar, TenVerticesClockwiseFromTheTopAlternatingRadii)
{
    const juce::Rectangle<float> box (10.0f, 20.0f, 40.0f, 20.0f); // R = 10 around (30, 30)
    const auto points = vertices (tillmoss::makeStarPath (box));
    ASSERT_EQ (points.size(), 10u);
    for (int k = 0; k < 10; ++k)
    {
        const float radius = (k % 2 == 0) ? 10.0f : 4.5f;
        const float angle = juce::degreesToRadians (36.0f * (float) k);
        // Angles run clockwise from the top and y grows downwards, hence sine for x and minus
        // cosine for y: k = 0 gives (30, 20), k = 1 about (32.65, 26.36).
        EXPECT_NEAR (points[(size_t) k].x, 30.0f + radius * std::sin (angle), 1.0e-4f) << k;
        EXPECT_NEAR (points[(size_t) k].y, 30.0f - radius * std::cos (angle), 1.0e-4f) << k;
    }
}

TEST (FavouriteStar, FilledStarUsesTheOnColourAndAnEmptyOneOnlyItsOutline)
{
    tillmoss::FavouriteStar star;
    star.setBounds (0, 0, 26, 28);
    star.onColour = juce::Colour (0xffe1b062);
    star.offColour = juce::Colour (0xff7c8798);

    star.filled = true;
    EXPECT_EQ (pixelAt (star, 13, 14), star.onColour) << "the centre is filled";

    star.filled = false;
    EXPECT_EQ (pixelAt (star, 13, 14).getAlpha(), 0) << "an empty star leaves its centre clear";

    // The menu icon: the same star over 16 x 16, outlined 1.2 px, filled only when asked.
    for (const bool filled : { true, false })
    {
        const auto icon = tillmoss::makeStarIcon (star.onColour, filled);
        const auto* path = dynamic_cast<const juce::DrawablePath*> (icon.get());
        ASSERT_NE (path, nullptr);
        EXPECT_EQ (path->getPath().getBounds(), tillmoss::makeStarPath ({ 0.0f, 0.0f, 16.0f, 16.0f }).getBounds());
        EXPECT_EQ (path->getFill().colour, filled ? star.onColour : juce::Colours::transparentBlack);
        EXPECT_EQ (path->getStrokeFill().colour, star.onColour);
        EXPECT_FLOAT_EQ (path->getStrokeType().getStrokeThickness(), 1.2f);
    }
}
