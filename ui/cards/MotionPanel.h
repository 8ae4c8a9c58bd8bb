#pragma once

#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/ParameterBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class QuorvaneProcessor;

namespace ui
{
class Look;

// The motion card that the display shows in place of the band card on the MOTION tab: a 16-step editor
// drawn with the mouse, seven pattern buttons, the band's FREQ, GAIN, Q and DEPTH and the shared SMOOTH
// and RATE. Drawn steps become the band's own pattern; DEPTH goes to 100 % when it was 0 so that the
// drawing is heard.
class MotionPanel : public juce::Component
{
public:
    MotionPanel (QuorvaneProcessor&, Look&);
    ~MotionPanel() override;

    static constexpr int numPatterns = 7;
    static constexpr uint32_t motionGreen = 0xff93dc6c;

    // The step area of the card: x 222 to 608, y 40 to 110.
    static juce::Rectangle<float> stepArea() { return { 222.0f, 40.0f, 386.0f, 70.0f }; }

    // The values a pattern button writes (index 0 to 4); RANDOM (5) draws new ones, SHARED (6) writes none.
    static float patternValue (int pattern, int step);

    void setBand (int newBand);
    void applyMotionPattern (int index);
    void editMotionStep (bool isDrag, juce::Point<float> position);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onClose;
    QuorvaneProcessor& processor;
    Look& look;
    int band = -1;
    int builtForKind = 0; // the band's kind when the card was built for it
    int lastStep = -1; // the step the previous mouse event wrote; -2 while a press began outside the steps
    Knob freqKnob, gainKnob, qKnob, depthKnob, smoothKnob;
    ParameterBox rateBox;
    juce::TextButton patternButtons[numPatterns];
    juce::TextButton closeButton;

    void forgetPictures() { bodyPicture.forget(); }

private:
    // DEPTH to 100 % in one gesture when it is 0, so that a written pattern is heard.
    void raiseDepthIfStatic();

    // The card's body with its drop shadow, drawn once per size and pixel scale.
    void paintBody (juce::Graphics&) const;
    CachedPicture bodyPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPanel)
};
} // namespace ui
