#pragma once

#include "processor/reference/ReferenceDecoderProcess.h"
#include "ui/widgets/Bars.h"
#include "ui/widgets/CachedText.h"
#include "ui/widgets/FavouriteStar.h"
#include "ui/root/FavouritesStore.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Meter.h"
#include "ui/root/MotionLanes.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/ParameterBox.h"
#include "ui/root/PanelContent.h"
#include "ui/widgets/Pill.h"
#include "ui/widgets/Segmented.h"
#include "ui/display/SpectrumView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <utility>

class QuorvaneProcessor;

namespace ui
{
// The editor's root component: the 1180 x 720 design space with every control of the editor, the tabs,
// the refresh loop driven by the display's vertical sync, the keyboard shortcuts and the status message.
//
// Where the code lives:
//   QuorvaneUI.cpp        construction, layout, tabs, keys, status box, interrupted drags, async guards
//   QuorvaneUIRefresh.cpp onVBlank and tick
//   RootPainting.cpp      paint (background, logo and title, bottom panels)
//   SettingsOverlays.cpp  analyser toolbar, settings and help overlays
//   PresetCommands.cpp    preset arrows and menu, SAVE, favourites, A/B, COPY, UNDO, REDO
//   ReferenceControls.cpp file drop, FROM SC, USE CAPTURED, CAPTURE THIS, RE-LEARN, MATCH
class QuorvaneUI : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    static constexpr int designWidth = 1180;
    static constexpr int designHeight = 720;

    explicit QuorvaneUI (QuorvaneProcessor&);
    ~QuorvaneUI() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Shows a tab; an index (a tab button, a digit key, the saved state) is held to the tabs there are.
    void selectTab (EditorTab);
    void selectTab (int index) { selectTab (tabAt (index)); }
    void showStatus (const juce::String& text, double seconds);
    juce::Rectangle<float> statusBox() const; // where the status message is drawn now
    void onVBlank (double timestampSeconds);
    void tick (double seconds);
    void layoutBottomPanels();

    // Ends every mouse gesture in progress on the knobs and the display, so that no parameter gesture
    // stays open (Escape, Delete, focus loss, tab switch, the editor closing).
    void endInterruptedDrags();

    // The keyboard shortcuts must work again once a popup of the editor has closed: the refresh hands the
    // focus back to the root when the focus left it for a popup that is gone now, unless the user has gone
    // to another application meanwhile.
    void returnFocusAfterPopup (double elapsedSeconds);
    static constexpr double keyboardReturnTime = 0.3; // how long after a popup the editor keeps taking it back

    // The editor takes the keyboard: JUCE's focus, and the display's for the editor's window.
    void takeKeyboardIntoOurWindow();

    // Asynchronous menus and dialogs whose results may arrive after the editor has closed: the result
    // reaches `onResult` only while this root exists, and the root's destructor dismisses what is open.
    void showMenuAsync (juce::PopupMenu menu, juce::Component& target,
                        std::function<void (QuorvaneUI&, int)> onResult);
    void showDialogAsync (std::unique_ptr<juce::AlertWindow> window, std::function<void (QuorvaneUI&, int)> onResult);
    void launchFileChooser (std::unique_ptr<juce::FileChooser> chooser, int chooserFlags,
                            std::function<void (QuorvaneUI&, const juce::FileChooser&)> onResult);

    // Header commands (PresetCommands.cpp).
    std::pair<juce::String, bool> currentPresetName() const;
    void stepPreset (int delta);

    // The preset menu and the user preset files it lists; a user item's result is 10001 + the file's
    // index in userFiles.
    struct PresetMenu
    {
        juce::PopupMenu menu;
        juce::Array<juce::File> userFiles;
    };
    PresetMenu buildPresetMenu();
    void showPresetMenu();
    void presetMenuResult (int result, const juce::Array<juce::File>& shownFiles);
    static juce::Array<juce::File> userPresetFiles(); // the preset folder's presets, sorted by name
    void presetFileChosen (const juce::File&);         // the load chooser's result
    bool loadUserPresetFile (const juce::File&);
    void openPresetFolder();
    void showSaveDialog();
    bool savePresetNamed (const juce::String& typedName); // the SAVE dialog's confirmed name
    void switchSlot (int slot);
    void previousPresetClicked();
    void nextPresetClicked();
    void presetNameClicked();
    void starClicked();
    void saveClicked();
    void slotAClicked();
    void slotBClicked();
    void copyClicked();
    void undoClicked();
    void redoClicked();

    // Reference and MATCH controls (ReferenceControls.cpp).
    void fromSidechainClicked();
    void useCapturedClicked();
    void captureThisClicked();
    void relearnClicked();
    void reportMissingReferenceDecoder(); // once for every analysis that found no decoder to run
    void matchClicked();
    static juce::String matchAmountText (double value);

    // Analyser toolbar and overlays (SettingsOverlays.cpp).
    void setupAnalyserToolbar();
    void setupOverlays();
    void layoutOverlays();
    void paintSettingsOverlay (juce::Graphics&);
    void paintHelpOverlay (juce::Graphics&);
    void saveDefaultClicked();
    juce::String settingsInfoText() const; // the settings overlay's information text
    static juce::StringArray helpTexts();  // the help overlay's rows, top to bottom
    void factorySettingsClicked();

    // A component that draws through a callback: the settings and help overlays.
    class Overlay : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            if (onPaint)
                onPaint (g);
        }

        std::function<void (juce::Graphics&)> onPaint;
    };

    QuorvaneProcessor& processor;
    Look look;
    FavouritesStore favourites { "Quorvane" };
    juce::Image logo;
    juce::TooltipWindow tooltipWindow { this, 600 };

    juce::TextButton prevButton { "<" }, nextButton { ">" }, presetButton, saveButton { "SAVE" },
        slotAButton { "A" }, slotBButton { "B" }, copyButton { "COPY" }, undoButton { "UNDO" },
        redoButton { "REDO" }, setupButton { "SETUP" }, helpButton { "?" };
    tillmoss::FavouriteStar favouriteStar;
    juce::TextButton tabButtons[numTabs];
    EditorTab currentTab = EditorTab::eq;

    SpectrumView view;

    juce::TextButton inButton { "IN" }, outButton { "OUT" }, scButton { "SC" }, harmButton { "HARM" },
        freezeButton { "FREEZE" };
    juce::ComboBox rangeBox;

    juce::TextButton fromScButton { "FROM SC" }, useCapturedButton { "USE CAPTURED" },
        captureButton { "CAPTURE THIS" }, relearnButton { "RE-LEARN" }, matchButton { "MATCH" };
    juce::ComboBox matchBandsBox;
    Knob matchAmountKnob { "AMOUNT", false, juce::Colour (palette::gold) };

    Pill layerOnPill { "ON", true }, layerSoloPill { "SOLO", false }, followPitchPill { "FOLLOW PITCH", false };
    Knob layerLevelKnob { "LEVEL", true, juce::Colour (palette::gold) },
        layerLowKnob { "LOW CUT", false, juce::Colour (palette::gold) },
        layerHighKnob { "HIGH CUT", false, juce::Colour (palette::gold) },
        layerWidthKnob { "WIDTH", false, juce::Colour (palette::gold) },
        layerPunchKnob { "PUNCH", true, juce::Colour (palette::gold) },
        pitchAmountKnob { "AMOUNT", false, juce::Colour (palette::gold) };
    Bars pitchBars;

    Segmented qualitySelector { { "2x", "4x", "8x" } };
    Knob satLayerKnob { "LAYER", true, juce::Colour (palette::gold) };
    Pill satSoloPill { "SOLO", false };

    Pill resoOnPill { "ON", true }, resoListenPill { "LISTEN", false };
    Knob resoKnobs[8] { { "DEPTH", false, juce::Colour (palette::gold) },
                        { "SHARP", false, juce::Colour (palette::gold) },
                        { "SELECT", false, juce::Colour (palette::gold) },
                        { "FOCUS LO", false, juce::Colour (palette::gold) },
                        { "FOCUS HI", false, juce::Colour (palette::gold) },
                        { "ATTACK", false, juce::Colour (palette::gold) },
                        { "RELEASE", false, juce::Colour (palette::gold) },
                        { "LIFT", false, juce::Colour (palette::gold) } };

    MotionLanes motionLanes;

    Knob outputKnob { "OUTPUT", true, juce::Colour (palette::gold) }, mixKnob { "MIX", false, juce::Colour (palette::gold) };
    Pill autoGainPill { "AUTO GAIN", false }, deltaPill { "DELTA", false };
    Meter inMeter, outMeter;

    Overlay settingsOverlay, helpOverlay;
    ParameterBox oversamplingBox;
    juce::ComboBox speedBox, tiltBox, refreshBox;
    juce::ToggleButton tooltipsToggle { "Tooltips" };
    juce::TextButton saveDefaultButton { "SAVE AS MY DEFAULT" }, factorySettingsButton { "FACTORY SETTINGS" },
        openPresetFolderButton { "OPEN PRESET FOLDER" }, settingsCloseButton { "CLOSE" },
        helpCloseButton { "CLOSE" };

    // Shows a folder in the desktop's file manager (replaced in tests, which must not start one).
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::AlertWindow> dialog; // the open SAVE dialog, owned so it cannot outlive the root
    int openMenus = 0;                          // menus shown through showMenuAsync and not yet closed
    bool focusAwayForPopup = false;             // the keyboard focus left the editor for a popup
    bool popupOpen = false;                     // the refresh has seen a popup open, and not yet closed
    juce::Rectangle<int> popupArea;             // where on the screen that popup was
    double keyboardReturnSeconds = 0.0;         // how much longer the editor takes the keyboard back
    bool keyboardWentElsewhere = false;         // ... and, while the popup was open, left this process's windows

    juce::Rectangle<int> leftPanel, rightPanel;
    juce::String toastText;
    double toastSecondsLeft = 0.0;
    juce::Rectangle<int> shownStatusStrip { 0, 96, designWidth, 44 }; // what the countdown last repainted
    double lastVBlankTime = 0.0;
    double frameAccumulator = 0.0, slowAccumulator = 0.0, referenceAccumulator = 0.0;
    int referenceDecoderMissingShown = 0;

    // The band list's labels ("3  1.25 kHz"), rebuilt only when a band's frequency changes.
    CachedText bandListLabels[numBands];

    // What the bottom panels show now, for the current tab.
    panel::Readouts panelReadouts();
    // What the slow refresh last had the panels drawn with; a paint that draws something else marks its
    // panel stale, so that the next refresh repaints it whole.
    panel::Readouts shownPanels;
    bool leftPanelStale = true, rightPanelStale = true;

    juce::VBlankAttachment vblank;

    // Every knob of the root, for ending interrupted drags.
    std::array<Knob*, 18> allKnobs() noexcept;

private:
    void keyboardFocusMoved();
    void noteWhereTheKeyboardIs();
    static bool keyboardIsInOurWindows();
    bool userIsHere() const; // the mouse is over the editor or where the last popup was

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneUI)
};

// The reference name shown on the EQ panel: the state property "matchRefName", empty when absent.
juce::String referenceName (QuorvaneProcessor&);

// What the status box says when a reference file could not be analysed because the decoder could not run: the
// likely cause and what to do about it.
juce::String referenceDecoderFaultText (DecoderFault);

// The file name SAVE gives a typed preset name: trimmed, without control characters, path separators,
// characters other systems refuse or leading dots, and short enough for any file system; empty when
// nothing usable is left. At most 128 characters (and 200 bytes) are kept; `shortened`, when given, tells
// whether the name had to be cut.
juce::String presetNameFromTyped (const juce::String& typed, bool* shortened = nullptr);
} // namespace ui
