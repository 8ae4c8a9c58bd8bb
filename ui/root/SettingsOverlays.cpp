/*
 * Sets up the analyser toolbar and the settings and help overlays, and paints both overlays. The
 * setup methods load saved choices into the controls without notifying, then attach callbacks that
 * write later changes back as state properties. Static tables supply the toolbar buttons, settings
 * labels and help rows, so one loop handles each group. layoutOverlays() positions the controls in
 * fixed coordinates that must agree with the label table and the painting code. Restoring factory
 * settings goes through the processor first and then brings the visible controls into line.
 */
#include "ui/root/QuorvaneUI.h"

#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateChoices.h"

#include <optional>

namespace ui
{
namespace
{
// Ties a toolbar button to its saved property and tooltip. The button is a pointer to member, so
// one static table serves all editor instances; the members it names must be accessible from
// outside the class.
struct ToolbarToggle
{
    juce::TextButton QuorvaneUI::*button;
    const char* property; // null: not saved
    const char* tooltip;
};

// A row with a property is restored and saved by the loop in setupAnalyserToolbar(). The freeze
// row has none and gets its own handler there.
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
    for (const auto& toggle : toolbarToggles)
    {
        auto& button = this->*toggle.button;
        // The button flips its state before onClick runs, so the handlers below read the new
        // state.
        button.setClickingTogglesState (true);
        button.getProperties().set (props::flat, true);
        button.setTooltip (toggle.tooltip);
        if (toggle.property != nullptr)
        {
            const juce::Identifier property (toggle.property);
            // A property that was never stored counts as on. Without a notification, loading the
            // state does not write it back.
            button.setToggleState ((bool) processor.stateProperty (property, true), juce::dontSendNotification);
            // The reference capture refers to a member button, not to something local to the loop,
            // so it still holds when clicked. The property is local and is therefore copied.
            button.onClick = [this, &button, property]
            { processor.setStateProperty (property, button.getToggleState()); };
        }
    }
    // Acts on the view alone and is not stored, so a freeze does not come back with the saved
    // state.
    freezeButton.onClick = [this] { view.frozen = freezeButton.getToggleState(); };

    // The digits are joined with + because a hex escape takes in all hex digits that follow it:
    // written in one literal, the 6 would become part of the escape. Item ids start at 1 because a
    // combo box uses 0 for no selection.
    rangeBox.addItemList ({ juce::String::fromUTF8 ("\xc2\xb1") + "6 dB", juce::String::fromUTF8 ("\xc2\xb1") + "12 dB",
                            juce::String::fromUTF8 ("\xc2\xb1") + "18 dB", juce::String::fromUTF8 ("\xc2\xb1") + "30 dB" },
                          1);
    // The index is what gets stored, so reordering the items changes the meaning of saved values.
    rangeBox.setSelectedItemIndex (processor.stateChoice (StateChoice::analyserRange), juce::dontSendNotification);
    rangeBox.onChange = [this]
    { processor.setStateProperty ("anaRange", rangeBox.getSelectedItemIndex()); };
}

namespace
{
const juce::Identifier anaSpeedId { "anaSpeed" }, anaTiltId { "anaTilt" }, anaRangeId { "anaRange" },
    fpsId { "fps" }, tooltipsId { "tooltips" };

// Same order and length as the items in tiltBox; its selected index picks the value to store.
constexpr double tiltChoices[] = { 0.0, 3.0, 4.5, 6.0 };
// In milliseconds. Tooltips are turned off by a delay of about 16.7 minutes, longer than a pointer
// normally rests on a control.
constexpr int tooltipDelayOn = 600, tooltipDelayOff = 1000000;
constexpr const char* productVersion = "1.5.1"; // as the host is told (CMakeLists.txt)

// The tilt item for a stored value: the nearest choice by fixed thresholds, so hand-edited or older
// values still select something sensible.
int tiltIndexFor (double tilt)
{
    // A stored 4.5 gives index 2, and 3.0 gives 1. A value on a boundary goes to the higher item:
    // 4.0 gives 2 and 5.0 gives 3. Negative values give 0.
    return tilt < 1.0 ? 0 : tilt < 4.0 ? 1 : tilt < 5.0 ? 2 : 3;
}

struct SettingsLabel
{
    const char* text;
    int y;
};

// Each y must match the box beside it in layoutOverlays(), because the labels are painted and do
// not move with the boxes.
const SettingsLabel settingsLabels[] = {
    { "Overtone oversampling", 74 }, { "Analyzer speed", 110 }, { "Analyzer tilt", 146 }, { "Display refresh", 182 },
};

struct HelpRow
{
    std::optional<EditorTab> tab; // none: a cream dot
    const char* text;
};

// Array order is the order on screen. paintHelpOverlay() gives each row 40 px and two lines of
// text, so the eleventh ends at y = 500 and a twelfth would need 540.
const HelpRow helpRows[] = {
    { std::nullopt, "Each tab is its own layer on the same display. One click on an empty spot adds a band of that kind; with a band open the click closes its panel. Drag on empty space = select several, then move them together." },
    { std::nullopt, "Drag a node: frequency + value (Shift = fine, Ctrl = frequency only). Scroll: Q / width. Delete / double-click: remove. Ctrl+A: all. BYPASS (panel / power icon): A/B a band while you SOLO it." },
    { EditorTab::eq, "EQ: bell, shelves, cuts, notch, tilt. RANGE + THRESHOLD make it dynamic (a compressor for one region); EXT SC lets another track move it." },
    { EditorTab::harmonics, "HARMONICS: clean overtones of the region (exact 2nd-6th, follow fast notes without crackle). Below zero = its overtones are reduced instead." },
    { EditorTab::transient, "TRANSIENT: SHAPE = attack (node) and sustain (diamond). PUNCH = harder hit: attack up + body compressed (COMP), level kept by automatic make-up." },
    { EditorTab::saturation, "SATURATION: drives the region through a character (tube, tape, analog, digital, even, odd). Below zero = that character's overtones are cut." },
    { EditorTab::width, "WIDTH: the region's side level (narrower / wider) + HAAS (right channel a few ms later). DELAY: only the region echoes - TIME, FEEDBACK, PING-PONG." },
    { EditorTab::reverb, "REVERB: only the region goes into a room - SIZE, DAMP (darker tail), PRE-DELAY (keeps it upfront). RIGHT-CLICK a node: change it to any other kind, duplicate it." },
    { EditorTab::resonance, "RESONANCE: ringing frequencies go down only while they ring. LIFT pulls the weak partials up toward their neighbours. Drag FOCUS on the display." },
    { EditorTab::motion, "MOTION: click = a moving EQ band, RIGHT-CLICK = a moving band of any kind (harmonics, saturation, delay ...). Click a node: 16 steps, GATE / RAMP / PULSE..., DEPTH, RATE." },
    { std::nullopt, "A / B, COPY, UNDO / REDO, AUTO GAIN (equal loudness), DELTA (hear only the change), FREEZE (ghost spectrum), MATCH (EQ tab)." },
};
} // namespace

void QuorvaneUI::setupOverlays()
{
    // Each button toggles its own overlay and hides the other, so these two buttons do not leave
    // both open.
    setupButton.onClick = [this]
    {
        settingsOverlay.setVisible (! settingsOverlay.isVisible());
        helpOverlay.setVisible (false);
    };
    helpButton.onClick = [this]
    {
        helpOverlay.setVisible (! helpOverlay.isVisible());
        settingsOverlay.setVisible (false);
    };

    // The casts give the list one element type, which the loop needs to deduce it. As children of
    // settingsOverlay, these controls hide with it and take bounds relative to it.
    for (auto* c : { (juce::Component*) &oversamplingBox, (juce::Component*) &speedBox, (juce::Component*) &tiltBox,
                     (juce::Component*) &refreshBox, (juce::Component*) &tooltipsToggle,
                     (juce::Component*) &saveDefaultButton, (juce::Component*) &factorySettingsButton,
                     (juce::Component*) &openPresetFolderButton, (juce::Component*) &settingsCloseButton })
        settingsOverlay.addAndMakeVisible (c);
    helpOverlay.addAndMakeVisible (helpCloseButton);
    settingsCloseButton.onClick = [this] { settingsOverlay.setVisible (false); };
    helpCloseButton.onClick = [this] { helpOverlay.setVisible (false); };

    oversamplingBox.addItemList ({ "2x (light CPU)", "4x (high quality)", "8x (maximum)" }, 1);
    // Oversampling is bound to a parameter instead of a state property, so it needs no onChange
    // here. The items are added first so that there is something to select when the box is
    // attached.
    oversamplingBox.attach (processor.getValueTreeState(), "quality");

    speedBox.addItemList ({ "Slow", "Medium", "Fast" }, 1);
    speedBox.setSelectedItemIndex (processor.stateChoice (StateChoice::analyserSpeed), juce::dontSendNotification);
    speedBox.onChange = [this]
    { processor.setStateProperty (anaSpeedId, speedBox.getSelectedItemIndex()); };

    tiltBox.addItemList ({ "0 dB/oct", "3 dB/oct", "4.5 dB/oct", "6 dB/oct" }, 1);
    // Tilt is stored as a value in dB per octave, unlike the speed and refresh choices, which are
    // stored as indices. A stored 4.5 selects item 2, and choosing item 2 stores 4.5 again.
    tiltBox.setSelectedItemIndex (tiltIndexFor (processor.analyserTilt()), juce::dontSendNotification);
    tiltBox.onChange = [this]
    {
        // The index is -1 when nothing is selected, so it is clamped before it is used on the
        // array.
        const int index = juce::jlimit (0, 3, tiltBox.getSelectedItemIndex());
        processor.setStateProperty (anaTiltId, tiltChoices[index]);
    };

    // The order is fixed by onVBlank(), which reads index 1 as 120 fps, 2 as 30 fps and anything
    // else as 60 fps.
    refreshBox.addItemList ({ "60 fps (smooth)", "120 fps (high-refresh displays)", "30 fps (lightest)" }, 1);
    refreshBox.setSelectedItemIndex (processor.stateChoice (StateChoice::refreshRate), juce::dontSendNotification);
    refreshBox.onChange = [this]
    { processor.setStateProperty (fpsId, refreshBox.getSelectedItemIndex()); };

    tooltipsToggle.setToggleState ((bool) processor.stateProperty (tooltipsId, true), juce::dontSendNotification);
    tooltipsToggle.onClick = [this]
    {
        const bool on = tooltipsToggle.getToggleState();
        processor.setStateProperty (tooltipsId, on);
        // Applied at once, so the change does not wait for the editor to be reopened.
        tooltipWindow.setMillisecondsBeforeTipAppears (on ? tooltipDelayOn : tooltipDelayOff);
    };

    saveDefaultButton.onClick = [this] { saveDefaultClicked(); };
    factorySettingsButton.onClick = [this] { factorySettingsClicked(); };
    openPresetFolderButton.onClick = [this] { openPresetFolder(); };

    settingsOverlay.onPaint = [this] (juce::Graphics& g) { paintSettingsOverlay (g); };
    helpOverlay.onPaint = [this] (juce::Graphics& g) { paintHelpOverlay (g); };
}

void QuorvaneUI::saveDefaultClicked()
{
    if (processor.saveSettings())
        showStatus ("Saved: new QUORVANE instances start with these settings", 2.5);
    else
        showStatus ("Not saved: " + QuorvaneProcessor::settingsFile().getFullPathName() + " could not be written", 4.0);
}

void QuorvaneUI::factorySettingsClicked()
{
    // The result tells whether the saved defaults could be removed. Both messages say the settings
    // were restored here; the second adds the path of the file that remains.
    const bool removed = processor.resetSettings();
    if (removed)
        showStatus ("Factory settings restored", 2.5);
    else
        showStatus ("Factory settings restored here, but the saved defaults could not be removed: "
                        + QuorvaneProcessor::settingsFile().getFullPathName(),
                    4.0);

    // The boxes' own change callbacks write their properties once more, after this call.
    speedBox.setSelectedItemIndex (1, juce::sendNotificationAsync);
    // These indices stand for 4.5 dB/oct here, then 12 dB range and 60 fps below. They must change
    // along with the item lists and the factory values.
    tiltBox.setSelectedItemIndex (2, juce::sendNotificationAsync);
    rangeBox.setSelectedItemIndex (1, juce::sendNotificationAsync);
    refreshBox.setSelectedItemIndex (0, juce::sendNotificationAsync);

    // Without a notification the onClick handlers do not run, so no property is written from here
    // and the tooltip delay has to be set separately below. Freeze is left out because it is not a
    // saved setting.
    for (auto* toggle : { (juce::Button*) &inButton, (juce::Button*) &outButton, (juce::Button*) &scButton,
                          (juce::Button*) &harmButton, (juce::Button*) &tooltipsToggle })
        toggle->setToggleState (true, juce::dontSendNotification);
    tooltipWindow.setMillisecondsBeforeTipAppears (tooltipDelayOn);
}

// Coordinates are relative to the overlays, not to the editor. The first four rows, 36 px apart,
// share their y values with settingsLabels. The two close buttons have the same place in different
// overlays.
void QuorvaneUI::layoutOverlays()
{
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
// Draws the background, border and title common to both overlays. It leaves the title's font and
// colour set, so callers choose their own before drawing text.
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

// Built anew each time the overlay is painted, so the sample count follows the engine's current
// FFT size.
juce::String QuorvaneUI::settingsInfoText() const
{
    return juce::String ("Tillmoss QUORVANE ") + productVersion + "\n\n"
         + "Latency: 0 samples. While RESONANCE is on: " + juce::String (processor.getEngine().getResonanceFftSize())
         + " samples (reported to the host).\n"
         + "Sidechain: in your host, route the source track to the plugin's sidechain input. "
         + "EQ bands with EXT SC on then react to it; without a sidechain they simply stay still.\n"
         + "MATCH EQ: drop an audio file on QUORVANE, take the sidechain average, or CAPTURE a track in one instance and USE CAPTURED in another.\n"
         + "The display follows your screen's refresh (vsync) and only redraws what moves. "
         + "SAVE AS MY DEFAULT stores these settings for new instances. Presets: Music/Tillmoss Audio/Quorvane Presets.";
}

void QuorvaneUI::paintSettingsOverlay (juce::Graphics& g)
{
    paintOverlayFrame (g, settingsOverlay, look, "SETTINGS");

    g.setFont (plainFont (juce::Font::plain, 13.0f));
    g.setColour (juce::Colour (palette::mutedGrey));
    for (const auto& label : settingsLabels)
        g.drawText (label.text, juce::Rectangle<int> (32, label.y, 200, 24), juce::Justification::centredLeft, true);

    // Starts at x = 520 and leaves a 32 px margin on the right: an overlay 1160 px wide gives the
    // text 608 px. Longer text must still fit in 16 lines and 260 px.
    g.drawFittedText (settingsInfoText(), juce::Rectangle<int> (520, 70, settingsOverlay.getWidth() - 552, 260),
                      juce::Justification::topLeft, 16);
}

// Returns the same strings that paintHelpOverlay() draws, in the same order, so callers need no
// second copy of the table.
juce::StringArray QuorvaneUI::helpTexts()
{
    juce::StringArray texts;
    for (const auto& row : helpRows)
        texts.add (row.text);
    return texts;
}

void QuorvaneUI::paintHelpOverlay (juce::Graphics& g)
{
    paintOverlayFrame (g, helpOverlay, look, "HOW IT WORKS");

    g.setFont (plainFont (juce::Font::plain, 13.5f));
    for (int k = 0; k < (int) std::size (helpRows); ++k)
    {
        // Row 0 starts at y = 66 and row 3 at 186. The text box is 34 px high, which leaves 6 px
        // before the next row.
        const int y = 66 + 40 * k;
        const auto& row = helpRows[k];
        // A row with a tab takes that tab's colour, which links the help to the colours used in
        // the editor; the general rows have no tab and get cream.
        g.setColour (row.tab ? kindColour (*row.tab) : juce::Colour (palette::cream));
        g.fillEllipse (34.0f, (float) y + 7.0f, 6.0f, 6.0f);
        g.setColour (juce::Colour (palette::lightText));
        g.drawFittedText (row.text, juce::Rectangle<int> (50, y, helpOverlay.getWidth() - 90, 34),
                          juce::Justification::topLeft, 2);
    }
}
} // namespace ui
