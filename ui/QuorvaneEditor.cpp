#include "ui/QuorvaneEditor.h"

#include "processor/QuorvaneProcessor.h"

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& owner)
    : juce::AudioProcessorEditor (owner), root (owner)
{
    addAndMakeVisible (root);
    setResizable (true, true);
    setResizeLimits (826, 504, 2360, 1440);
    getConstrainer()->setFixedAspectRatio (1180.0 / 720.0);
    setSize (ui::QuorvaneUI::designWidth, ui::QuorvaneUI::designHeight);
}

QuorvaneEditor::~QuorvaneEditor() = default;

void QuorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (ui::palette::editorBackground));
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
    return new QuorvaneEditor (*this);
}
