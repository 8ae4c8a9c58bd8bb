/*
 * Connects a rotary slider to a parameter and paints the caption or value below it. KnobSlider
 * wraps the slider's mouse handlers with calls that record pending changes, and keeps two flags
 * that tell a live drag from a cancelled one. Knob owns that slider and its attachment, and
 * cancels a running drag before the attachment is replaced or destroyed.
 */
#include "ui/widgets/Knob.h"

#include "ui/params/BandCommands.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"

namespace ui
{
void KnobSlider::recordPendingChanges()
{
    if (undoTree != nullptr)
        ui::recordPendingChanges (*undoTree);
}

void KnobSlider::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    cancelled = false;
    recordPendingChanges();
    juce::Slider::mouseDown (e);
}

void KnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! cancelled)
        juce::Slider::mouseDrag (e);
}

void KnobSlider::mouseUp (const juce::MouseEvent& e)
{
    // After a cancel the slider has already had its release, so the real one only clears the flags
    // and records.
    if (! cancelled)
        juce::Slider::mouseUp (e);
    pressed = cancelled = false;
    recordPendingChanges();
}

void KnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    recordPendingChanges();
    juce::Slider::mouseDoubleClick (e);
    recordPendingChanges();
}

void KnobSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    recordPendingChanges();
    juce::Slider::mouseWheelMove (e, wheel);
    recordPendingChanges();
}

void KnobSlider::cancelDrag()
{
    if (! isBeingDragged())
        return;

    // The slider ignores the event's contents on release; its release ends the drag notification, and
    // with it the attachment's parameter gesture.
    const auto now = juce::Time::getCurrentTime();
    juce::Slider::mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f,
                                             0.0f, 0.0f, 0.0f, 0.0f, this, this, now, {}, now, 1, true));
    // Set after the release, this drops the remaining drag events and the real release in mouseUp,
    // which then clears it.
    cancelled = true;
    recordPendingChanges();
}

Knob::Knob (const juce::String& labelText, bool bipolar, juce::Colour accent) : label (labelText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // 1.22 pi to 2.78 pi is a sweep of 1.56 pi whose middle, 2 pi, points straight up; the arc of
    // a bipolar knob starts there.
    slider.setRotaryParameters (1.22f * juce::MathConstants<float>::pi, 2.78f * juce::MathConstants<float>::pi, true);
    slider.getProperties().set (props::bipolar, bipolar);
    slider.getProperties().set (props::accent, (int) accent.getARGB());
    slider.setMouseDragSensitivity (240);
    slider.setVelocityBasedMode (false);
    slider.onValueChange = [this] { repaint(); };
    slider.addMouseListener (this, false);
    addAndMakeVisible (slider);
}

Knob::~Knob()
{
    slider.removeMouseListener (this);
    // The drag is ended while the attachment still exists to receive it. This reaches undoTree, so
    // the tree must still be alive if a drag is running.
    cancelDrag();
}

void Knob::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    cancelDrag();
    attachment.reset();
    // The old attachment is gone by now, so it can't hear the slider being set up for the new
    // parameter.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);
    slider.undoTree = &tree;
    // The default comes as 0..1, while the slider works in the parameter's own units.
    if (auto* parameter = tree.getParameter (parameterId))
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    repaint();
}

void Knob::setAccent (juce::Colour colour)
{
    slider.getProperties().set (props::accent, (int) colour.getARGB());
    repaint();
}

void Knob::setBipolar (bool bipolar)
{
    slider.getProperties().set (props::bipolar, bipolar);
    repaint();
}

void Knob::resized()
{
    // 80 x 90 gives a side of min (80, 75) = 75 at x = 2; under 15 high it is negative and clamped
    // to 0.
    const int side = juce::jmin (getWidth(), getHeight() - 15);
    slider.setBounds ((getWidth() - side) / 2, 0, juce::jmax (0, side), juce::jmax (0, side));
}

juce::Rectangle<int> Knob::stripArea() const
{
    const int stripHeight = juce::jmin (getHeight(), 15);
    return { 0, getHeight() - stripHeight, getWidth(), stripHeight };
}

void Knob::paint (juce::Graphics& g)
{
    const auto strip = stripArea();

    if (slider.isMouseOverOrDragging (false) && (attachment != nullptr || slider.textFromValueFunction))
    {
        g.setColour (juce::Colour (palette::cream));
        g.setFont (plainFont (juce::Font::bold, 11.5f));
        g.drawFittedText (slider.getTextFromValue (slider.getValue()), strip, juce::Justification::centred, 1);
        return;
    }

    g.setColour (juce::Colour (palette::mutedGrey).brighter (0.1f));
    if (auto* look = dynamic_cast<Look*> (&getLookAndFeel()))
        g.setFont (lookFont (*look, getWidth() > 90 ? 8.4f : 7.6f));
    else
        g.setFont (plainFont (juce::Font::plain, 9.0f));
    drawTrackedText (g, label, juce::Justification::centred, strip.toFloat(), 0.5f);
}
} // namespace ui
