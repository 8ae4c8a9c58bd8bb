#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// A toggle button; with the status flag it shows a green "ON" or a red "OFF".
// Attached to a parameter, each click is one undo step of its own: the changes still pending from the
// edit before are recorded before the attachment opens its transaction, and the click's own write is
// recorded right after it.
class Pill : public juce::TextButton, private juce::Button::Listener
{
public:
    Pill (const juce::String& buttonText, bool status);
    ~Pill() override;

    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

protected:
    void clicked() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::AudioProcessorValueTreeState* undoTree = nullptr;
};
} // namespace ui
