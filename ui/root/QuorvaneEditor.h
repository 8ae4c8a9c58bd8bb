#pragma once

#include "ui/root/QuorvaneUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in window's content: the root component, designed at 1180 x 720 and scaled as a whole to
// the window's width (0.7 to 2 times, fixed aspect ratio).
class QuorvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuorvaneEditor (QuorvaneProcessor&);
    ~QuorvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // Keeps the window within `userArea` (a display's area without its panels): the largest size of the
    // 1180 : 720 shape that fits, never below the smallest size, and the window shrinks when it is larger.
    void limitToDisplayArea (juce::Rectangle<int> userArea);

    ui::QuorvaneUI root;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneEditor)
};
