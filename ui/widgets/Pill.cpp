#include "ui/widgets/Pill.h"

#include "ui/params/BandCommands.h"
#include "ui/widgets/Look.h"

namespace ui
{
Pill::Pill (const juce::String& buttonText, bool status) : juce::TextButton (buttonText)
{
    setClickingTogglesState (true);
    getProperties().set (props::status, status);
}

Pill::~Pill()
{
    removeListener (this);
}

void Pill::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    attachment.reset();
    undoTree = &tree;
    // A button calls its listeners latest first: listening before the attachment exists hears the click
    // after the attachment has written it.
    removeListener (this);
    addListener (this);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, parameterId, *this);
}

// A click reaches clicked() before any listener, so before the attachment opens its transaction.
void Pill::clicked()
{
    if (undoTree != nullptr)
        recordPendingChanges (*undoTree);
}

void Pill::buttonClicked (juce::Button*)
{
    if (undoTree != nullptr)
        recordPendingChanges (*undoTree);
}
} // namespace ui
