#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class QuorvaneProcessor;

namespace ui
{
// A row of vertical bars drawn with the mouse, one 0..1 parameter per bar. A fast drag across several
// bars sets every bar passed to the current height.
class Bars : public juce::Component, public juce::SettableTooltipClient
{
public:
    Bars (QuorvaneProcessor& processor, const juce::StringArray& parameterIds, const juce::StringArray& labels);

    void setFromMouse (const juce::MouseEvent&);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Colour accentColour { 0xffe1b062 };
    bool showLabels = true;
    QuorvaneProcessor* processor;
    juce::StringArray paramIds;
    juce::StringArray labels;
    int lastIndex = -1;

private:
    juce::Rectangle<int> barArea() const;

    std::vector<const std::atomic<float>*> values;       // raw values, looked up once
    std::vector<juce::RangedAudioParameter*> parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bars)
};
} // namespace ui
