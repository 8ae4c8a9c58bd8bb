/*
 * Builds a star outline from a box and draws it in two places, as a menu icon whose colours are
 * fixed when it is made and as a button that reads its public fields at each paint, so whoever
 * changes those fields must also repaint the button.
 */
#include "ui/widgets/FavouriteStar.h"

#include <cmath>

namespace tillmoss
{
juce::Path makeStarPath (juce::Rectangle<float> box)
{
    const auto centre = box.getCentre();
    const float outer = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;

    juce::Path star;
    for (int k = 0; k < 10; ++k)
    {
        const float radius = (k % 2 == 0) ? outer : 0.45f * outer;
        const float angle = juce::degreesToRadians (36.0f * (float) k);
        // Angle 0 has sine 0 and cosine 1, and y grows downwards, so subtracting the cosine puts
        // the first vertex at the top.
        const juce::Point<float> vertex (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle));
        if (k == 0)
            star.startNewSubPath (vertex);
        else
            star.lineTo (vertex);
    }
    star.closeSubPath();
    return star;
}

std::unique_ptr<juce::Drawable> makeStarIcon (juce::Colour colour, bool filled)
{
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (makeStarPath ({ 0.0f, 0.0f, 16.0f, 16.0f }));
    icon->setFill (filled ? colour : juce::Colours::transparentBlack);
    icon->setStrokeFill (colour);
    icon->setStrokeType (juce::PathStrokeType (1.2f));
    return icon;
}

FavouriteStar::FavouriteStar() : juce::Button ("Favourite")
{
    setTooltip ("Add / remove this preset from favourites");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FavouriteStar::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    auto box = juce::Rectangle<float> (bounds.getX() + (bounds.getWidth() - 16.0f) * 0.5f,
                                       bounds.getY() + (bounds.getHeight() - 16.0f) * 0.5f, 16.0f, 16.0f);
    // Moving the corner by 1 and shrinking the side by 2 keeps the centre, since 1 + 7 = 8, so a
    // pressed star shrinks in place.
    if (down)
        box = { box.getX() + 1.0f, box.getY() + 1.0f, 14.0f, 14.0f };

    const auto star = makeStarPath (box);
    if (filled)
    {
        g.setColour (onColour);
        g.fillPath (star);
    }
    else
    {
        g.setColour (highlighted ? onColour.withAlpha (0.8f) : offColour);
        g.strokePath (star, juce::PathStrokeType (1.4f));
    }
}
} // namespace tillmoss
