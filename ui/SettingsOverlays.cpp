/*
 * Sets up the analyser toolbar and the settings and help overlays. The toolbar follows a table:
 * setup restores each saved toggle from the state tree, and later clicks write back to it. The
 * overlays own no drawing code; their paint callbacks lead back here to a shared frame with a
 * title. Opening one overlay hides the other.
 */
#include "ui/QuorvaneUI.h"

#include "processor/QuorvaneProcessor.h"

namespace ui
{
namespace
{
// One toolbar button. The member pointer names it without needing an instance, so the table can be
// static; setup resolves it with this->*.
struct ToolbarToggle
{
    juce::TextButton QuorvaneUI::*button;
    const char* property; // null: not saved
    const char* tooltip;
};

const ToolbarToggle toolbarToggles[] = {
    { &QuorvaneUI::inButton, "anaPre", "Input spectrum" },
    { &QuorvaneUI::outButton, "anaPost", "Output spectrum" },
    { &QuorvaneUI::scButton, "anaSc", "Sidechain spectrum + masking zones (where both share the same region)" },
    { &QuorvaneUI::harmButton, "anaLayer", "Generated harmonics (everything the HARMONICS and SATURATION bands add)" },
    { &QuorvaneUI::freezeButton, nullptr, "Freeze: keep the current output spectrum as a dashed ghost to compare against" },
};
} // namespace

void QuorvaneUI::setupAnalyserToolbar()
{
    auto& state = processor.getValueTreeState().state;
    for (const auto& toggle : toolbarToggles)
    {
        auto& button = this->*toggle.button;
        button.setClickingTogglesState (true);
        button.getProperties().set (props::flat, true);
        button.setTooltip (toggle.tooltip);
        if (toggle.property != nullptr)
        {
            const juce::Identifier property (toggle.property);
            // A property that was never saved counts as on. Restoring sends no notification, so it
            // does not trigger a write.
            button.setToggleState ((bool) state.getProperty (property, true), juce::dontSendNotification);
            // The button is a member and can be captured by reference, but the identifier is local
            // to this pass of the loop and must be copied. The null undo manager keeps display
            // choices out of the undo history.
            button.onClick = [this, &button, property]
            { processor.getValueTreeState().state.setProperty (property, button.getToggleState(), nullptr); };
        }
    }
    // Freeze has no property in the table, so the loop gives it no handler. Its state goes
    // straight to the view and is not saved.
    freezeButton.onClick = [this] { view.frozen = freezeButton.getToggleState(); };

    // The order must match the table in displayDbRange(), because the saved index selects from
    // both: index 2 is 18 dB in each. IDs start at 1, as JUCE keeps 0 for "nothing selected".
    rangeBox.addItemList ({ juce::String::fromUTF8 ("\xc2\xb1") + "6 dB", juce::String::fromUTF8 ("\xc2\xb1") + "12 dB",
                            juce::String::fromUTF8 ("\xc2\xb1") + "18 dB", juce::String::fromUTF8 ("\xc2\xb1") + "30 dB" },
                          1);
    // The default index 1 (12 dB) must stay the same as the one in displayDbRange(), or the box
    // and the plot would disagree until a range is picked.
    rangeBox.setSelectedItemIndex ((int) state.getProperty ("anaRange", 1), juce::dontSendNotification);
    rangeBox.onChange = [this]
    { processor.getValueTreeState().state.setProperty ("anaRange", rangeBox.getSelectedItemIndex(), nullptr); };
}

void QuorvaneUI::setupOverlays()
{
    setupButton.onClick = [this]
    {
        // A second click on the same button closes its overlay again.
        settingsOverlay.setVisible (! settingsOverlay.isVisible());
        helpOverlay.setVisible (false);
    };
    helpButton.onClick = [this]
    {
        helpOverlay.setVisible (! helpOverlay.isVisible());
        settingsOverlay.setVisible (false);
    };

    // The casts give the braced list one element type, without which the loop could not deduce it.
    // As children of the overlay, these controls show and hide with it.
    for (auto* c : { (juce::Component*) &oversamplingBox, (juce::Component*) &speedBox, (juce::Component*) &tiltBox,
                     (juce::Component*) &refreshBox, (juce::Component*) &tooltipsToggle,
                     (juce::Component*) &saveDefaultButton, (juce::Component*) &factorySettingsButton,
                     (juce::Component*) &openPresetFolderButton, (juce::Component*) &settingsCloseButton })
        settingsOverlay.addAndMakeVisible (c);
    helpOverlay.addAndMakeVisible (helpCloseButton);
    settingsCloseButton.onClick = [this] { settingsOverlay.setVisible (false); };
    helpCloseButton.onClick = [this] { helpOverlay.setVisible (false); };

    oversamplingBox.addItemList ({ "2x (light CPU)", "4x (high quality)", "8x (maximum)" }, 1);
    // The items must be added first: the attachment selects the parameter's current value as soon
    // as it is made, and an empty box would have nothing to select.
    qualityAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.getValueTreeState(), "quality", oversamplingBox);

    settingsOverlay.onPaint = [this] (juce::Graphics& g) { paintSettingsOverlay (g); };
    helpOverlay.onPaint = [this] (juce::Graphics& g) { paintHelpOverlay (g); };
}

void QuorvaneUI::layoutOverlays()
{
    // Positions are relative to the overlay that owns each control. The five setting rows start 36
    // px apart, from 74 to 218.
    oversamplingBox.setBounds (230, 74, 220, 24);
    speedBox.setBounds (230, 110, 220, 24);
    tiltBox.setBounds (230, 146, 220, 24);
    refreshBox.setBounds (230, 182, 220, 24);
    tooltipsToggle.setBounds (228, 218, 200, 24);
    saveDefaultButton.setBounds (32, 270, 190, 30);
    factorySettingsButton.setBounds (232, 270, 160, 30);
    openPresetFolderButton.setBounds (402, 270, 170, 30);
    settingsCloseButton.setBounds (1056, 22, 72, 26);
    helpCloseButton.setBounds (1056, 22, 72, 26);
}

namespace
{
// Both overlays share this frame, so a change here alters the two alike. The controls are child
// components and are painted on top of it.
void paintOverlayFrame (juce::Graphics& g, const juce::Component& overlay, const Look& look, const char* title)
{
    const auto r = overlay.getLocalBounds().toFloat();
    g.setColour (juce::Colour (palette::panel).withAlpha (0.98f));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (juce::Colour (palette::hairline));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f),
                            8.0f, 1.0f);
    g.setColour (juce::Colour (palette::cream));
    g.setFont (lookFont (look, 13.0f));
    drawTrackedText (g, title, juce::Justification::left, { 32.0f, 24.0f, 300.0f, 24.0f }, 2.0f);
}
} // namespace

void QuorvaneUI::paintSettingsOverlay (juce::Graphics& g)
{
    paintOverlayFrame (g, settingsOverlay, look, "SETTINGS");
}

void QuorvaneUI::paintHelpOverlay (juce::Graphics& g)
{
    paintOverlayFrame (g, helpOverlay, look, "HOW IT WORKS");
}
} // namespace ui
