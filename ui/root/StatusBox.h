#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The status message box over the top of the display: as wide as its text plus 16 px on each side, but
// never wider than the editor leaves room for, so that a long text cannot push it past both edges.
constexpr float statusBoxMaxWidth = 1132.0f; // the 1180 px design width less 24 px on each side
constexpr float statusBoxPadding = 32.0f;   // 16 px each side of the text

juce::Font statusFont();

// Width of one line of text in a font: the bounding box of its glyphs.
float textWidth (const juce::Font&, const juce::String& text);

// The box for a text, centred in the design width.
juce::Rectangle<float> statusBoxBounds (const juce::String& text);

// The text shortened in its middle ("start...end") until it is at most maxWidth wide in the font, so that
// both the beginning and the end (a file's extension) stay readable. A text that fits is returned as it is.
juce::String elidedInMiddle (const juce::String& text, const juce::Font&, float maxWidth);

// A status message that names something of unbounded length (a file): the name is shortened in its middle
// so that the whole message fits the box.
juce::String statusNaming (const juce::String& before, const juce::String& name, const juce::String& after);
} // namespace ui
