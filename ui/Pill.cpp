/*
 * Builds a toggling button and ties its state to one parameter at a time.
 */
#include "ui/Pill.h"

#include "ui/Look.h"

namespace ui
{
Pill::Pill (const juce::String& buttonText, bool status) : juce::TextButton (buttonText)
{
    setClickingTogglesState (true);
    getProperties().set (props::status, status);
}

void Pill::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    // The old attachment goes first, so two never drive this button together.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, parameterId, *this);
}
} // namespace ui
