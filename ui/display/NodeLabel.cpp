/*
 * Draws the small label box beside a band's node, showing its frequency, note and values next to
 * icons for delete, solo and bypass. nodeLabelBounds derives the box from the node's position, and
 * drawNodeLabel paints from back to front: shadow, body, pointer, icons, text. Everything inside
 * the box is placed at fixed offsets from its left and top edges, so it moves as one piece.
 */
#include "ui/display/SpectrumView.h"

#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/ValueTexts.h"

namespace ui
{
namespace
{
// The offsets in nodeLabelBounds follow from this size and must change with it: 78 is half the
// width, and 94 is the height plus the 20 px gap.
constexpr float boxWidth = 156.0f, boxHeight = 74.0f;
constexpr uint32_t boxBody = 0xff1a202b, bypassRed = 0xffd9674e;
constexpr int labelShadowMargin = 18; // the shadow's reach beyond the box: its radius and offset, and a pixel
} // namespace

// The box sits centred above its node with a 20 px gap, moves below the node when there is no room above,
// and keeps 4 px inside the plot's left and right edges.
juce::Rectangle<float> SpectrumView::nodeLabelBounds (int band) const
{
    const auto node = nodePosition (band);
    float left = node.x - 78.0f;
    // With the plot's right edge at 800, a node at x 780 asks for left 702 and gets 640, so the
    // box ends at 796.
    if (left < plotArea.getX() + 4.0f)
        left = plotArea.getX() + 4.0f;
    else
        left = juce::jmin (left, plotArea.getRight() - (boxWidth + 4.0f));

    float top = node.y - 94.0f;
    // With the plot's top at 0, a node at y 90 would put the box at -4, so it goes to 110 instead.
    if (top < plotArea.getY() + 4.0f)
        top = node.y + 20.0f;

    return { left, top, boxWidth, boxHeight };
}

void SpectrumView::drawNodeLabel (juce::Graphics& g, int band)
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return;

    const auto box = nodeLabelBounds (band);
    const auto node = nodePosition (band);
    const int kind = bandKind (band);
    const auto kc = kindColour (kind);
    const float left = box.getX(), top = box.getY(), y0 = top + 6.0f;
    const auto iconGrey = juce::Colour (palette::mutedGrey).brighter (0.2f);

    // The shadow is the same for every box: drawn once around a box at the picture's margin, then copied.
    const auto shadowed = box.toNearestInt();
    labelShadow.paint (g, shadowed.expanded (labelShadowMargin), 0, [shadowed] (juce::Graphics& picture)
    {
        // Placed by the margin, not by the box's position, so the 192 by 110 picture stays valid
        // while the node moves.
        juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 14, { 0, 3 })
            .drawForRectangle (picture, shadowed.withPosition (labelShadowMargin, labelShadowMargin));
    });
    g.setColour (juce::Colour (boxBody).withAlpha (0.96f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (kc.withAlpha (0.45f));
    // Drawn half a pixel inwards, so the 1 px stroke lies wholly inside the box's edge.
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

    // Pointer toward the node from the edge that faces it.
    const bool above = top < node.y;
    // For a node at y 200 the box spans 106 to 180 and the tip ends at 186, 14 px short of the
    // node.
    const float edge = above ? box.getBottom() : top;
    const float tip = above ? edge + 6.0f : edge - 6.0f;
    juce::Path pointer;
    // Centred on the node rather than the box, so it still points at the node when the box was
    // pushed sideways by a plot edge.
    pointer.addTriangle (node.x - 5.0f, edge, node.x + 5.0f, edge, node.x, tip);
    g.setColour (juce::Colour (boxBody));
    g.fillPath (pointer);

    // Icons: delete, solo (headphone), bypass (power).
    g.setColour (iconGrey);
    g.drawLine (left + 137.0f, y0 + 3.0f, left + 145.0f, y0 + 11.0f, 1.4f);
    g.drawLine (left + 145.0f, y0 + 3.0f, left + 137.0f, y0 + 11.0f, 1.4f);

    g.setColour (processor.soloBand.load() == band ? kc : iconGrey);
    juce::Path headphone;
    // Arc angles run clockwise from the top, so minus to plus a quarter turn gives the upper half
    // circle, the headband; the two small rectangles at its ends are the ear cups.
    headphone.addCentredArc (left + 121.0f, top + 14.0f, 5.5f, 5.5f, 0.0f, -juce::MathConstants<float>::halfPi,
                             juce::MathConstants<float>::halfPi, true);
    g.strokePath (headphone, juce::PathStrokeType (1.4f));
    g.fillRoundedRectangle (left + 115.0f, top + 14.0f, 3.0f, 5.0f, 1.0f);
    g.fillRoundedRectangle (left + 124.0f, top + 14.0f, 3.0f, 5.0f, 1.0f);

    g.setColour (isBandBypassed (band) ? juce::Colour (bypassRed) : iconGrey);
    juce::Path power;
    // The arc runs from 0.5 to 2 pi minus 0.5, leaving a gap at the top for the vertical stroke.
    power.addCentredArc (left + 101.0f, top + 14.0f, 5.0f, 5.0f, 0.0f, 0.5f, 5.7831855f, true);
    g.strokePath (power, juce::PathStrokeType (1.4f));
    g.drawLine (left + 101.0f, top + 7.0f, left + 101.0f, top + 14.0f, 1.4f);

    g.setColour (kc);
    g.fillEllipse (left + 10.0f, top + 10.0f, 6.0f, 6.0f);

    // Text lines.
    NodeTextValues values;
    values.kind = kind;
    values.type = params.bandInt (band, bpType);
    values.dtime = params.bandInt (band, bpDtime);
    // Pairs each text field with its parameter, so a further float value needs one more entry
    // here.
    static constexpr std::pair<float NodeTextValues::*, BandParam> floats[] = {
        { &NodeTextValues::gain, bpGain }, { &NodeTextValues::q, bpQ },         { &NodeTextValues::sus, bpSus },
        { &NodeTextValues::tdec, bpTdec }, { &NodeTextValues::haas, bpHaas },   { &NodeTextValues::dfb, bpDfb },
        { &NodeTextValues::dpp, bpDpp },   { &NodeTextValues::rsize, bpRsize }, { &NodeTextValues::rdamp, bpRdamp },
        { &NodeTextValues::rpre, bpRpre },
    };
    for (const auto& [member, param] : floats)
        values.*member = params.band (band, param);

    // The live frequency, so the frequency and note lines follow a tracked pitch, while the values
    // below come from the set parameters.
    const float f = bandFrequency (band, true);
    const auto line = [&g, left] (const juce::String& text, float y, float height)
    {
        // Text too long for the 125 px is cut with an ellipsis.
        g.drawText (text, juce::Rectangle<float> (left + 21.0f, y, 125.0f, height), juce::Justification::centredLeft, true);
    };

    g.setColour (juce::Colour (palette::cream));
    g.setFont (plainFont (juce::Font::bold, 12.5f));
    line (formatFrequency (f), y0, 15.0f);

    g.setColour (juce::Colour (palette::lightText));
    g.setFont (plainFont (juce::Font::plain, 11.5f));
    line (formatNote (f, true), top + 22.0f, 14.0f);
    line (nodeValueLine (values), top + 36.0f, 14.0f);

    g.setColour (juce::Colour (palette::mutedGrey).brighter (0.15f));
    g.setFont (plainFont (juce::Font::plain, 10.5f));
    line (nodeDetailLine (values), top + 51.0f, 14.0f);
}
} // namespace ui
