#include "ui/root/QuorvaneEditor.h"

#include "processor/plugin/QuorvaneProcessor.h"

namespace
{
constexpr int minWidth = 826, minHeight = 504, maxWidth = 2360, maxHeight = 1440;
} // namespace

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& owner)
    : juce::AudioProcessorEditor (owner), root (owner)
{
    addAndMakeVisible (root);
    setOpaque (true); // paint fills everything: the host's window need not paint beneath it every frame
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio (1180.0 / 720.0);
    setSize (ui::QuorvaneUI::designWidth, ui::QuorvaneUI::designHeight);
}

QuorvaneEditor::~QuorvaneEditor() = default;

void QuorvaneEditor::paint (juce::Graphics& g)
{
    // The scaled root covers all but a rounding sliver; filling under it too would cost a whole frame's fill.
    g.excludeClipRegion (getLocalArea (&root, root.getLocalBounds()).reduced (1));
    g.fillAll (juce::Colour (ui::palette::editorBackground));
}

void QuorvaneEditor::limitToDisplayArea (juce::Rectangle<int> userArea)
{
    const double aspect = (double) ui::QuorvaneUI::designWidth / (double) ui::QuorvaneUI::designHeight;
    const int width = juce::jlimit (minWidth, maxWidth, juce::jmin (userArea.getWidth(), (int) std::floor (userArea.getHeight() * aspect)));
    const int height = juce::jlimit (minHeight, maxHeight, (int) std::floor (width / aspect));
    setResizeLimits (minWidth, minHeight, width, height);
    if (getWidth() > width || getHeight() > height)
        setSize (width, height);
}

// Once the window is on a display, it may not grow beyond that display's user area: its resize corner would
// be out of reach.
void QuorvaneEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    if (! getTopLevelComponent()->isOnDesktop())
        return;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        limitToDisplayArea (display->userArea);
}

void QuorvaneEditor::resized()
{
    root.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) ui::QuorvaneUI::designWidth));
    root.setBounds (0, 0, ui::QuorvaneUI::designWidth, ui::QuorvaneUI::designHeight);
}

// The processor's editor-creation operation lives with the editor, so the processor's own files need
// nothing from the user interface.
juce::AudioProcessorEditor* QuorvaneProcessor::createEditor()
{
    noteMessageThread(); // a host's run loop may have taken JUCE's message thread over for the editor
    return new QuorvaneEditor (*this);
}
