/*
 * Paints the root component from back to front: gradient, logo and titles, the two bottom panels,
 * then an accent strip on the left panel. The current tab's colour tints the subtitle and the
 * strip, so both need a repaint after a tab change.
 */
#include "ui/QuorvaneUI.h"

#include "processor/QuorvaneProcessor.h"
#include "ui/GradientBands.h"

namespace ui
{
// Background, logo and title, the two bottom panels (their live content comes with the panels).
void QuorvaneUI::paint (juce::Graphics& g)
{
    // The vertical background gradient from 0xff11161e to 0xff0a0d12, resolved once into bands.
    static const GradientBands background (juce::Colour (0xff11161e), juce::Colour (0xff0a0d12), designHeight);
    // The bands are built for the design height only. That holds because the editor scales this
    // component by a transform and leaves its own size alone.
    background.fill (g, 0, 0, designWidth);

    const auto tabColour = kindColour (currentTab);
    if (logo.isValid())
    {
        // The logo is 24 high and keeps its proportions: a 200 x 100 image becomes 48 wide, so the
        // title starts at x = 78.
        const float w = 24.0f * (float) logo.getWidth() / (float) logo.getHeight();
        g.drawImage (logo, { 16.0f, 14.0f, w, 24.0f }, juce::RectanglePlacement::centred);
        g.setColour (juce::Colour (palette::cream));
        g.setFont (lookFont (look, 19.0f));
        drawTrackedText (g, "QUORVANE", juce::Justification::left, { w + 30.0f, 10.0f, 220.0f, 32.0f }, 2.2f);
        g.setColour (tabColour.withAlpha (0.9f));
        g.setFont (lookFont (look, 7.5f));
        drawTrackedText (g, "ADAPTIVE HARMONIC EQ", juce::Justification::left, { w + 32.0f, 34.0f, 220.0f, 12.0f }, 1.4f);
    }

    for (const auto& panel : { leftPanel, rightPanel })
    {
        const auto r = panel.toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151b25), 0.0f, r.getY(),
                                                 juce::Colour (0xff10141b), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 9.0f);
        g.setColour (juce::Colour (palette::hairline));
        // The half-pixel inset keeps the 1 px outline inside the panel, and jmax prevents a
        // negative size.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                                juce::jmax (0.0f, r.getHeight() - 1.0f), 9.0f, 1.0f);
    }

    g.setColour (tabColour.withAlpha (0.7f));
    g.fillRoundedRectangle ((float) leftPanel.getX() + 14.0f, (float) leftPanel.getY(), 48.0f, 2.0f, 1.0f);
}
} // namespace ui
