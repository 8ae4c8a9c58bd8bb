/*
 * Shows and edits one band's motion: its knobs, a row of pattern buttons and a grid of steps drawn
 * with the mouse. setBand picks the band and ties the knobs to its parameters, while the rate and
 * smoothing controls are shared and attached once in the constructor. Buttons and mouse strokes
 * both write steps through the processor inside an undo transaction, then raise the depth if it is
 * near zero. paint reads steps, depth and playhead back from the processor, so the panel holds no
 * copy of the pattern. A negative band means that none is selected.
 */
#include "ui/MotionPanel.h"

#include "processor/ParameterLayout.h"
#include "processor/QuorvaneProcessor.h"
#include "ui/Look.h"
#include "ui/Palette.h"
#include "ui/ParameterWrite.h"
#include "ui/ValueTexts.h"

#include <cmath>

namespace ui
{
namespace
{
struct PatternSpec
{
    const char* text;
    const char* tooltip;
};

// The row order is the pattern index passed to applyMotionPattern, so it must agree with the cases
// of patternValue and with randomPattern and sharedPattern.
const PatternSpec patternSpecs[MotionPanel::numPatterns] = {
    { "GATE", "On / off every step" },
    { "OFFBEAT", "Only between the beats" },
    { "RAMP UP", "Opens over the bar" },
    { "RAMP DN", "Closes over the bar" },
    { "PULSE", "Accent on every beat" },
    { "RANDOM", "A new random pattern" },
    { "SHARED", "Follow the shared pattern again (the same for every band)" },
};

constexpr int randomPattern = 5, sharedPattern = 6;
// A column is 2 units narrower than the pitch, which leaves the gap between bars. Sixteen pitches
// take 378 units.
constexpr float stepPitch = 23.625f, stepWidth = 21.625f;

// Returns a reference, so a missing parameter or one that is not a choice yields a static empty
// list instead of a temporary.
const juce::StringArray& choicesOf (QuorvaneProcessor& processor, const juce::String& parameterId)
{
    static const juce::StringArray none;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getValueTreeState().getParameter (parameterId));
    return choice != nullptr ? choice->choices : none;
}
} // namespace

MotionPanel::MotionPanel (QuorvaneProcessor& owner, Look& lookToUse)
    : processor (owner),
      look (lookToUse),
      freqKnob ("FREQ", false, juce::Colour (palette::gold)),
      gainKnob ("GAIN", true, juce::Colour (palette::gold)),
      qKnob ("Q", false, juce::Colour (palette::gold)),
      depthKnob ("DEPTH", false, juce::Colour (motionGreen)),
      smoothKnob ("SMOOTH", false, juce::Colour (motionGreen)),
      closeButton (juce::String::fromUTF8 ("\xc3\x97"))
{
    auto& tree = processor.getValueTreeState();

    smoothKnob.attach (tree, "motSmooth");
    smoothKnob.slider.setTooltip ("Glide between steps (shared): 0 = hard steps, up = smooth");
    depthKnob.slider.setTooltip ("How much this band follows its pattern (0 = static)");

    // The list is filled before the attachment is made below, because the attachment selects the
    // current item as it is constructed. Ids start at 1 since a juce::ComboBox keeps 0 for
    // "nothing selected".
    rateBox.addItemList (choicesOf (processor, "motRate"), 1);
    rateBox.getProperties().set (props::accent, (int) motionGreen);
    rateBox.setTooltip ("Length of the 16 steps (shared by every band)");

    closeButton.setTooltip ("Close the panel (or click an empty spot on the display)");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    for (auto* c : { (juce::Component*) &freqKnob, (juce::Component*) &gainKnob, (juce::Component*) &qKnob,
                     (juce::Component*) &depthKnob, (juce::Component*) &smoothKnob, (juce::Component*) &rateBox,
                     (juce::Component*) &closeButton })
        addAndMakeVisible (c);

    for (int i = 0; i < numPatterns; ++i)
    {
        auto& button = patternButtons[i];
        button.setButtonText (patternSpecs[i].text);
        button.setTooltip (patternSpecs[i].tooltip);
        button.getProperties().set (props::flat, true);
        // i is captured by value, as the loop variable is gone by the time of a click.
        button.onClick = [this, i] { applyMotionPattern (i); };
        addAndMakeVisible (button);
    }

    rateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, "motRate", rateBox);
    setSize (820, 138);
}

MotionPanel::~MotionPanel()
{
    // The attachment refers to rateBox and must go while the box still exists.
    rateAttachment.reset();
}

// Levels of the fixed patterns from 0 to 1. Offbeat opens steps 2, 6, 10 and 14; the ramps divide
// by 15 so that step 0 and step 15 land exactly on the two ends. The random and shared patterns
// are handled in applyMotionPattern.
float MotionPanel::patternValue (int pattern, int step)
{
    switch (pattern)
    {
        case 0: return step % 2 == 0 ? 1.0f : 0.0f;
        case 1: return step % 4 == 2 ? 1.0f : 0.0f;
        case 2: return (float) step / 15.0f;
        case 3: return 1.0f - (float) step / 15.0f;
        case 4: return step % 4 == 0 ? 1.0f : 0.2f;
        default: return 0.0f;
    }
}

// Hides the panel for a negative band but does not show it again for a valid one; that is left to
// the caller. The kind is read here for captions, value text and accent, so these follow a change
// of kind through another call.
void MotionPanel::setBand (int newBand)
{
    band = newBand;
    if (band < 0)
    {
        setVisible (false);
        return;
    }

    const int kind = (int) processor.rawParameterValue (bandParamId (band, "kind"));
    const auto colour = kindColour (kind);
    auto& tree = processor.getValueTreeState();

    freqKnob.attach (tree, bandParamId (band, "freq"));
    gainKnob.attach (tree, bandParamId (band, "gain"));
    qKnob.attach (tree, bandParamId (band, "q"));
    depthKnob.attach (tree, bandParamId (band, "mot"));

    gainKnob.label = kindValueCaption (kind);
    qKnob.label = kind == 0 ? "Q" : "WIDTH";
    // Set after attach, since JUCE's slider attachments install a text function of their own. The
    // kind is captured by value because the slider keeps the function beyond this call.
    if (kind == 1 || kind == 3)
        gainKnob.slider.textFromValueFunction = [kind] (double value) { return formatKindValue (kind, (float) value); };
    else
        gainKnob.slider.textFromValueFunction = [] (double value) { return formatDb ((float) value); };

    for (auto* knob : { &freqKnob, &gainKnob, &qKnob })
        knob->setAccent (colour);

    resized();
    repaint();
}

// Needs a valid band. Without this step a pattern drawn on a static band would have no effect; a
// depth the user has already set, such as 0.3, is left alone. The limit is the one paint uses to
// tell a moving band.
void MotionPanel::raiseDepthIfStatic()
{
    const auto depthId = bandParamId (band, "mot");
    if (processor.rawParameterValue (depthId) <= 0.001f)
        setParameterValue (processor, depthId, 1.0f);
}

void MotionPanel::applyMotionPattern (int index)
{
    if (band < 0 || index < 0 || index >= numPatterns)
        return;

    // Opened before the first write, so that the steps and a raised depth belong to one
    // transaction.
    processor.beginUndoTransaction ("Motion pattern");

    if (index == sharedPattern)
    {
        processor.clearMotionPattern (band);
    }
    else
    {
        juce::Random random; // seeded anew, at random
        // Random levels are rounded to quarters: 0.6 becomes 2.4, then 2, then 0.5. The values 0
        // and 1 come up half as often as the three between them, as rounding gives them half the
        // range.
        for (int step = 0; step < numMotionSteps; ++step)
            processor.setMotionStep (band, step,
                                     index == randomPattern ? std::round (random.nextFloat() * 4.0f) / 4.0f
                                                            : patternValue (index, step));
        raiseDepthIfStatic();
    }
    repaint();
}

void MotionPanel::editMotionStep (bool isDrag, juce::Point<float> position)
{
    if (band < 0)
        return;

    // Inverse of the layout in paint: x = 300 gives 74 / 23.625 = 3.13, so step 3. Clamping lets a
    // stroke run past the grid and keep editing its end step.
    const int step = juce::jlimit (0, numMotionSteps - 1, (int) ((position.x - 226.0f) / stepPitch));
    // The bars stand between y = 44 and y = 106, so y = 75 gives 0.5.
    const float value = juce::jlimit (0.0f, 1.0f, 1.0f - (position.y - 44.0f) / 62.0f);

    // A drag fills every step between the previous event's step and this one, so a fast stroke leaves no gap.
    const int from = (! isDrag || lastStep < 0) ? step : juce::jmin (step, lastStep);
    // The whole span takes the present value: from step 4 to step 7, steps 4 to 7 are all set to
    // it, including the one the previous event wrote.
    const int to = (! isDrag || lastStep < 0) ? step : juce::jmax (step, lastStep);
    for (int s = from; s <= to; ++s)
        processor.setMotionStep (band, s, value);

    raiseDepthIfStatic();
    lastStep = step;
    repaint();
}

// lastStep holds the state of the stroke: -1 means no step has been edited yet, -2 that the press
// fell outside the grid or no band is selected. The -2 stays until the next press, so a drag that
// wanders in from outside edits nothing.
void MotionPanel::mouseDown (const juce::MouseEvent& e)
{
    lastStep = -1;
    const auto position = e.getEventRelativeTo (this).position;
    const auto area = stepArea();
    const bool inSteps = position.x >= area.getX() && position.x < area.getRight() && position.y >= area.getY()
                         && position.y < area.getBottom();

    if (band >= 0 && inSteps)
    {
        processor.beginUndoTransaction ("Motion steps");
        editMotionStep (false, position);
    }
    else
    {
        lastStep = -2;
    }
}

void MotionPanel::mouseDrag (const juce::MouseEvent& e)
{
    // The position is not tested against the grid again; a stroke that began inside may leave it,
    // and editMotionStep clamps.
    if (lastStep != -2)
        editMotionStep (true, e.getEventRelativeTo (this).position);
}

// Fixed positions for the size set in the constructor. They share their columns with paint:
// separators at x = 210 and 614 split band knobs, steps and motion knobs, so move both together.
void MotionPanel::resized()
{
    freqKnob.setBounds (16, 48, 56, 71);
    gainKnob.setBounds (78, 40, 64, 79);
    qKnob.setBounds (146, 48, 56, 71);
    for (int i = 0; i < numPatterns; ++i)
        patternButtons[i].setBounds (222 + 55 * i, 114, 52, 18);
    closeButton.setBounds (782, 22, 24, 22);
    depthKnob.setBounds (624, 32, 64, 79);
    smoothKnob.setBounds (700, 40, 54, 69);
    rateBox.setBounds (664, 113, 140, 20);
}

void MotionPanel::paintBody (juce::Graphics& g) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto green = juce::Colour (motionGreen);

    // The lower corners lie below the card's bottom edge.
    juce::Path body;
    // The top 16 units stay free of the card and give its shadow room.
    body.addRoundedRectangle (0.0f, 16.0f, w, h - 4.0f, 10.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 22, { 0, -2 }).drawForPath (g, body);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c2331).withAlpha (0.97f), 0.0f, 16.0f,
                                             juce::Colour (0xff10141b).withAlpha (0.97f), 0.0f, h, false));
    g.fillPath (body);
    g.setGradientFill (juce::ColourGradient (green.withAlpha (0.1f), w / 2.0f, 16.0f, green.withAlpha (0.0f), w / 2.0f,
                                             0.8f * h, true));
    g.fillPath (body);
    g.setColour (green.withAlpha (0.38f));
    g.strokePath (body, juce::PathStrokeType (1.0f));
}

// The card is kept in an image, so its shadow and gradients are rendered again only when the size
// or the display scale changes. Whatever depends on the band or the playhead is drawn over it on
// each call and must stay out of paintBody.
void MotionPanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto green = juce::Colour (motionGreen);
    const int kind = band >= 0 ? (int) processor.rawParameterValue (bandParamId (band, "kind")) : 0;
    const auto colour = kindColour (kind);

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int imageWidth = juce::roundToInt (w * scale), imageHeight = juce::roundToInt (h * scale);
    // An empty image could not be drawn into, and the scaling below divides by w and h.
    if (imageWidth <= 0 || imageHeight <= 0)
        return;
    if (! bodyImage.isValid() || bodyScale != scale || bodyImage.getWidth() != imageWidth
        || bodyImage.getHeight() != imageHeight)
    {
        bodyImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType());
        juce::Graphics body (bodyImage);
        // Scales by the rounded image size rather than by the display scale, so the card fills the
        // image exactly: 138 units at 1.1 make 152 pixels, a factor of 1.1014.
        body.addTransform (juce::AffineTransform::scale ((float) imageWidth / w, (float) imageHeight / h));
        paintBody (body);
        bodyScale = scale;
    }
    g.drawImage (bodyImage, { 0.0f, 0.0f, w, h });

    g.setColour (colour);
    g.fillEllipse (18.0f, 25.0f, 7.0f, 7.0f);

    if (band >= 0)
    {
        g.setColour (juce::Colour (palette::cream));
        g.setFont (lookFont (look, 9.6f));
        const auto kindName = choicesOf (processor, bandParamId (band, "kind"))[kind].toUpperCase();
        drawTrackedText (g, "BAND " + juce::String (band + 1) + "  " + kindName + "  MOTION",
                         juce::Justification::centredLeft, { 31.0f, 19.0f, 300.0f, 18.0f }, 1.0f);
    }

    g.setColour (juce::Colour (palette::hairline));
    for (float x : { 210.0f, 614.0f })
        g.drawLine (x, 30.0f, x, h - 10.0f);

    g.setFont (plainFont (juce::Font::plain, 10.5f));
    const bool ownPattern = band >= 0 && processor.hasCustomSteps[band].load();
    g.setColour (ownPattern ? green : juce::Colour (palette::mutedGrey));
    g.drawText (ownPattern ? "own pattern" : "shared pattern - draw to make it its own",
                juce::Rectangle<float> (330.0f, 19.0f, 278.0f, 18.0f), juce::Justification::centredRight, true);

    g.setColour (juce::Colour (palette::mutedGrey));
    g.setFont (lookFont (look, 7.6f));
    drawTrackedText (g, "RATE", juce::Justification::centredLeft, { 624.0f, 113.0f, 38.0f, 20.0f }, 0.5f);

    const auto area = stepArea();
    g.setColour (juce::Colour (palette::field));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (juce::Colour (palette::hairline));
    g.drawRoundedRectangle (222.5f, 40.5f, 385.0f, 69.0f, 5.0f, 1.0f);

    // With no band selected the depth counts as 0, so the grid is drawn dimmed, with empty steps
    // and no playhead.
    const float depth = band >= 0 ? processor.rawParameterValue (bandParamId (band, "mot")) : 0.0f;
    const bool moving = depth > 0.001f;
    const int playhead = processor.getEngine().meters.currentMotionStep.load();

    for (int i = 0; i < numMotionSteps; ++i)
    {
        const float x = 227.0f + stepPitch * (float) i;
        // Shades every fourth column, the first of each beat. The playhead tint and then the bar
        // go on top, so this order matters.
        if (i % 4 == 0)
        {
            g.setColour (juce::Colour (palette::cream).withAlpha (0.04f));
            g.fillRect (x, 44.0f, stepWidth, 62.0f);
        }
        if (i == playhead && moving)
        {
            g.setColour (green.withAlpha (0.16f));
            g.fillRect (x, 44.0f, stepWidth, 62.0f);
        }

        const float value = band >= 0 ? processor.motionStep (band, i) : 0.0f;
        // A step at 0 still shows a 2 unit sliver. A value of 0.5 is 31 high with its top at y =
        // 75, the height at which editMotionStep reads 0.5.
        const float barHeight = juce::jmax (value * 62.0f, 2.0f);
        g.setGradientFill (juce::ColourGradient (green.brighter (0.25f).withAlpha (moving ? 1.0f : 0.45f), 0.0f,
                                                 106.0f - barHeight, green.darker (0.5f).withAlpha (moving ? 0.9f : 0.35f),
                                                 0.0f, 106.0f, false));
        g.fillRoundedRectangle (x, 106.0f - barHeight, stepWidth, barHeight, 2.0f);
    }

    // Drawn after the loop so that the hint lies over the dimmed bars.
    if (! moving)
    {
        g.setColour (juce::Colour (palette::cream).withAlpha (0.8f));
        g.setFont (plainFont (juce::Font::plain, 11.0f));
        g.drawText ("DEPTH is 0 - turn it up to hear the pattern", juce::Rectangle<float> (230.0f, 44.0f, 370.0f, 62.0f),
                    juce::Justification::centred, true);
    }
}
} // namespace ui
