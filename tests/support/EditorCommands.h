#pragma once

#include "support/EditorHarness.h"
#include "support/TestProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Driving the editor's controls as a user would, and reading its menus, for the command tests.
namespace testing_support
{
// A click as the button receives it from the mouse: toggles a toggling button, then runs its callback.
inline void click (juce::Button& button)
{
    button.triggerClick();
    ASSERT_TRUE (pumpPostedMessages()); // the click arrives as a message
}

// The status message the editor shows now; empty when none is shown.
inline juce::String shownStatus (const ui::QuorvaneUI& root)
{
    return root.toastSecondsLeft > 0.0 ? root.toastText : juce::String();
}

// One item of a popup menu, with its submenu's items.
struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool ticked = false, enabled = true, separator = false, icon = false;
    std::vector<MenuEntry> sub;
};

inline std::vector<MenuEntry> describeMenu (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuEntry entry { item.text, item.itemID, item.isTicked, item.isEnabled, item.isSeparator, item.image != nullptr, {} };
        if (item.subMenu != nullptr)
            entry.sub = describeMenu (*item.subMenu);
        entries.push_back (std::move (entry));
    }
    return entries;
}

// The user's folders inside the test's temporary HOME, emptied before and after each test.
struct UserFoldersFixture : ::testing::Test
{
    void SetUp() override
    {
        for (const auto& folder : folders())
        {
            ASSERT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory))) << folder.getFullPathName();
            folder.deleteRecursively();
        }
    }

    void TearDown() override
    {
        for (const auto& folder : folders())
            folder.deleteRecursively();
    }

    static juce::File presetFolder() { return QuorvaneProcessor::presetFolder(); }
    static juce::File settingsFolder() { return QuorvaneProcessor::settingsFile().getParentDirectory(); }
    static juce::File favouritesFile() { return settingsFolder().getChildFile ("favorites.txt"); }

    static void writeFavourites (const juce::String& text)
    {
        settingsFolder().createDirectory();
        ASSERT_TRUE (favouritesFile().replaceWithText (text, false, false, nullptr));
    }

    // A folder nobody can write into, not even root: its place is taken by a plain file.
    static void blockFolder (const juce::File& folder)
    {
        folder.deleteRecursively();
        folder.getParentDirectory().createDirectory();
        ASSERT_TRUE (folder.replaceWithText ("in the way"));
    }

    static std::vector<juce::File> folders() { return { presetFolder(), settingsFolder() }; }
};
} // namespace testing_support
