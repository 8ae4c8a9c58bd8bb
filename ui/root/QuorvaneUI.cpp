/*
 * Builds the editor's root component, wires its controls to parameters and callbacks, and runs
 * everything that spans several of them. Tab buttons, number keys and the display all lead to
 * selectTab, which stores the tab, informs the view and shows the matching control group.
 * Positions are fixed design coordinates, because the surrounding editor scales the root as a
 * whole. Menus, dialogs and file choosers run asynchronously, and their callbacks check that the
 * root still exists before touching it. A few shared flags remember that a popup took the
 * keyboard, so that returnFocusAfterPopup can fetch it back once the popup has closed.
 */
#include "ui/root/QuorvaneUI.h"

#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateChoices.h"
#include "processor/state/UserFolders.h"
#include "ui/root/StatusBox.h"

#include <BinaryData.h>
#include <utility>

namespace ui
{
namespace
{
const juce::Identifier uiTabProperty { "uiTab" };
const juce::Identifier tooltipsProperty { "tooltips" };

// One entry per tab button. The position in the table is the tab's index: the constructor uses it
// for selectTab and for kindColours, so the entries must stay in the order of the tab indices.
struct TabSpec
{
    const char* text;
    int x, width;
    const char* tooltip;
};

const TabSpec tabSpecs[numTabs] = {
    { "EQ", 12, 50, "EQ: click the display to add EQ bands (bell, shelves, cuts, dynamic, sidechain)" },
    { "HARMONICS", 66, 100, "HARMONICS: click where you want new overtones - clean harmonics of that region, never harsh" },
    { "TRANSIENT", 170, 100, "TRANSIENT: click a region to make its attack punchier / softer and its sustain longer / shorter" },
    { "SATURATION", 274, 108, "SATURATION: click a region to drive it (tube, tape, analog, digital, even, odd)" },
    { "WIDTH", 386, 72, "WIDTH: click a region to make it wider or narrower (side level) - HAAS widens without changing the tone" },
    { "DELAY", 462, 70, "DELAY: click a region to give only that part an echo (tempo-synced, feedback, ping-pong)" },
    { "REVERB", 536, 80, "REVERB: click a region to give only that part a room (size, damping, pre-delay) - the bass stays dry" },
    { "RESONANCE", 620, 102, "RESONANCE: turns ringing frequencies down and (LIFT) pulls weak partials up - a self-adjusting EQ" },
    { "MOTION", 726, 82, "MOTION: every band can follow its own 16-step pattern with the song" },
};

constexpr uint32_t teal = 0xff4fd6c2, pink = 0xffec5a86, violet = 0xffa58cff, liftGreen = 0xff93dc6c;

// A null tooltip means that the constructor leaves the slider's tooltip alone.
struct ResoKnobSpec
{
    const char* parameterId;
    const char* tooltip;
    juce::Rectangle<int> bounds;
};

// The order matters: the constructor gives the knob at index 7 the green accent and the others
// violet, so resoLift must stay last. The first seven stand in a row 70 px apart, from x = 26 to x
// = 446.
const ResoKnobSpec resoKnobSpecs[8] = {
    { "resoDepth", nullptr, { 26, 622, 70, 76 } },
    { "resoSharp", "Higher = only narrow peaks; lower = broader build-ups too", { 96, 622, 70, 76 } },
    { "resoSelect", "Higher = only the most prominent resonances", { 166, 622, 70, 76 } },
    { "resoLo", nullptr, { 236, 622, 70, 76 } },
    { "resoHi", nullptr, { 306, 622, 70, 76 } },
    { "resoAtt", nullptr, { 376, 622, 70, 76 } },
    { "resoRel", nullptr, { 446, 622, 70, 76 } },
    { "resoLift",
      "LIFT: weak harmonics (the notes that ring less than their neighbours) are pulled up - an auto EQ for the quiet partials",
      { 540, 614, 92, 84 } },
};
} // namespace

// Children are first all added and made visible, then wired, and selectTab runs last to hide the
// groups of the other tabs. The motion lanes borrow the view's parameter cache by pointer, so they
// must not use it after the view is gone. The vblank callback passes the time on in seconds,
// converted from JUCE's milliseconds.
QuorvaneUI::QuorvaneUI (QuorvaneProcessor& owner)
    : processor (owner),
      view (owner, look),
      pitchBars (owner, { "pfH2", "pfH3", "pfH4", "pfH5", "pfH6" }, { "2", "3", "4", "5", "6" }),
      motionLanes (-1, nullptr, &owner, &view.params),
      vblank (this, [this] { onVBlank (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    auto& tree = processor.getValueTreeState();

    // 1. look, logo, size
    setLookAndFeel (&look);
    // JUCE does not paint what lies behind an opaque component, so painting the root has to cover
    // its whole area.
    setOpaque (true);
    logo = juce::ImageCache::getFromMemory (BinaryData::tillmosslogo_png, BinaryData::tillmosslogo_pngSize);
    // This calls resized() at once, so the controls have their bounds before they are added below.
    setSize (designWidth, designHeight);

    // 2. children, lowest first
    for (juce::Component* c : { (juce::Component*) &prevButton, (juce::Component*) &nextButton, (juce::Component*) &presetButton,
                                (juce::Component*) &saveButton, (juce::Component*) &slotAButton, (juce::Component*) &slotBButton,
                                (juce::Component*) &copyButton, (juce::Component*) &undoButton, (juce::Component*) &redoButton,
                                (juce::Component*) &setupButton, (juce::Component*) &helpButton, (juce::Component*) &favouriteStar,
                                (juce::Component*) &view, (juce::Component*) &inButton, (juce::Component*) &outButton,
                                (juce::Component*) &scButton, (juce::Component*) &harmButton, (juce::Component*) &freezeButton,
                                (juce::Component*) &rangeBox, (juce::Component*) &fromScButton,
                                (juce::Component*) &useCapturedButton, (juce::Component*) &captureButton,
                                (juce::Component*) &relearnButton, (juce::Component*) &matchButton,
                                (juce::Component*) &matchBandsBox, (juce::Component*) &matchAmountKnob,
                                (juce::Component*) &layerOnPill, (juce::Component*) &layerSoloPill,
                                (juce::Component*) &followPitchPill, (juce::Component*) &layerLevelKnob,
                                (juce::Component*) &layerLowKnob, (juce::Component*) &layerHighKnob,
                                (juce::Component*) &layerWidthKnob, (juce::Component*) &layerPunchKnob,
                                (juce::Component*) &pitchAmountKnob, (juce::Component*) &pitchBars,
                                (juce::Component*) &qualitySelector, (juce::Component*) &satLayerKnob,
                                (juce::Component*) &satSoloPill, (juce::Component*) &resoOnPill,
                                (juce::Component*) &resoListenPill })
        addAndMakeVisible (c);
    for (auto& knob : resoKnobs)
        addAndMakeVisible (knob);
    for (juce::Component* c : { (juce::Component*) &motionLanes, (juce::Component*) &outputKnob, (juce::Component*) &mixKnob,
                                (juce::Component*) &autoGainPill, (juce::Component*) &deltaPill, (juce::Component*) &inMeter,
                                (juce::Component*) &outMeter })
        addAndMakeVisible (c);
    // The overlays share the view's bounds and are added after it, so they cover it once shown.
    // addChildComponent, unlike addAndMakeVisible, leaves them hidden.
    addChildComponent (settingsOverlay);
    addChildComponent (helpOverlay);

    // 3. display status
    view.onStatus = [this] (const juce::String& text) { showStatus (text, 2.5); };

    // 4. tabs
    for (int i = 0; i < numTabs; ++i)
    {
        auto& tabButton = tabButtons[i];
        tabButton.setButtonText (tabSpecs[i].text);
        tabButton.setTooltip (tabSpecs[i].tooltip);
        tabButton.getProperties().set (props::tab, true);
        tabButton.getProperties().set (props::accent, (int) kindColours[i]);
        tabButton.onClick = [this, i] { selectTab (i); };
        addAndMakeVisible (tabButton);
    }

    // 5. selection links between the display and the motion lanes
    view.onSelect = [this] (int band)
    {
        motionLanes.highlightBand = band;
        motionLanes.repaint();
    };
    // The display owns the selection: a lane click goes to the view, and highlightBand is updated
    // here from the view's side, by the callback above and by selectTab.
    motionLanes.onSelect = [this] (int band) { view.selectBand (band); };
    view.onTabChange = [this] (int tab) { selectTab (tab); };

    // 6. header
    prevButton.onClick = [this] { previousPresetClicked(); };
    nextButton.onClick = [this] { nextPresetClicked(); };
    presetButton.onClick = [this] { presetNameClicked(); };
    presetButton.setTooltip ("Presets: factory groups, FAVOURITES and MY PRESETS");
    presetButton.getProperties().set (props::preset, true);
    saveButton.onClick = [this] { saveClicked(); };
    saveButton.setTooltip ("Save the current sound as one of MY PRESETS");
    favouriteStar.onClick = [this] { starClicked(); };
    // A click must not flip the button's lit state by itself; which slot is active is decided by
    // the processor when switchSlot runs.
    slotAButton.setClickingTogglesState (false);
    slotBButton.setClickingTogglesState (false);
    slotAButton.onClick = [this] { slotAClicked(); };
    slotBButton.onClick = [this] { slotBClicked(); };
    copyButton.onClick = [this] { copyClicked(); };
    copyButton.setTooltip ("Copy this slot into the other (A/B compare)");
    undoButton.onClick = [this] { undoClicked(); };
    redoButton.onClick = [this] { redoClicked(); };
    // setupButton and helpButton: setupOverlays

    // 7. analyser toolbar
    setupAnalyserToolbar();

    // 8. EQ group
    fromScButton.onClick = [this] { fromSidechainClicked(); };
    useCapturedButton.onClick = [this] { useCapturedClicked(); };
    captureButton.onClick = [this] { captureThisClicked(); };
    relearnButton.onClick = [this] { relearnClicked(); };
    matchButton.onClick = [this] { matchClicked(); };
    captureButton.setTooltip ("Save this track's spectrum so QUORVANE on another track can match to it");
    relearnButton.setTooltip ("Forget what was learnt about this track and listen again");
    matchButton.setTooltip ("Write EQ bands that move this track toward the reference (into free bands, undoable)");
    // The item ids are the band counts themselves. JUCE reserves id 0 for "nothing selected", so
    // it cannot be used for an entry.
    matchBandsBox.addItem ("4 bands", 4);
    matchBandsBox.addItem ("6 bands", 6);
    matchBandsBox.addItem ("8 bands", 8);
    matchBandsBox.setSelectedId (6, juce::dontSendNotification);
    // This knob is not attached to a parameter here. Its range, its starting value of 0.7 and its
    // text are therefore set by hand, and the starting value is set without notifying listeners.
    matchAmountKnob.slider.setRange (0.1, 1.0, 0.01);
    matchAmountKnob.slider.setValue (0.7, juce::dontSendNotification);
    matchAmountKnob.slider.textFromValueFunction = [] (double value) { return matchAmountText (value); };

    // 9. HARMONICS, SATURATION and RESONANCE groups, output strip
    const auto tealColour = juce::Colour (teal);
    layerOnPill.attach (tree, "layerOn");
    layerOnPill.setTooltip ("Every generated overtone (HARMONICS + SATURATION bands + pitch follow) goes through this layer");
    layerSoloPill.attach (tree, "layerSolo");
    layerSoloPill.getProperties().set (props::accent, (int) teal);
    layerSoloPill.setTooltip ("Hear only the generated overtones");
    followPitchPill.attach (tree, "pfOn");
    followPitchPill.getProperties().set (props::accent, (int) teal);
    followPitchPill.setTooltip ("Follow pitch: detects the note and adds its exact 2nd-6th harmonics (bass on small speakers, fuller leads)");

    const std::pair<Knob*, const char*> layerKnobs[] = { { &layerLevelKnob, "layerDb" }, { &layerLowKnob, "layerLow" },
                                                         { &layerHighKnob, "layerHigh" }, { &layerWidthKnob, "layerWidth" },
                                                         { &layerPunchKnob, "layerPunch" }, { &pitchAmountKnob, "pfAmount" } };
    for (auto& [knob, id] : layerKnobs)
    {
        knob->attach (tree, id);
        knob->setAccent (tealColour);
    }
    // These two calls must follow the loop, which gives every knob in it the plain teal. Hue is
    // measured as a fraction of a full turn, so 0.05 shifts it by 18 degrees, one way for the low
    // knob and the other way for the high one.
    layerLowKnob.setAccent (tealColour.withRotatedHue (-0.05f));
    layerHighKnob.setAccent (tealColour.withRotatedHue (0.05f));
    layerPunchKnob.slider.setTooltip ("+ = overtones on the attacks, - = on the sustain");
    pitchBars.accentColour = tealColour;
    pitchBars.setTooltip ("Level of each harmonic (2nd ... 6th) the pitch follower generates - drag to draw");

    // The same parameter as layerLevelKnob on the HARMONICS tab: both knobs move one value. The
    // two SOLO pills share "layerSolo" in the same way.
    satLayerKnob.attach (tree, "layerDb");
    satLayerKnob.setAccent (juce::Colour (pink));
    // The selector is configured through plain fields, and assigning them triggers no redraw,
    // hence the explicit repaint at the end.
    qualitySelector.processor = &processor;
    qualitySelector.paramId = "quality";
    qualitySelector.accentColour = juce::Colour (pink);
    qualitySelector.setTooltip ("Oversampling of every generated overtone: 2x light CPU, 4x clean, 8x maximum");
    qualitySelector.repaint();
    satSoloPill.attach (tree, "layerSolo");
    satSoloPill.getProperties().set (props::accent, (int) pink);

    resoOnPill.attach (tree, "resoOn");
    resoOnPill.setTooltip ("Resonance control: finds ringing frequencies in real time and turns them down (adds latency while on)");
    resoListenPill.attach (tree, "resoListen");
    resoListenPill.getProperties().set (props::accent, (int) violet);
    resoListenPill.setTooltip ("Listen only to what RESONANCE changes");
    for (int i = 0; i < 8; ++i)
    {
        resoKnobs[i].attach (tree, resoKnobSpecs[i].parameterId);
        resoKnobs[i].setAccent (juce::Colour (i == 7 ? liftGreen : violet));
        if (resoKnobSpecs[i].tooltip != nullptr)
            resoKnobs[i].slider.setTooltip (resoKnobSpecs[i].tooltip);
    }

    outputKnob.attach (tree, "out");
    outputKnob.setAccent (juce::Colour (palette::cream));
    mixKnob.attach (tree, "mix");
    mixKnob.setAccent (juce::Colour (palette::cream));
    autoGainPill.attach (tree, "autoGain");
    autoGainPill.setTooltip ("Measures in and out loudness and keeps them equal: judge the tone, not the volume");
    deltaPill.attach (tree, "delta");
    deltaPill.setTooltip ("Hear only the difference QUORVANE makes");
    inMeter.label = "IN";
    outMeter.label = "OUT";

    // 10. overlays, tooltip delay
    setupOverlays();
    // Switched-off tooltips are done with a delay: 1,000,000 ms is nearly 17 minutes of hovering,
    // so in practice no tip appears.
    tooltipWindow.setMillisecondsBeforeTipAppears ((bool) processor.stateProperty (tooltipsProperty, true) ? 600 : 1000000);

    // 11. preset name
    presetButton.setButtonText (currentPresetName().first);

    // 12., 13.
    setWantsKeyboardFocus (true);
    // Must come last: up to here the controls of several tabs are visible on top of each other,
    // and this call hides those that do not belong to the restored tab.
    selectTab (processor.stateChoice (StateChoice::editorTab));
}

QuorvaneUI::~QuorvaneUI()
{
    // Nothing open may outlive the root: no gesture, no menu, no dialog, no chooser callback.
    endInterruptedDrags();
    // dismissAllActiveMenus closes every JUCE menu in the process, including those of another
    // instance's editor, so it is called only while this root has one open. The menu callbacks may
    // arrive after the root is gone; their SafePointer is null then.
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
    // The dialog goes before the look is detached, because the SAVE dialog uses the root's look
    // for as long as it exists.
    dialog.reset();
    fileChooser.reset();
    // JUCE requires that no component still refers to a look-and-feel object when that object is
    // destroyed, so the root lets go of it here.
    setLookAndFeel (nullptr);
}

// The list that endInterruptedDrags walks through. A new knob has to be added here, and the array
// size raised with it; otherwise a drag on it would stay open when the tab changes or the focus
// leaves.
std::array<Knob*, 18> QuorvaneUI::allKnobs() noexcept
{
    return { &matchAmountKnob, &layerLevelKnob, &layerLowKnob, &layerHighKnob, &layerWidthKnob, &layerPunchKnob,
             &pitchAmountKnob, &satLayerKnob, &resoKnobs[0], &resoKnobs[1], &resoKnobs[2], &resoKnobs[3],
             &resoKnobs[4], &resoKnobs[5], &resoKnobs[6], &resoKnobs[7], &outputKnob, &mixKnob };
}

// Closes open drag gestures before something pulls the controls away from under the mouse: a tab
// change, a lost focus, undo, Escape or the end of the editor. It is also called when nothing is
// being dragged, so each cancelDrag has to cope with that.
void QuorvaneUI::endInterruptedDrags()
{
    for (auto* knob : allKnobs())
        knob->cancelDrag();
    view.cancelDrag();
}

// Keyboard focus leaving the editor (another window, another application) ends the drag; focus
// moving between the editor's own controls does not.
void QuorvaneUI::focusLost (FocusChangeType)
{
    keyboardFocusMoved();
}

// JUCE calls this both when a child gains the focus and when it loses it. No distinction is
// needed, as keyboardFocusMoved asks where the focus is now.
void QuorvaneUI::focusOfChildComponentChanged (FocusChangeType)
{
    keyboardFocusMoved();
}

void QuorvaneUI::keyboardFocusMoved()
{
    // The argument true includes the children, so a move from a knob to a text field, for
    // instance, stops here and interrupts nothing.
    if (hasKeyboardFocus (true))
        return;

    endInterruptedDrags();
    // A popup (menu, combo-box list, dialog) takes the keyboard while it is open, and on X11 the focus
    // does not come back when it closes: remember to take it back then.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 && ! focusAwayForPopup)
    {
        // Set once per popup: while the flag stands, further focus changes do not get here and so
        // cannot erase a keyboardWentElsewhere noted in the meantime.
        focusAwayForPopup = true;
        keyboardWentElsewhere = false;
    }
}

// Goes through all JUCE windows of the process, not just the editor's own, so a focused menu or
// dialog window counts as ours too.
bool QuorvaneUI::keyboardIsInOurWindows()
{
    // Asked of the display: JUCE's idea of the foreground process can miss a click into another window.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer->isFocused())
            return true;
    return false;
}

// Sets the flag but never clears it: once the keyboard was seen outside our windows, that stays
// noted until the popup has been dealt with. It is asked while a popup is open and again when a
// menu is dismissed, because the click that closes a menu may be the one that leaves the editor.
void QuorvaneUI::noteWhereTheKeyboardIs()
{
    if (focusAwayForPopup && ! keyboardIsInOurWindows())
        keyboardWentElsewhere = true;
}

// Needs to be called repeatedly, with the seconds since the last call, since it works by comparing
// the present with flags from earlier calls. While a modal component is open, it records the
// popup's area and where the keyboard is. The first call after it has closed decides whether to
// take the keyboard back, and the following calls repeat that for a short time.
void QuorvaneUI::returnFocusAfterPopup (double elapsedSeconds)
{
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        if (auto* popup = juce::Component::getCurrentlyModalComponent())
        {
            // On the first sight of a popup an older note is dropped; from then on only what
            // happens while this popup is open counts.
            if (! popupOpen)
                keyboardWentElsewhere = false;
            popupOpen = true;
            // Stored in screen coordinates, because userIsHere needs the area after the popup
            // itself is gone.
            popupArea = popup->getScreenBounds();
        }
        // A new popup ends the retaking still running from the previous one; otherwise the editor
        // would pull the keyboard away from it.
        keyboardReturnSeconds = 0.0;
        noteWhereTheKeyboardIs();
        return;
    }

    // The single | is deliberate: both exchanges must run so that both flags are cleared. With ||
    // a true popupOpen would skip the second one, and the next call would treat the popup as
    // closed once more.
    if (std::exchange (popupOpen, false) | std::exchange (focusAwayForPopup, false))
    {
        // A click into another application closes the popup too, and the keyboard belongs to that
        // application then: a plug-in never takes it from there. A pick in the popup, or anything the user did
        // in the editor, brings it back.
        if (std::exchange (keyboardWentElsewhere, false) || ! isShowing())
            return;
        // Without a sign that the user is still here, meaning the mouse over the editor or the
        // former popup, a focused window of ours or our process in front, the keyboard stays where
        // it is.
        if (! (userIsHere() || keyboardIsInOurWindows() || juce::Process::isForegroundProcess()))
            return;
        takeKeyboardIntoOurWindow();
        keyboardReturnSeconds = keyboardReturnTime;
        return;
    }

    // A window manager hands the keyboard to the host's window as the popup's window goes, a moment after it
    // has gone: for a short while, the editor takes it back as long as the user is still here.
    if (keyboardReturnSeconds > 0.0)
    {
        // The remaining time may drop below zero; the test above ends the retaking then. If the
        // mouse leaves, only the grabbing pauses, while the time runs on.
        keyboardReturnSeconds -= elapsedSeconds;
        if (userIsHere())
            takeKeyboardIntoOurWindow();
    }
}

// Judged by the mouse position alone. popupArea is that of the last popup seen, so a pick in a
// list reaching beyond the editor still counts.
bool QuorvaneUI::userIsHere() const
{
    const auto mouse = juce::Desktop::getMousePosition();
    return popupArea.contains (mouse) || getScreenBounds().contains (mouse);
}

// JUCE asks the display for the keyboard only when its focus moves from one component to another: while JUCE
// still counts the editor as focused, the keyboard would stay where the window manager put it (the host's
// window). The editor's window asks the display itself then.
void QuorvaneUI::takeKeyboardIntoOurWindow()
{
    if (! hasKeyboardFocus (true))
    {
        grabKeyboardFocus(); // asks the display too
        return;
    }
    // The isFocused test also keeps the repeated calls from returnFocusAfterPopup from sending a
    // new request each time once the window has the keyboard.
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
    {
        peer->grabFocus();
        // Asking the display where the keyboard is now also sends the request at once: left in the output
        // queue, it would wait for the next event while the keys already go elsewhere.
        peer->isFocused();
    }
}

// Uses constants and never the current size: QuorvaneEditor gives the root its design size and
// applies a scaling transform, so every position is in 1180 x 720 units.
void QuorvaneUI::resized()
{
    // The star lies inside the preset button (692 to 718 within 450 to 720). It gets its clicks
    // because it was added after the button and is therefore above it.
    const std::pair<juce::Component*, juce::Rectangle<int>> header[] = {
        { &prevButton, { 420, 12, 26, 28 } },   { &presetButton, { 450, 12, 270, 28 } },
        { &favouriteStar, { 692, 12, 26, 28 } }, { &nextButton, { 724, 12, 26, 28 } },
        { &saveButton, { 756, 12, 58, 28 } },    { &slotAButton, { 836, 12, 30, 28 } },
        { &slotBButton, { 868, 12, 30, 28 } },   { &copyButton, { 902, 12, 54, 28 } },
        { &undoButton, { 966, 12, 52, 28 } },    { &redoButton, { 1020, 12, 52, 28 } },
        { &setupButton, { 1078, 12, 62, 28 } },  { &helpButton, { 1144, 12, 26, 28 } },
        { &inButton, { 822, 58, 38, 22 } },     { &outButton, { 863, 58, 38, 22 } },
        { &scButton, { 904, 58, 38, 22 } },     { &harmButton, { 945, 58, 50, 22 } },
        { &freezeButton, { 998, 58, 62, 22 } }, { &rangeBox, { 1068, 58, 100, 22 } },
        { &view, { 12, 90, 1156, 486 } },       { &settingsOverlay, { 12, 90, 1156, 486 } },
        { &helpOverlay, { 12, 90, 1156, 486 } },
    };
    for (const auto& [component, bounds] : header)
        component->setBounds (bounds);
    for (int i = 0; i < numTabs; ++i)
        tabButtons[i].setBounds (tabSpecs[i].x, 55, tabSpecs[i].width, 28);

    layoutOverlays();
    layoutBottomPanels();
}

// Groups of different tabs overlap on purpose: layerOnPill and resoOnPill, for example, have
// identical bounds. This works because selectTab shows one tab's group at a time. The output strip
// in the right panel belongs to no tab and stays visible. Both panels end at y = 710, and the
// right one ends at x = 1168, flush with the display.
void QuorvaneUI::layoutBottomPanels()
{
    leftPanel = { 12, 584, 942, 126 };
    rightPanel = { 962, 584, 206, 126 };

    const std::pair<juce::Component*, juce::Rectangle<int>> groups[] = {
        { &fromScButton, { 26, 618, 124, 24 } },    { &useCapturedButton, { 156, 618, 124, 24 } },
        { &captureButton, { 286, 618, 124, 24 } },  { &relearnButton, { 416, 618, 124, 24 } },
        { &matchAmountKnob, { 26, 652, 58, 48 } },  { &matchBandsBox, { 94, 663, 110, 26 } },
        { &matchButton, { 212, 662, 120, 28 } },
        // SOLO sits right of the painted layer level (250..340) instead of over it.
        { &layerOnPill, { 26, 594, 44, 22 } },      { &layerSoloPill, { 342, 594, 54, 22 } },
        { &followPitchPill, { 406, 594, 150, 24 } },
        { &layerLevelKnob, { 26, 622, 70, 76 } },   { &layerLowKnob, { 96, 622, 70, 76 } },
        { &layerHighKnob, { 166, 622, 70, 76 } },   { &layerWidthKnob, { 236, 622, 70, 76 } },
        // The pitch AMOUNT knob and the harmonic bars start with the knob row, so that both end inside
        // the left panel (its content ends at 700).
        { &layerPunchKnob, { 306, 622, 70, 76 } },  { &pitchAmountKnob, { 406, 622, 64, 70 } },
        { &pitchBars, { 478, 622, 220, 74 } },
        { &satLayerKnob, { 26, 618, 70, 76 } },     { &qualitySelector, { 110, 618, 200, 24 } },
        { &satSoloPill, { 110, 652, 70, 24 } },
        { &resoOnPill, { 26, 594, 44, 22 } },       { &resoListenPill, { 308, 594, 62, 22 } },
        { &motionLanes, { 26, 614, 914, 88 } },
        { &outputKnob, { 972, 616, 58, 58 } },      { &mixKnob, { 1030, 616, 58, 58 } },
        { &autoGainPill, { 1094, 616, 64, 24 } },   { &deltaPill, { 1094, 648, 64, 24 } },
        { &inMeter, { 972, 678, 186, 8 } },         { &outMeter, { 972, 690, 186, 8 } },
    };
    for (const auto& [component, bounds] : groups)
        component->setBounds (bounds);
    for (int i = 0; i < 8; ++i)
        resoKnobs[i].setBounds (resoKnobSpecs[i].bounds);
}

// The one place where the tab changes. It updates currentTab, the stored property, the buttons,
// the view and the control groups together, so none of them should be changed separately.
void QuorvaneUI::selectTab (EditorTab tab)
{
    // A knob drag on the group that is about to hide must not leave its gesture open.
    endInterruptedDrags();

    currentTab = tab;
    processor.setStateProperty (uiTabProperty, tabIndex (currentTab));

    // Without dontSendNotification, a changed toggle state would fire the button's onClick, which
    // calls selectTab again.
    for (int i = 0; i < numTabs; ++i)
        tabButtons[i].setToggleState (i == tabIndex (currentTab), juce::dontSendNotification);

    view.setTab (currentTab);

    // Visibility is worked out afresh from the current tab, so the previous one need not be known.
    // On TRANSIENT, WIDTH, DELAY and REVERB all of the groups below are hidden. A control missing
    // from its list would stay visible on every tab, because the constructor makes it visible.
    const auto show = [] (bool visible, std::initializer_list<juce::Component*> group)
    {
        for (auto* c : group)
            c->setVisible (visible);
    };
    show (currentTab == EditorTab::eq, { &fromScButton, &useCapturedButton, &captureButton, &relearnButton, &matchButton,
                             &matchBandsBox, &matchAmountKnob });
    show (currentTab == EditorTab::harmonics, { &layerOnPill, &layerSoloPill, &followPitchPill, &layerLevelKnob, &layerLowKnob,
                             &layerHighKnob, &layerWidthKnob, &layerPunchKnob, &pitchAmountKnob, &pitchBars });
    show (currentTab == EditorTab::saturation, { &qualitySelector, &satLayerKnob, &satSoloPill });
    show (currentTab == EditorTab::resonance, { &resoOnPill, &resoListenPill });
    for (auto& knob : resoKnobs)
        knob.setVisible (currentTab == EditorTab::resonance);
    motionLanes.setVisible (currentTab == EditorTab::motion);

    // Read after view.setTab, so that the lanes show the selection as the view has left it.
    motionLanes.highlightBand = view.selectedBand;
    repaint();
}

// There is one message at a time: a new one replaces the old text and restarts its time, so
// nothing queues up.
void QuorvaneUI::showStatus (const juce::String& text, double seconds)
{
    toastText = text;
    toastSecondsLeft = seconds;
    repaint();
}

// The status message lies over the top of the display, unless the open card or the selected band's node is
// there: then just below a card at the top, or else just above a card at the bottom, so that neither hides the
// other nor the node the user works on.
juce::Rectangle<float> QuorvaneUI::statusBox() const
{
    const auto usual = statusBoxBounds (toastText);
    const auto origin = view.getPosition().toFloat();

    // Both start out empty, and an empty rectangle intersects nothing, so a missing card or node
    // puts no limit on the position. If both panels were visible, the motion panel's bounds would
    // count.
    juce::Rectangle<float> card, node;
    for (const juce::Component* c : { (const juce::Component*) &view.nodePanel, (const juce::Component*) &view.motionPanel })
        if (c->isVisible())
            card = c->getBounds().toFloat() + origin;
    // The node position is relative to the view, the box relative to the root, hence the added
    // origin.
    if (view.selectedBand >= 0 && view.isBandShown (view.selectedBand))
        node = juce::Rectangle<float> (24.0f, 24.0f).withCentre (view.nodePosition (view.selectedBand) + origin);

    // The display spans y = 90 to 576. A card from 100 to 300 puts the box at 308; a card from 400
    // to 560 leaves too little room below, so the box ends at 392. Without a card the second and
    // third tries, at 8 and above 0, lie outside the display, and the usual place is returned even
    // if the node is there.
    const auto display = view.getBounds().toFloat();
    for (const float y : { usual.getY(), card.getBottom() + 8.0f, card.getY() - 8.0f - usual.getHeight() })
    {
        const auto box = usual.withY (y);
        if (display.contains (box) && ! box.intersects (card) && ! box.intersects (node))
            return box;
    }
    return usual;
}

// Runs after the children have been painted, which is what puts the message on top of the display.
void QuorvaneUI::paintOverChildren (juce::Graphics& g)
{
    if (toastSecondsLeft <= 0.0 || toastText.isEmpty())
        return;

    const auto font = statusFont();
    // Opaque until the last 0.35 s, then a linear fade: with 0.175 s left, alpha is 0.5 and the
    // border, at 0.6 of it, 0.3.
    const float alpha = (float) juce::jmin (toastSecondsLeft / 0.35, 1.0);
    const auto box = statusBox();

    g.setColour (juce::Colour (palette::tooltipPanel).withAlpha (alpha));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (kindColour (currentTab).withAlpha (0.6f * alpha));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setColour (juce::Colour (palette::cream).withAlpha (alpha));
    g.setFont (font);
    g.drawText (toastText, box, juce::Justification::centred, true);
}

// Returning true consumes the key; false lets it travel on, in the end to the host. Shortcuts with
// modifiers are therefore tested first, and whatever remains with a modifier is passed on before
// the number keys are looked at.
bool QuorvaneUI::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool noModifier = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    const int code = key.getKeyCode();
    const bool isDelete = code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey;

    // Without a selected band the key is not consumed, so Delete and Backspace remain available to
    // the host.
    if (isDelete && noModifier && view.selectedBand >= 0)
    {
        endInterruptedDrags();
        view.deleteSelectedBands();
        return true;
    }

    const auto letter = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    // Either the key code, in upper or lower case, or the typed character is enough, since with a
    // modifier held the character may not be a plain letter.
    const bool isZ = code == 'Z' || code == 'z' || letter == 'Z';
    const bool isA = code == 'A' || code == 'a' || letter == 'A';
    if (mods.isCommandDown() && isZ)
    {
        // An open drag is finished first, so that its gesture does not reach across the undo or
        // redo step.
        endInterruptedDrags();
        if (mods.isShiftDown())
            redoClicked();
        else
            undoClicked();
        return true;
    }
    // On RESONANCE the shortcut is not taken: it falls through to the modifier test below and is
    // passed on.
    if (mods.isCommandDown() && isA && currentTab != EditorTab::resonance)
    {
        view.selectAll();
        return true;
    }
    if (code == juce::KeyPress::escapeKey && noModifier)
    {
        endInterruptedDrags();
        view.closeBandPanels();
        view.repaint();
        settingsOverlay.setVisible (false);
        helpOverlay.setVisible (false);
        return true;
    }
    if (! noModifier)
        return false;
    // The digit maps straight to the tab index: '1' gives 0 (EQ) and '9' gives 8 (MOTION).
    if (code >= '1' && code <= '9')
    {
        selectTab (code - '1');
        return true;
    }
    return false;
}

// Opens a menu below the target and returns at once. onResult receives the chosen id, or 0 if the
// menu was dismissed, so callers have to handle 0 themselves.
void QuorvaneUI::showMenuAsync (juce::PopupMenu menu, juce::Component& target,
                                std::function<void (QuorvaneUI&, int)> onResult)
{
    // Paired with the decrement in the callback, which JUCE also calls on dismissal; the
    // destructor relies on this count.
    ++openMenus;
    menu.setLookAndFeel (&look); // a menu is a window of its own, outside the root's look
    juce::Component::SafePointer<QuorvaneUI> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safeThis, onResult = std::move (onResult)] (int result)
                        {
                            if (safeThis == nullptr)
                                return;
                            --safeThis->openMenus;
                            if (result == 0) // dismissed, perhaps by a click into another application
                                safeThis->noteWhereTheKeyboardIs();
                            // Last on purpose: onResult may do anything, even close the editor, so
                            // nothing touches the root after it.
                            if (onResult)
                                onResult (*safeThis, result);
                        });
}

// Takes ownership of the dialog and shows it modally. There is one dialog at a time: a second call
// destroys the first, and passing null just closes the open one.
void QuorvaneUI::showDialogAsync (std::unique_ptr<juce::AlertWindow> window,
                                  std::function<void (QuorvaneUI&, int)> onResult)
{
    dialog = std::move (window);
    if (dialog == nullptr)
        return;

    juce::Component::SafePointer<QuorvaneUI> safeThis (this);
    // Kept for comparison, never dereferenced: it tells the callback whether its dialog is still
    // the current one or has been replaced or closed.
    auto* shown = dialog.get();
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safeThis, shown, onResult = std::move (onResult)] (int result)
                                       {
                                           if (safeThis == nullptr || safeThis->dialog.get() != shown)
                                               return;
                                           // Runs while the dialog still exists, because the
                                           // handler may read from it, as SAVE does with the typed
                                           // name.
                                           if (onResult)
                                               onResult (*safeThis, result);
                                           // Checked again because onResult may have closed the
                                           // editor or opened another dialog, which must not be
                                           // destroyed here. The final false leaves deletion to
                                           // the unique_ptr; with true JUCE would delete the
                                           // window as well.
                                           if (safeThis != nullptr && safeThis->dialog.get() == shown)
                                               safeThis->dialog.reset();
                                       }),
                             false);
}

// The chooser is held in a member because it has to outlive this call: destroying a
// juce::FileChooser ends its browser. Opening a second one therefore replaces the first.
void QuorvaneUI::launchFileChooser (std::unique_ptr<juce::FileChooser> chooser, int chooserFlags,
                                    std::function<void (QuorvaneUI&, const juce::FileChooser&)> onResult)
{
    fileChooser = std::move (chooser);
    if (fileChooser == nullptr)
        return;

    // JUCE's browser reads user-dirs.dirs as it is built, blocking and whole: a FIFO there would hang the host.
    if (! userFolders::juceMayReadUserDirs())
    {
        // Dropped at once, so that no chooser that was never launched stays behind; the status
        // message names the file that is in the way.
        fileChooser.reset();
        showStatus (statusNaming ("No file browser: ", userFolders::userDirsFile().getFullPathName(),
                                  userFolders::userDirsTooLarge() ? " is too large" : " is not a readable file"),
                    4.0);
        return;
    }

    juce::Component::SafePointer<QuorvaneUI> safeThis (this);
    // JUCE also calls this after a cancel, with an empty result, so onResult must check the file
    // it gets, as presetFileChosen does.
    fileChooser->launchAsync (chooserFlags, [safeThis, onResult = std::move (onResult)] (const juce::FileChooser& fc)
                              {
                                  if (safeThis != nullptr && onResult)
                                      onResult (*safeThis, fc);
                              });
}
} // namespace ui

