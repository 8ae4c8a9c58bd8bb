/*
 * Draws a row of equal segments and turns a press into a segment index. The highlighted index
 * comes from getIndex if set, otherwise from the bound parameter, otherwise it is 0. A press goes
 * to onPick if set, otherwise to the parameter. The choice itself is not stored here, so a change
 * made elsewhere shows at the next repaint.
 */
#include "ui/Segmented.h"

#include "processor/QuorvaneProcessor.h"
#include "ui/Look.h"
#include "ui/Palette.h"
#include "ui/ParameterWrite.h"

namespace ui
{
Segmented::Segmented (const juce::StringArray& labelTexts) : labels (labelTexts) {}

const std::atomic<float>* Segmented::boundValue() const
{
    if (processor == nullptr)
        return nullptr;
    // The raw-value pointer is looked up once per binding, not on every paint.
    if (cachedProcessor != processor || cachedId != paramId)
    {
        // Both keys are stored with the pointer, so a new processor or paramId renews it at the
        // next read.
        cachedProcessor = processor;
        cachedId = paramId;
        // JUCE returns null for an unknown ID, which is why currentIndex() tests the pointer
        // before loading.
        cachedValue = processor->getValueTreeState().getRawParameterValue (paramId);
    }
    return cachedValue;
}

int Segmented::currentIndex() const
{
    if (getIndex)
        return getIndex();
    if (const auto* value = boundValue())
        return (int) value->load();
    return 0;
}

void Segmented::mouseDown (const juce::MouseEvent& e)
{
    const int n = juce::jmax (1, labels.size());
    // With 3 segments over 90 px, x = 50 gives 1.67, so index 1. The clamp covers x = 90, which
    // would give 3, and drags outside the bounds; the inner jmax avoids dividing by a zero width.
    const int index = juce::jlimit (0, n - 1, (int) ((float) n * e.position.x / (float) juce::jmax (1, getWidth())));

    if (onPick)
    {
        onPick (index);
    }
    else if (processor != nullptr)
    {
        // The transaction must open before the write, so that the change belongs to it.
        processor->beginUndoTransaction();
        setParameterValue (*processor, paramId, (float) index);
    }
    repaint();
}

void Segmented::paint (juce::Graphics& g)
{
    using namespace palette;
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (field));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (juce::Colour (hairline));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const int n = labels.size();
    if (n < 1)
        return;

    const float w = r.getWidth() / (float) n;
    if (auto* look = dynamic_cast<Look*> (&getLookAndFeel()))
        g.setFont (lookFont (*look, juce::jmin (0.36f * r.getHeight(), 8.0f)));
    else
        g.setFont (plainFont (juce::Font::plain, 10.0f));

    const int current = currentIndex();
    for (int i = 0; i < n; ++i)
    {
        const float x = r.getX() + (float) i * w;
        if (i == current)
        {
            const juce::Rectangle<float> seg (x + 1.5f, r.getY() + 1.5f, juce::jmax (0.0f, w - 3.0f),
                                              juce::jmax (0.0f, r.getHeight() - 3.0f));
            g.setColour (accentColour.withAlpha (0.24f));
            g.fillRoundedRectangle (seg, 4.0f);
            g.setColour (accentColour.withAlpha (0.9f));
            g.drawRoundedRectangle (seg, 4.0f, 1.0f);
            g.setColour (juce::Colour (cream));
        }
        else
        {
            // No divider is drawn before the first segment or on either side of the highlighted
            // one. With 4 segments and index 1 current, only the line before segment 3 remains.
            if (i >= 1 && i != current + 1)
            {
                g.setColour (juce::Colour (hairline));
                g.drawVerticalLine ((int) x, r.getY() + 5.0f, r.getBottom() - 5.0f);
            }
            g.setColour (juce::Colour (mutedGrey));
        }
        drawTrackedText (g, labels[i], juce::Justification::centred, { x, r.getY(), w, r.getHeight() }, 0.2f);
    }
}
} // namespace ui
