// Menus, dialogs and file choosers that the editor opens asynchronously: their results must never reach
// an editor that has closed, and nothing of them may outlive it. They need a display (a window opens).
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

// The processor's editor in its own window on the desktop.
std::unique_ptr<QuorvaneEditor> openWindow (QuorvaneProcessor& processor)
{
    std::unique_ptr<QuorvaneEditor> editor (static_cast<QuorvaneEditor*> (processor.createEditor()));
    editor->addToDesktop (0);
    editor->setVisible (true);
    return editor;
}
} // namespace

TEST (EditorAsyncGuard, MenuResultAfterTheEditorClosedDoesNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    QuorvaneProcessor processor;
    int calls = 0;
    {
        auto editor = openWindow (processor);
        juce::PopupMenu menu;
        menu.addItem (1, "one");
        editor->root.showMenuAsync (menu, editor->root.presetButton, [&] (ui::QuorvaneUI&, int) { ++calls; });
        EXPECT_EQ (editor->root.openMenus, 1);
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpUntil ([&] { return calls == 1 && editor->root.openMenus == 0; }));
        EXPECT_EQ (calls, 1); // a result while the editor is open reaches it
        EXPECT_EQ (editor->root.openMenus, 0);

        // Shown, and the editor closes before the menu's result arrives.
        editor->root.showMenuAsync (menu, editor->root.presetButton, [&] (ui::QuorvaneUI&, int) { ++calls; });
    }
    ASSERT_TRUE (pumpPostedMessages() && pumpPostedMessages()); // what the closing posted, and what that posted
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()); // nothing left open
}

TEST (EditorAsyncGuard, DialogIsOwnedByTheEditorAndItsResultNeverOutlivesIt)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    QuorvaneProcessor processor;
    int calls = 0;
    juce::Component::SafePointer<juce::Component> dialog;
    {
        auto editor = openWindow (processor);
        auto window = std::make_unique<juce::AlertWindow> ("Save preset", "Name for MY PRESETS:", juce::MessageBoxIconType::NoIcon);
        window->setLookAndFeel (&editor->root.look);
        window->addButton ("CANCEL", 0);
        dialog = window.get();
        editor->root.showDialogAsync (std::move (window), [&] (ui::QuorvaneUI&, int) { ++calls; });
        EXPECT_TRUE (pumpUntil ([&] { return dialog != nullptr && dialog->isCurrentlyModal(); }));
    }
    EXPECT_EQ (dialog, nullptr); // closed with the editor, not left on screen with a dead look
    ASSERT_TRUE (pumpPostedMessages() && pumpPostedMessages());
    EXPECT_EQ (calls, 0);
}

TEST (EditorAsyncGuard, SaveDialogClosesWithTheEditor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    QuorvaneProcessor processor;
    juce::Component::SafePointer<juce::Component> dialog;
    {
        auto editor = openWindow (processor);
        editor->root.showSaveDialog();
        dialog = editor->root.dialog.get();
        ASSERT_TRUE (pumpPostedMessages());
        ASSERT_NE (dialog, nullptr);
    }
    EXPECT_EQ (dialog, nullptr);
    ASSERT_TRUE (pumpPostedMessages() && pumpPostedMessages());
    EXPECT_FALSE (QuorvaneProcessor::presetFolder().exists() && QuorvaneProcessor::presetFolder().getNumberOfChildFiles (juce::File::findFiles) > 0);
}

TEST (EditorAsyncGuard, FileChooserResultAfterTheEditorClosedDoesNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    QuorvaneProcessor processor;
    int calls = 0;
    {
        auto editor = openWindow (processor);
        editor->root.launchFileChooser (std::make_unique<juce::FileChooser> ("Load preset", juce::File(), "*.qvpreset", false),
                                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        [&] (ui::QuorvaneUI&, const juce::FileChooser&) { ++calls; });
        ASSERT_TRUE (pumpPostedMessages());
    }
    ASSERT_TRUE (pumpPostedMessages() && pumpPostedMessages());
    EXPECT_EQ (calls, 0);
}
