/*
 * Draws a row of vertical bars, one per parameter id, and lets the mouse set their heights. The
 * constructor looks up two pointers per id: the raw value, which paint reads, and the parameter,
 * which setFromMouse writes through so that the host hears of the change. A press opens an undo
 * transaction and sets one bar; a drag then sets the bars it passes over. Bar height is the raw
 * value as a fraction of full height while the mouse writes a normalised value, so the two agree
 * for parameters that range from 0 to 1.
 */
#include "ui/Bars.h"

#include "processor/QuorvaneProcessor.h"
#include "ui/Look.h"
#include "ui/Palette.h"

namespace ui
{
Bars::Bars (QuorvaneProcessor& owner, const juce::StringArray& parameterIds, const juce::StringArray& labelTexts)
    : processor (&owner), paramIds (parameterIds), labels (labelTexts)
{
    // Null results are pushed too, so that index i means the same bar in values, parameters,
    // paramIds and labels.
    for (const auto& id : paramIds)
    {
        values.push_back (owner.getValueTreeState().getRawParameterValue (id));
        parameters.push_back (owner.getValueTreeState().getParameter (id));
    }
}

// The bottom 12 pixels are left to the labels when they show; the clamp keeps a very low component
// from getting a negative height.
juce::Rectangle<int> Bars::barArea() const
{
    auto area = getLocalBounds();
    if (showLabels)
        area.setHeight (juce::jmax (0, area.getHeight() - 12));
    return area;
}

void Bars::setFromMouse (const juce::MouseEvent& e)
{
    const int n = paramIds.size();
    if (n < 1)
        return;

    const auto area = barArea();
    const auto bounds = getLocalBounds();
    // The 2 pixel margins match those in paint. With 16 bars in a width of 164 a slot is 10 wide,
    // so x = 57 gives 5.5 and thus bar 5.
    const float slot = (float) (bounds.getWidth() - 4) / (float) n;
    const int i = juce::jlimit (0, n - 1, (int) ((e.position.x - (float) bounds.getX() - 2.0f) / slot));
    const float v = juce::jlimit (0.0f, 1.0f,
                                  1.0f - (e.position.y - (float) bounds.getY() - 3.0f) / (float) (area.getHeight() - 6));

    // lastIndex outlives a stroke, so the drag test is what keeps a new press from filling bars
    // back to the previous stroke's end.
    const bool sweep = lastIndex >= 0 && e.mouseWasDraggedSinceMouseDown();
    const int from = sweep ? juce::jmin (i, lastIndex) : i;
    const int to = sweep ? juce::jmax (i, lastIndex) : i;
    for (int b = from; b <= to; ++b)
    {
        if (auto* parameter = b < (int) parameters.size() ? parameters[(size_t) b] : nullptr)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (v);
            parameter->endChangeGesture();
        }
    }
    lastIndex = i;
    repaint();
}

void Bars::mouseDown (const juce::MouseEvent& e)
{
    processor->beginUndoTransaction();
    setFromMouse (e);
}

void Bars::mouseDrag (const juce::MouseEvent& e)
{
    setFromMouse (e);
}

void Bars::paint (juce::Graphics& g)
{
    using namespace palette;
    const auto bounds = getLocalBounds().toFloat();
    const auto area = barArea().toFloat();
    g.setColour (juce::Colour (field));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colour (hairline));
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

    const int n = paramIds.size();
    if (n < 1)
        return;

    const float w = (area.getWidth() - 4.0f) / (float) n;
    const float bottom = area.getBottom() - 3.0f;
    const float maxHeight = area.getHeight() - 6.0f;
    for (int i = 0; i < n; ++i)
    {
        const float x = area.getX() + 2.0f + (float) i * w + 1.0f;
        const float value = i < (int) values.size() && values[(size_t) i] != nullptr ? values[(size_t) i]->load() : 0.0f;
        // At least 1.5 pixels are drawn, so a bar at zero stays visible.
        const float top = bottom - juce::jmax (value * maxHeight, 1.5f);
        g.setGradientFill (juce::ColourGradient (accentColour.brighter (0.2f), 0.0f, top,
                                                 accentColour.darker (0.4f), 0.0f, bottom, false));
        g.fillRoundedRectangle (x, top, w - 2.0f, bottom - top, 1.5f);

        if (showLabels)
        {
            g.setColour (juce::Colour (mutedGrey));
            g.setFont (plainFont (juce::Font::plain, 9.5f));
            g.drawText (labels[i], juce::Rectangle<float> (x - 2.0f, bounds.getBottom() - 12.0f, w + 2.0f, 12.0f),
                        juce::Justification::centred, true);
        }
    }
}
} // namespace ui
