/*
 * Gives a juce::Button its component name, a tooltip and the pointing-hand cursor on construction.
 */
#include "ui/FavouriteStar.h"

namespace tillmoss
{
FavouriteStar::FavouriteStar() : juce::Button ("Favourite")
{
    setTooltip ("Add / remove this preset from favourites");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FavouriteStar::paintButton (juce::Graphics&, bool, bool) {}
} // namespace tillmoss
