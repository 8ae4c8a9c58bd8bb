#include "ui/widgets/ParameterBox.h"

#include "ui/params/BandCommands.h"

namespace ui
{
ParameterBox::ParameterBox()
{
    // A combo box calls onChange after all its listeners, so after the attachment has written the pick.
    onChange = [this]
    {
        if (undoTree != nullptr)
            recordPendingChanges (*undoTree);
    };
}

ParameterBox::~ParameterBox()
{
    removeListener (this);
}

void ParameterBox::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    attachment.reset();
    undoTree = &tree;
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, parameterId, *this);
    // A combo box calls its listeners latest first: listening after the attachment hears the pick before
    // the attachment opens its transaction.
    removeListener (this);
    addListener (this);
}

void ParameterBox::comboBoxChanged (juce::ComboBox*)
{
    if (undoTree != nullptr)
        recordPendingChanges (*undoTree);
}
} // namespace ui
