#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// The knob's rotary slider. A drag that is interrupted (Escape, focus loss, tab switch, the editor
// closing) can be cancelled: the parameter gesture it began ends at once and the rest of that drag is
// ignored until the next press.
// Each drag, double-click reset or wheel step is one undo step of its own: the attachment opens its
// transaction as it starts, so the changes still pending from the edit before are recorded first, and
// the slider's own are recorded as it ends.
class KnobSlider : public juce::Slider
{
public:
    bool isBeingDragged() const noexcept { return pressed && ! cancelled; }
    void cancelDrag();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    juce::AudioProcessorValueTreeState* undoTree = nullptr; // the tree of the attached parameter

private:
    void recordPendingChanges();

    bool pressed = false, cancelled = false;
};

// A labelled rotary knob: the slider on top, its caption (or, under the mouse, its value) below.
class Knob : public juce::Component
{
public:
    Knob (const juce::String& labelText, bool bipolar, juce::Colour accent);
    ~Knob() override;

    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);
    void setAccent (juce::Colour);
    void setBipolar (bool);
    void cancelDrag()
    {
        if (slider.isBeingDragged())
        {
            slider.cancelDrag();
            repaintStrip();
        }
    }

    void paint (juce::Graphics&) override;
    void resized() override;

    // The strip under the slider shows the value while the slider is under the mouse or dragged, else the
    // caption. The strip lies outside the slider, so the knob follows the slider's mouse itself: entering,
    // leaving and releasing it repaint the strip.
    void mouseEnter (const juce::MouseEvent&) override { repaintStrip(); }
    void mouseExit (const juce::MouseEvent&) override { repaintStrip(); }
    void mouseUp (const juce::MouseEvent&) override { repaintStrip(); }
    juce::Rectangle<int> stripArea() const;

    KnobSlider slider;
    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void repaintStrip() { repaint (stripArea()); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace ui
