// The settings and help overlays and the analyser toolbar through the editor's controls.
#include "support/EditorCommands.h"

using namespace testing_support;

namespace
{
// Tests work the editor's controls and then compare two things: the properties in the processor's
// state tree and what the editor shows. The base class is constructed before the members, so the
// user folders fixture comes first and the processor in h second.
struct SettingsOverlayTest : UserFoldersFixture
{
    // Looked up on each call because reopenEditor replaces the editor. A reference kept from
    // before a reopen would dangle.
    ui::QuorvaneUI& root() { return h->root(); }
    juce::ValueTree& state() { return h->processor.getValueTreeState().state; }
    juce::String status() { return shownStatus (root()); }

    // A new editor on the same processor, as when the host window is closed and opened again.
    void reopenEditor()
    {
        // The old editor is destroyed before the next one is created, so the two never exist
        // together on the processor. Only what the processor holds can reach the new editor, and
        // that is what the tests rely on.
        h->editor.reset();
        h->editor.reset (static_cast<QuorvaneEditor*> (h->processor.createEditor()));
    }

    std::unique_ptr<EditorHarness> h = std::make_unique<EditorHarness>();
};
} // namespace

TEST_F (SettingsOverlayTest, SetupAndHelpShowOneOverlayAtATime)
{
    auto& settings = root().settingsOverlay;
    auto& help = root().helpOverlay;
    EXPECT_FALSE (settings.isVisible());
    EXPECT_FALSE (help.isVisible());

    click (root().setupButton);
    EXPECT_TRUE (settings.isVisible());
    click (root().setupButton);
    EXPECT_FALSE (settings.isVisible());

    // Settings is left open on purpose: pressing help has to hide it without a close click in
    // between.
    click (root().setupButton);
    click (root().helpButton);
    EXPECT_FALSE (settings.isVisible());
    EXPECT_TRUE (help.isVisible());
    click (root().helpCloseButton);
    EXPECT_FALSE (help.isVisible());

    click (root().setupButton);
    click (root().settingsCloseButton);
    EXPECT_FALSE (settings.isVisible());

    // Each overlay lies over the display and above it.
    EXPECT_EQ (settings.getBounds(), root().view.getBounds());
    // JUCE draws children with a higher index later, so a greater index means in front.
    EXPECT_GT (root().getIndexOfChildComponent (&help), root().getIndexOfChildComponent (&root().view));
}

TEST_F (SettingsOverlayTest, ControlsWriteTheirPropertiesAndANewEditorReadsThem)
{
    // The synchronous notification runs the change handler inside this call, so the property can
    // be read on the next line without pumping messages.
    root().speedBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) state()["anaSpeed"], 2);

    root().tiltBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    // The tilt is stored as a slope in dB, not as a list index: entry 1 gives 3.0. The type is
    // checked too, since an integer 3 would compare equal after the cast.
    EXPECT_TRUE (state()["anaTilt"].isDouble());
    EXPECT_EQ ((double) state()["anaTilt"], 3.0);

    root().refreshBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) state()["fps"], 2);

    click (root().tooltipsToggle);
    EXPECT_FALSE ((bool) state()["tooltips"]);

    click (root().inButton);
    EXPECT_FALSE ((bool) state()["anaPre"]);
    root().rangeBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) state()["anaRange"], 3);

    click (root().freezeButton);
    EXPECT_TRUE (root().view.frozen);

    // From here on the values can only come from the processor, because the controls set above are
    // gone.
    reopenEditor();
    EXPECT_EQ (root().speedBox.getText(), "Fast");
    EXPECT_EQ (root().tiltBox.getText(), "3 dB/oct");
    EXPECT_EQ (root().refreshBox.getText(), "30 fps (lightest)");
    EXPECT_FALSE (root().tooltipsToggle.getToggleState());
    EXPECT_FALSE (root().inButton.getToggleState());
    // This button was not touched. It shows that the reopened editor restores the buttons one by
    // one and does not switch them off together.
    EXPECT_TRUE (root().outButton.getToggleState());
    EXPECT_EQ (root().rangeBox.getSelectedItemIndex(), 3);
    EXPECT_FALSE (root().freezeButton.getToggleState()) << "FREEZE is not remembered";
    EXPECT_FALSE (root().view.frozen);
}

TEST_F (SettingsOverlayTest, StoredTiltSelectsByThresholdsAndUnknownIndicesSelectWhatTheyStandFor)
{
    // The entry is not simply the nearest one: 3.9 lies closer to 4.5 but still selects 3 dB/oct.
    // A negative slope falls to the first entry.
    const std::pair<double, const char*> tilts[] = { { 0.0, "0 dB/oct" }, { 0.99, "0 dB/oct" }, { 3.9, "3 dB/oct" },
                                                     { 4.5, "4.5 dB/oct" }, { 5.5, "6 dB/oct" }, { -2.0, "0 dB/oct" } };
    for (const auto& [tilt, text] : tilts)
    {
        // The property is written behind the open editor's back and without an undo manager.
        // Reopening makes the box read it again.
        state().setProperty ("anaTilt", tilt, nullptr);
        reopenEditor();
        EXPECT_EQ (root().tiltBox.getText(), text) << tilt;
    }

    // A speed index beyond the list is the fast speed the display runs at, not an empty box.
    state().setProperty ("anaSpeed", 7, nullptr);
    reopenEditor();
    EXPECT_EQ (root().speedBox.getText(), "Fast");
    // The box must still work after the out-of-range value: a new choice replaces the stored 7
    // with 0.
    root().speedBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ ((int) state()["anaSpeed"], 0);
}

TEST_F (SettingsOverlayTest, SaveAsMyDefaultWritesTheSettingsFile)
{
    root().speedBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    root().tiltBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    root().oversamplingBox.setSelectedItemIndex (2, juce::sendNotificationSync);

    click (root().saveDefaultButton);
    EXPECT_EQ (status(), "Saved: new QUORVANE instances start with these settings");
    // parseXML returns null for a missing or malformed file, so the assertion has to stop the test
    // before the pointer is used.
    const auto xml = juce::parseXML (QuorvaneProcessor::settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QuorvaneSettings");
    // The oversampling box works on the "quality" parameter, and its index 2 is stored as that
    // parameter's value. The tilt below is compared as a number, which leaves its text format
    // open.
    EXPECT_EQ (xml->getStringAttribute ("quality"), "2");
    EXPECT_EQ (xml->getStringAttribute ("anaSpeed"), "0");
    EXPECT_EQ (xml->getDoubleAttribute ("anaTilt"), 6.0);

    // A new instance starts with them.
    QuorvaneProcessor fresh;
    // No editor is opened on this processor, so the defaults must already be loaded when it is
    // constructed.
    EXPECT_EQ ((int) fresh.getValueTreeState().state["anaSpeed"], 0);
    EXPECT_EQ (fresh.rawParameterValue ("quality"), 2.0f);
}

TEST_F (SettingsOverlayTest, SaveAsMyDefaultIntoAFolderThatCannotBeWrittenSaysSo)
{
    // The folder is blocked before the click, so that the save itself fails and the message has to
    // name the file.
    blockFolder (settingsFolder());
    click (root().saveDefaultButton);
    EXPECT_TRUE (status().startsWith ("Not saved: ")) << status();
    EXPECT_TRUE (status().contains ("settings.xml")) << status();
}

TEST_F (SettingsOverlayTest, FactorySettingsRemovesTheFileAndResetsEveryControl)
{
    // Each box is moved off its factory entry first, for example speed to 2 where the factory
    // value is 1. Otherwise the checks after the reset would pass without one.
    root().speedBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    root().tiltBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    root().refreshBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    root().rangeBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    root().oversamplingBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    // The casts give the list one element type, which the deduction of the loop's range needs.
    for (auto* toggle : { (juce::Button*) &root().inButton, (juce::Button*) &root().harmButton, (juce::Button*) &root().tooltipsToggle })
        click (*toggle);
    click (root().saveDefaultButton);
    // Without a file at this point, the later check that it is gone would prove nothing.
    ASSERT_TRUE (QuorvaneProcessor::settingsFile().existsAsFile());

    click (root().factorySettingsButton);
    EXPECT_EQ (status(), "Factory settings restored");
    EXPECT_FALSE (QuorvaneProcessor::settingsFile().exists());

    ASSERT_TRUE (pumpPostedMessages()); // the boxes' change callbacks arrive asynchronously
    EXPECT_EQ (root().speedBox.getText(), "Medium");
    EXPECT_EQ (root().tiltBox.getText(), "4.5 dB/oct");
    EXPECT_EQ (root().refreshBox.getText(), "60 fps (smooth)");
    EXPECT_EQ (root().rangeBox.getSelectedItemIndex(), 1);
    EXPECT_EQ (root().oversamplingBox.getText(), "4x (high quality)");
    for (auto* toggle : { &root().inButton, &root().outButton, &root().scButton, &root().harmButton })
        EXPECT_TRUE (toggle->getToggleState()) << toggle->getButtonText();
    EXPECT_TRUE (root().tooltipsToggle.getToggleState());
    // The properties are read after the pump, so a late change callback that wrote another value
    // back would be noticed.
    EXPECT_EQ ((int) state()["anaSpeed"], 1);
    EXPECT_EQ ((double) state()["anaTilt"], 4.5);
    EXPECT_EQ ((int) state()["anaRange"], 1);
    EXPECT_EQ ((int) state()["fps"], 0);
    EXPECT_TRUE ((bool) state()["anaPre"]);
    EXPECT_TRUE ((bool) state()["tooltips"]);
}

TEST_F (SettingsOverlayTest, FactorySettingsThatCannotRemoveTheSavedDefaultsSaysSo)
{
    // The settings file's place holds a folder with something in it: it cannot be deleted (even by root).
    const auto blocked = QuorvaneProcessor::settingsFile();
    // Creating the inner file also creates its parent folders, so the settings path itself becomes
    // a non-empty folder.
    ASSERT_TRUE (blocked.getChildFile ("inside").create());
    root().speedBox.setSelectedItemIndex (2, juce::sendNotificationSync);

    click (root().factorySettingsButton);
    EXPECT_TRUE (status().startsWith ("Factory settings restored here, but the saved defaults could not be removed")) << status();
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ ((int) state()["anaSpeed"], 1) << "this instance is reset all the same";
}

TEST_F (SettingsOverlayTest, OpenPresetFolderCreatesItAndShowsIt)
{
    juce::Array<juce::File> shown;
    // The hook records the folder it is given, so the test can compare what would be shown.
    root().revealFolder = [&shown] (const juce::File& folder) { shown.add (folder); };
    ASSERT_FALSE (presetFolder().exists());

    click (root().openPresetFolderButton);
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_EQ (shown, juce::Array<juce::File> { presetFolder() });

    root().presetMenuResult (9003, {}); // the preset menu's "Open my presets folder" does the same
    // The folder exists by now, so this also covers showing it when there is nothing to create.
    EXPECT_EQ (shown.size(), 2);
}

TEST_F (SettingsOverlayTest, InformationTextNamesTheResonanceLatencyForTheSampleRate)
{
    const auto text = root().settingsInfoText();
    EXPECT_TRUE (text.startsWith ("Tillmoss QUORVANE 1.5.1\n\nLatency: 0 samples. While RESONANCE is on: 2048 samples")) << text;
    EXPECT_TRUE (text.endsWith ("Presets: Music/Tillmoss Audio/Quorvane Presets.")) << text;

    // The text is built anew on each call: at 96 kHz the same function names 4096 samples instead
    // of 2048.
    h->processor.prepareToPlay (96000.0, 512);
    EXPECT_TRUE (root().settingsInfoText().contains ("While RESONANCE is on: 4096 samples"));
}

TEST_F (SettingsOverlayTest, EscapeHidesBothOverlays)
{
    click (root().helpButton);
    // The key goes straight to the root component, and true means that it was consumed.
    EXPECT_TRUE (root().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (root().helpOverlay.isVisible());
    EXPECT_FALSE (root().settingsOverlay.isVisible());
}
