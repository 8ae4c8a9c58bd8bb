#pragma once

#include "ui/QuorvaneUI.h"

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

    ui::QuorvaneUI root;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneEditor)
};
