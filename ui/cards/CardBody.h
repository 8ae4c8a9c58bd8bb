#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// The band and motion cards share one body: a rounded outline from 16 units below the card's top edge down to
// its bottom, filled opaque, so that the plot behind it need not repaint while only the analysers move.
namespace cardBody
{
// The body's fill, top to bottom.
const juce::Colour fillTop (0xff1c2331), fillBottom (0xff10141b);

// What the body covers whole, in the coordinates `card` is given in: below its rounded top corners and one
// unit in from the other edges, so that a card placed off the physical pixel grid still covers all of it.
inline juce::Rectangle<int> cover (juce::Rectangle<int> card)
{
    return card.withTrimmedTop (27).withTrimmedBottom (1).reduced (1, 0);
}
} // namespace cardBody
} // namespace ui
