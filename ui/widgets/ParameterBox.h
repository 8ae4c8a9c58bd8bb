#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// A combo box attached to a choice parameter. Each pick (from its list or by the arrow keys) is one undo
// step of its own: the changes still pending from the edit before are recorded before the attachment
// opens its transaction, and the pick's own write is recorded right after it. Its onChange is taken for
// that.
class ParameterBox : public juce::ComboBox, private juce::ComboBox::Listener
{
public:
    ParameterBox();
    ~ParameterBox() override;

    // Links the box to another parameter; the old link goes first, so it never writes the new selection.
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

private:
    void comboBoxChanged (juce::ComboBox*) override;

    juce::AudioProcessorValueTreeState* undoTree = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};
} // namespace ui
