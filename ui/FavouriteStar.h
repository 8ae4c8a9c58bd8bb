#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tillmoss
{
// The star beside the preset name: filled while the current preset is a favourite.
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
