/*
 * Sizes the status box and shortens names for it, with statusBoxBounds and statusNaming sharing
 * one font and the same two width constants, so that a change to any of these moves the box and
 * the shortening together.
 */
#include "ui/root/StatusBox.h"

#include "ui/widgets/Look.h"

namespace ui
{
namespace
{
constexpr float designWidth = 1180.0f;
} // namespace

juce::Font statusFont()
{
    return plainFont (juce::Font::plain, 13.0f);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::Rectangle<float> statusBoxBounds (const juce::String& text)
{
    const float w = juce::jmin (textWidth (statusFont(), text) + statusBoxPadding, statusBoxMaxWidth);
    // A text 200 wide gives w = 232 and a left edge of (1180 - 232) / 2 = 474.
    return { (designWidth - w) * 0.5f, 104.0f, w, 28.0f };
}

juce::String elidedInMiddle (const juce::String& text, const juce::Font& font, float maxWidth)
{
    if (textWidth (font, text) <= maxWidth)
        return text;

    // The longest cut that fits: width grows with the characters kept, so halve the range each step.
    const juce::String dots ("...");
    const auto cut = [&text, &dots] (int keep)
    {
        // An odd count gives its extra character to the beginning: 7 kept are 4 and 3.
        const int head = (keep + 1) / 2;
        return text.substring (0, head) + dots + text.substring (text.length() - (keep - head));
    };
    // cut (0), the bare dots, is never measured and is what remains when nothing longer fits.
    int fits = 0, tooLong = text.length();
    while (tooLong - fits > 1)
    {
        const int keep = (fits + tooLong) / 2;
        (textWidth (font, cut (keep)) <= maxWidth ? fits : tooLong) = keep;
    }
    return cut (fits);
}

juce::String statusNaming (const juce::String& before, const juce::String& name, const juce::String& after)
{
    const auto font = statusFont();
    const float room = statusBoxMaxWidth - statusBoxPadding - textWidth (font, before + after);
    return before + elidedInMiddle (name, font, room) + after;
}
} // namespace ui
