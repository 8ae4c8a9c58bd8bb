#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tillmoss
{
// A closed five-pointed star centred in box: ten vertices, the first straight up, 36 degrees apart
// clockwise, alternating between half the box's smaller side and 0.45 of that.
juce::Path makeStarPath (juce::Rectangle<float> box);

// A 16 x 16 star for menu items: outlined 1.2 px in colour, filled with it when filled.
std::unique_ptr<juce::Drawable> makeStarIcon (juce::Colour colour, bool filled);

// The star beside the preset name: filled while the current preset is a favourite. Clicking it runs the
// root's favourite command; the root sets filled and the colours in its refresh.
class FavouriteStar : public juce::Button
{
public:
    FavouriteStar();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    bool filled = false;
    juce::Colour onColour { 0xffffa500 };
    juce::Colour offColour { 0xff808080 };
};
} // namespace tillmoss
