#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// A toggle button; with the status flag it shows a green "ON" or a red "OFF".
class Pill : public juce::TextButton
{
public:
    Pill (const juce::String& buttonText, bool status);

    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};
} // namespace ui
