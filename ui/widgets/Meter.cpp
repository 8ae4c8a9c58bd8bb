/*
 * Paints one horizontal level bar: the linear level becomes decibels, and that figure sets both
 * the fill's length and its end colour.
 */
#include "ui/widgets/Meter.h"

#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"

#include <cmath>

namespace ui
{
void Meter::paint (juce::Graphics& g)
{
    const float x = 0.0f, y = 0.0f, w = (float) getWidth(), h = (float) getHeight();
    const float lw = juce::jmin (w, 26.0f);

    g.setColour (juce::Colour (palette::mutedGrey));
    g.setFont (plainFont (juce::Font::plain, 9.5f));
    g.drawText (label, juce::Rectangle<float> (x, y, lw, h), juce::Justification::centredLeft, true);

    const juce::Rectangle<float> bar (x + lw, y, w - lw, h);
    g.setColour (juce::Colour (palette::editorBackground));
    g.fillRoundedRectangle (bar, 2.0f);

    // The floor of 1.0e-9 keeps log10 away from zero, so silence clamps to -60 dB and draws no
    // fill. A level of 0.5 is about -6 dB and fills 54 / 66 of the bar.
    const float db = juce::jlimit (-60.0f, 6.0f, 20.0f * std::log10 (juce::jmax (level, 1.0e-9f)));
    const auto hot = db > -0.3f ? juce::Colour (0xffd9674e) : juce::Colour (palette::cream);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6fa3a8), bar.getX(), 0.0f, hot, bar.getRight(), 0.0f, false));
    g.fillRoundedRectangle (x + lw, y, juce::jmax ((db + 60.0f) / 66.0f * (w - lw), 0.0f), h, 2.0f);

    g.setColour (juce::Colour (palette::hairline));
    g.drawVerticalLine ((int) (x + lw + (w - lw) * 60.0f / 66.0f), y, y + h);
}
} // namespace ui
