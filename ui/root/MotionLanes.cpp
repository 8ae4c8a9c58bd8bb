/*
 * Draws bands that are on as small 16-step pattern strips and lets a click select one. laneBands
 * decides which band a lane holds and laneBounds where it lies; paint and mouseDown both ask them
 * afresh, so a click meets the layout that is drawn. The one state changed here is highlightBand,
 * set by a click and read by the next paint.
 */
#include "ui/root/MotionLanes.h"

#include "processor/params/ParameterLayout.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "ui/params/ParameterCache.h"
#include "ui/widgets/ValueTexts.h"

namespace ui
{
// Moving bands come first, then still ones, each group in index order: with bands 0, 2 and 5 on
// and only 5 moving, the lanes hold 5, 0, 2. The cut at maxLanes therefore drops still bands
// before moving ones.
juce::Array<int> MotionLanes::laneBands() const
{
    juce::Array<int> moving, still;
    if (processor == nullptr || params == nullptr)
        return moving;

    for (int band = 0; band < numBands; ++band)
    {
        if (params->band (band, bpOn) <= 0.5f)
            continue;
        (params->band (band, bpMot) > 0.001f ? moving : still).add (band);
    }

    moving.addArray (still);
    // removeRange limits itself to the array, so a list of maxLanes bands or fewer stays whole.
    moving.removeRange (maxLanes, moving.size());
    return moving;
}

juce::Rectangle<float> MotionLanes::laneBounds (int lane, float x, float y, float w)
{
    // Four columns of four rows, filled downwards. The 6 taken off each lane pays for three gaps
    // of 8: w = 400 gives lanes 94 wide, 102 apart, the last ending at 400. Lane 5 is column 1,
    // row 1, at x + 102, y + 25.
    const float laneWidth = juce::jmax (w, 0.0f) / 4.0f - 6.0f;
    return { x + (float) (lane / 4) * (laneWidth + 8.0f), y + 2.0f + (float) (lane % 4) * 23.0f, laneWidth, 19.0f };
}

void MotionLanes::mouseDown (const juce::MouseEvent& e)
{
    const auto bands = laneBands();
    const auto area = getLocalBounds().toFloat();

    // A click in a gap or past the last lane matches nothing and leaves the highlight as it is.
    for (int i = 0; i < bands.size(); ++i)
    {
        // Left and top edges inside, right and bottom edges outside.
        if (laneBounds (i, area.getX(), area.getY(), area.getWidth()).contains (e.position))
        {
            highlightBand = bands[i];
            if (onSelect)
                onSelect (highlightBand);
            repaint();
            return;
        }
    }
}

void MotionLanes::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const auto bands = laneBands();

    if (bands.isEmpty())
    {
        g.setColour (juce::Colour (palette::mutedGrey));
        g.setFont (plainFont (juce::Font::plain, 12.0f));
        g.drawFittedText ("Click the display to add a moving band (like EQ), or click any node to give it a pattern. "
                          "Every band runs its own 16 steps with the song.",
                          getLocalBounds().withTrimmedTop (2).withHeight (juce::jmax (getHeight() - 4, 0)),
                          juce::Justification::centredLeft, 3);
        return;
    }

    // laneBands returns nothing without a processor or params, so both are non-null from here on.
    // The step is read once so that all lanes mark the same one.
    const int playhead = processor->getEngine().meters.currentMotionStep.load();
    const auto numberFont = plainFont (juce::Font::bold, 10.5f);

    for (int i = 0; i < bands.size(); ++i)
    {
        const int band = bands[i];
        const auto colour = kindColour (params->bandInt (band, bpKind));
        // The same threshold as in laneBands, so bright lanes stand before dim ones.
        const bool moving = params->band (band, bpMot) > 0.001f;
        const auto lane = laneBounds (i, area.getX(), area.getY(), area.getWidth());

        // Compared by band, not by lane, so the highlight follows its band when the order changes.
        if (band == highlightBand)
        {
            g.setColour (colour.withAlpha (0.16f));
            g.fillRoundedRectangle (lane, 4.0f);
            g.setColour (colour.withAlpha (0.7f));
            g.drawRoundedRectangle (lane, 4.0f, 1.0f);
        }
        else
        {
            g.setColour (juce::Colour (palette::field));
            g.fillRoundedRectangle (lane, 4.0f);
        }

        g.setColour (colour);
        g.fillEllipse (lane.getX() + 6.0f, lane.getY() + 6.0f, 7.0f, 7.0f);

        g.setColour (juce::Colour (moving ? palette::cream : palette::mutedGrey));
        g.setFont (numberFont);
        g.drawText (bandNumberText (band), juce::Rectangle<float> (lane.getX() + 16.0f, lane.getY(), 18.0f, 19.0f),
                    juce::Justification::centredLeft, true);

        // The steps start 38 in, after the dot and number, and stop 2 short of the right edge: a
        // lane 94 wide leaves 54, or 3.375 a step.
        const float pitch = juce::jmax (juce::jmax (lane.getWidth() - 36.0f, 0.0f) - 4.0f, 0.0f) / 16.0f;
        const auto barColour = colour.withAlpha (moving ? 0.9f : 0.3f);
        for (int step = 0; step < 16; ++step)
        {
            const juce::Rectangle<float> cell (lane.getX() + 38.0f + (float) step * pitch + 0.5f, lane.getY() + 4.0f,
                                               pitch - 1.0f, 11.0f);
            // Still bands show no playhead, and a step outside 0..15 marks no cell.
            g.setColour (moving && step == playhead ? juce::Colour (palette::cream).withAlpha (0.18f)
                                                     : juce::Colour (0xff151a23));
            g.fillRect (cell);

            // Bars grow up from the cell's bottom: a step of 0.5 is 5.5 high, and the limit keeps
            // larger values inside the cell.
            const float height = 11.0f * juce::jlimit (0.0f, 1.0f, processor->motionStep (band, step));
            g.setColour (barColour);
            g.fillRect (cell.withTop (cell.getBottom() - height));
        }
    }
}
} // namespace ui
