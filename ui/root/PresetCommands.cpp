// The header's commands around the current sound: preset name, arrows and menu, the favourite star, SAVE,
// A/B with COPY, UNDO and REDO.
#include "ui/root/QuorvaneUI.h"

#include "processor/presets/FactoryPresets.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateProperties.h"
#include "processor/state/UntrustedFile.h"
#include "ui/params/BandCommands.h"
#include "ui/root/StatusBox.h"

#include <algorithm>
#include <functional>

namespace ui
{
namespace
{
const juce::Identifier userPresetNameId { "userPresetName" };
const juce::Identifier matchRefId { "matchRef" };
const juce::Identifier matchRefNameId { "matchRefName" };

constexpr int saveItem = 9001, loadItem = 9002, openFolderItem = 9003, favouritesOnlyItem = 9999;
constexpr int firstUserItem = 10001;
constexpr juce::uint32 menuStarColour = 0xffe1b062;
constexpr const char* presetExtension = ".qvpreset";

// Longest preset name: 128 characters, and 200 bytes in UTF-8, so that with the extension it stays well
// inside the usual 255-byte limit of a file name whatever script the name is written in.
constexpr int maxNameCharacters = 128;
constexpr size_t maxNameBytes = 200;

// A preset load as one undo step of its own: the edit before it is recorded into its own step first, and
// the load's parameter changes go into this one before anything else can open the next.
template <typename Load>
auto loadAsOneUndoStep (QuorvaneProcessor& processor, Load&& load)
{
    beginBandTransaction (processor, {});
    const auto result = load();
    recordPendingChanges (processor);
    return result;
}

std::unique_ptr<juce::Drawable> menuStar() { return tillmoss::makeStarIcon (juce::Colour (menuStarColour), true); }

// Loads a whole sound (a user preset or an A/B slot) and keeps the reference's name in step with the
// reference in use: a sound without a reference curve leaves the processor's current curve in place but
// brings its own (absent or stale) name along.
bool loadKeepingReferenceName (QuorvaneProcessor& processor, const std::function<bool()>& load)
{
    const bool hadReference = processor.hasMatchReference();
    const auto referenceName = processor.stateProperty (matchRefNameId).toString();

    if (! load())
        return false;

    float loadedCurve[256];
    if (hadReference && ! parseCurve256 (processor.stateProperty (matchRefId).toString(), loadedCurve))
    {
        processor.setStateProperty (matchRefNameId, referenceName);
        processor.setStateProperty (matchRefId, formatCurve256 (processor.getReferenceCurve()));
    }
    return true;
}
} // namespace

juce::String presetNameFromTyped (const juce::String& typed, bool* shortened)
{
    juce::String name;
    for (auto c : typed)
        if (c >= 0x20 && c != 0x7f)
            name += juce::String::charToString (c); // no line breaks or other control characters

    // No path separators or characters other systems refuse, no hidden files, no "." or "..".
    name = name.trim();
    bool cut = name.length() > maxNameCharacters;
    name = juce::File::createLegalFileName (name.substring (0, maxNameCharacters)).trim();
    while (name.startsWithChar ('.'))
        name = name.substring (1).trimStart();

    while (name.getNumBytesAsUTF8() > maxNameBytes)
    {
        name = name.dropLastCharacters (1);
        cut = true;
    }
    if (shortened != nullptr)
        *shortened = cut;
    return name.trimEnd();
}

juce::Array<juce::File> QuorvaneUI::userPresetFiles()
{
    auto files = QuorvaneProcessor::presetFolder().findChildFiles (juce::File::findFiles, false,
                                                                    juce::String ("*") + presetExtension);
    // Only regular files are presets: a FIFO or a device in the folder is left out (its name is all that
    // was looked at; loading still opens it only as UntrustedFile.h allows).
    files.removeIf ([] (const juce::File& file) { return ! UntrustedFile::isRegularFile (file); });
    // The folder listing's order is the file system's: sort by name so the menu stays put.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const int byName = a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension());
        return byName != 0 ? byName < 0 : a.getFullPathName() < b.getFullPathName();
    });
    return files;
}

std::pair<juce::String, bool> QuorvaneUI::currentPresetName() const
{
    if (processor.hasStateProperty (userPresetNameId))
        return { processor.stateProperty (userPresetNameId).toString(), true };

    const auto& presets = buildFactoryPresets();
    if (presets.empty())
        return { {}, false };
    const int index = juce::jlimit (0, (int) presets.size() - 1, processor.getCurrentProgram());
    return { presets[(size_t) index].name, false };
}

void QuorvaneUI::stepPreset (int delta)
{
    const auto& presets = buildFactoryPresets();
    const int n = (int) presets.size();
    const int c = processor.getCurrentProgram();
    favourites.refreshIfChanged();

    const auto wrap = [n] (int x) { return ((x % n) + n) % n; };
    const auto isFactoryFavourite = [this, &presets] (int i)
    { return favourites.hasKey (FavouritesStore::keyFor (presets[(size_t) i].name, false)); };

    int target = 0;
    if (n >= 1)
    {
        bool anyFactoryFavourite = false;
        for (int i = 0; i < n && ! anyFactoryFavourite; ++i)
            anyFactoryFavourite = isFactoryFavourite (i);

        target = wrap (c + delta);
        if (favourites.favouritesOnly && anyFactoryFavourite)
        {
            target = c;
            for (int k = 1; k <= n; ++k)
            {
                if (isFactoryFavourite (wrap (c + k * delta)))
                {
                    target = wrap (c + k * delta);
                    break;
                }
            }
        }
    }

    loadAsOneUndoStep (processor, [this, target] { processor.loadFactoryPreset (target); return true; });
    view.closeBandPanels();
    view.repaint();
}

QuorvaneUI::PresetMenu QuorvaneUI::buildPresetMenu()
{
    PresetMenu result;
    auto& menu = result.menu;

    const bool userLoaded = processor.hasStateProperty (userPresetNameId);
    const auto userName = processor.stateProperty (userPresetNameId).toString();
    const int current = processor.getCurrentProgram();
    const auto& presets = buildFactoryPresets();
    const auto files = userPresetFiles();

    favourites.refreshIfChanged();
    const auto isFavourite = [this] (const juce::String& name, bool isUser)
    {
        const auto key = FavouritesStore::keyFor (name, isUser);
        return key.isNotEmpty() && favourites.hasKey (key);
    };
    const auto factoryTicked = [&] (int index) { return ! userLoaded && index == current; };
    const auto userTicked = [&] (const juce::File& file) { return userLoaded && userName == file.getFileNameWithoutExtension(); };
    const auto captureFile = [&result] (const juce::File& file)
    {
        result.userFiles.add (file);
        return firstUserItem + result.userFiles.size() - 1;
    };

    // FAVOURITES: factory presets in table order, then the user's own.
    {
        juce::PopupMenu favouriteMenu;
        int count = 0;
        bool ticked = false;
        for (int i = 0; i < (int) presets.size(); ++i)
        {
            if (! isFavourite (presets[(size_t) i].name, false))
                continue;
            favouriteMenu.addItem (juce::PopupMenu::Item (presets[(size_t) i].name).setID (i + 1).setTicked (factoryTicked (i)).setImage (menuStar()));
            ticked = ticked || factoryTicked (i);
            ++count;
        }
        for (const auto& file : files)
        {
            if (! isFavourite (file.getFileNameWithoutExtension(), true))
                continue;
            favouriteMenu.addItem (juce::PopupMenu::Item (file.getFileNameWithoutExtension() + "  (mine)")
                                       .setID (captureFile (file)).setTicked (userTicked (file)).setImage (menuStar()));
            ticked = ticked || userTicked (file);
            ++count;
        }
        if (count == 0)
            favouriteMenu.addItem (-1, "Click the star next to a preset name to add it", false);
        menu.addSubMenu ("FAVOURITES (" + juce::String (count) + ")", favouriteMenu, true, menuStar(), ticked);
    }

    menu.addItem (favouritesOnlyItem, "Arrows browse favourites only", true, favourites.favouritesOnly);
    menu.addSeparator();

    // The factory categories in the order they first appear in the table.
    juce::StringArray categories;
    for (const auto& preset : presets)
        categories.addIfNotAlreadyThere (preset.category);
    for (const auto& category : categories)
    {
        if (category == "INIT")
        {
            menu.addItem (1, "INIT", true, factoryTicked (0));
            continue;
        }
        juce::PopupMenu categoryMenu;
        bool ticked = false;
        for (int i = 0; i < (int) presets.size(); ++i)
        {
            if (presets[(size_t) i].category != category)
                continue;
            juce::PopupMenu::Item item (presets[(size_t) i].name);
            item.setID (i + 1).setTicked (factoryTicked (i));
            if (isFavourite (presets[(size_t) i].name, false))
                item.setImage (menuStar());
            categoryMenu.addItem (std::move (item));
            ticked = ticked || factoryTicked (i);
        }
        menu.addSubMenu (category, categoryMenu, true, std::unique_ptr<juce::Drawable>(), ticked);
    }
    menu.addSeparator();

    // MY PRESETS: every preset file of the folder, sorted by name.
    {
        juce::PopupMenu userMenu;
        bool ticked = false;
        for (const auto& file : files)
        {
            juce::PopupMenu::Item item (file.getFileNameWithoutExtension());
            item.setID (captureFile (file)).setTicked (userTicked (file));
            if (isFavourite (file.getFileNameWithoutExtension(), true))
                item.setImage (menuStar());
            userMenu.addItem (std::move (item));
            ticked = ticked || userTicked (file);
        }
        if (files.isEmpty())
            userMenu.addItem (-1, "(none yet - SAVE in the top bar makes one)", false);
        menu.addSubMenu ("MY PRESETS (" + juce::String (files.size()) + ")", userMenu, true, std::unique_ptr<juce::Drawable>(), ticked);
    }

    menu.addItem (saveItem, "Save preset...");
    menu.addItem (loadItem, "Load preset from file...");
    menu.addItem (openFolderItem, "Open my presets folder");
    return result;
}

void QuorvaneUI::showPresetMenu()
{
    auto built = buildPresetMenu();
    showMenuAsync (std::move (built.menu), presetButton, [files = std::move (built.userFiles)] (QuorvaneUI& root, int result)
                   { root.presetMenuResult (result, files); });
}

void QuorvaneUI::presetMenuResult (int result, const juce::Array<juce::File>& shownFiles)
{
    if (result <= 0)
        return;

    switch (result)
    {
        case saveItem:
            showSaveDialog();
            return;
        case loadItem:
            // JUCE's own browser as a child of the editor, like the menus and SAVE: over the editor, in its
            // look and at its scale, not a window of the desktop's somewhere on the screen.
            launchFileChooser (std::make_unique<juce::FileChooser> ("Load preset", QuorvaneProcessor::presetFolder(),
                                                                    juce::String ("*") + presetExtension, false, false, this),
                               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [] (QuorvaneUI& root, const juce::FileChooser& chooser)
                               { root.presetFileChosen (chooser.getResult()); });
            return;
        case openFolderItem:
            openPresetFolder();
            return;
        case favouritesOnlyItem:
            favourites.toggleFavouritesOnly();
            if (favourites.lastSaveFailed)
                showStatus ("Favourites could not be saved: " + favourites.file.getFullPathName()
                                + (favourites.lastSaveFull ? " is full" : " is not writable"), 2.5);
            return;
        default:
            break;
    }

    if (result < firstUserItem)
    {
        loadAsOneUndoStep (processor, [this, result] { processor.loadFactoryPreset (result - 1); return true; });
        view.closeBandPanels();
        view.repaint();
        return;
    }

    const int index = result - firstUserItem;
    if (! loadUserPresetFile (juce::isPositiveAndBelow (index, shownFiles.size()) ? shownFiles[index] : juce::File()))
        showStatus ("Preset could not be loaded", 2.5);
}

void QuorvaneUI::presetFileChosen (const juce::File& file)
{
    if (file.existsAsFile())
        loadUserPresetFile (file); // a file that cannot be loaded leaves the sound as it was
}

bool QuorvaneUI::loadUserPresetFile (const juce::File& file)
{
    const bool loaded = loadAsOneUndoStep (processor, [this, &file]
    { return loadKeepingReferenceName (processor, [this, &file] { return processor.loadUserPreset (file); }); });
    view.closeBandPanels();
    view.repaint();
    return loaded;
}

void QuorvaneUI::openPresetFolder()
{
    const auto folder = QuorvaneProcessor::presetFolder();
    folder.createDirectory();
    if (revealFolder)
        revealFolder (folder);
}

namespace
{
// The SAVE dialog: whatever is typed while it is open goes into the name, also while the keyboard is still
// with the editor's window (under a window manager the dialog's own window gets it only once the manager has
// put the window up, or not at all): JUCE hands keys for a window that a modal dialog blocks to the dialog.
class SaveDialog : public juce::AlertWindow
{
public:
    SaveDialog() : juce::AlertWindow ("Save preset", "Name for MY PRESETS:", juce::MessageBoxIconType::NoIcon) {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (juce::AlertWindow::keyPressed (key))
            return true;

        auto* field = getTextEditor ("name");
        if (field == nullptr || field->hasKeyboardFocus (false))
            return false;
        if (field->isShowing())
        {
            field->grabKeyboardFocus();
            field->moveCaretToEnd(); // focus selects the whole name: a key typed now must not replace it
        }
        return field->keyPressed (key);
    }
};
} // namespace

void QuorvaneUI::showSaveDialog()
{
    auto window = std::make_unique<SaveDialog>();
    window->setLookAndFeel (&look);
    window->addTextEditor ("name", {});
    window->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Over the editor, not in the middle of the screen, where it may open far from the plug-in window.
    window->centreAroundComponent (this, window->getWidth(), window->getHeight());
    showDialogAsync (std::move (window), [] (QuorvaneUI& root, int result)
    {
        if (result == 1 && root.dialog != nullptr)
            root.savePresetNamed (root.dialog->getTextEditorContents ("name"));
    });

    // Typing goes straight into the name.
    if (dialog != nullptr)
        if (auto* field = dialog->getTextEditor ("name"); field != nullptr && field->isShowing())
            field->grabKeyboardFocus();
}

bool QuorvaneUI::savePresetNamed (const juce::String& typedName)
{
    bool shortened = false;
    const auto name = presetNameFromTyped (typedName, &shortened);
    if (name.isEmpty())
    {
        showStatus ("Nothing saved: type a name for the preset", 2.5);
        return false;
    }

    const auto folder = QuorvaneProcessor::presetFolder();
    const auto file = folder.getChildFile (name + presetExtension);
    if (file.getParentDirectory() != folder)
    {
        showStatus ("Nothing saved: a preset name must not point outside MY PRESETS", 2.5);
        return false;
    }

    const bool replacing = file.existsAsFile();
    if (! processor.saveUserPreset (file))
    {
        showStatus ("Not saved: " + file.getFullPathName() + " could not be written", 4.0);
        return false;
    }

    // The sound on screen is now this preset: its name shows, the menu ticks it and the star marks it.
    processor.setStateProperty (userPresetNameId, name);
    juce::StringArray notes;
    if (shortened)
        notes.add ("name cut to " + juce::String (name.length()) + " characters"); // by characters or by bytes
    if (replacing)
        notes.add ("replaced the earlier one");
    showStatus (statusNaming ("Saved: ", name, notes.isEmpty() ? juce::String() : " (" + notes.joinIntoString ("; ") + ")"),
                shortened ? 4.0 : 2.5);
    return true;
}

void QuorvaneUI::previousPresetClicked() { stepPreset (-1); }
void QuorvaneUI::nextPresetClicked() { stepPreset (1); }
void QuorvaneUI::presetNameClicked() { showPresetMenu(); }
void QuorvaneUI::saveClicked() { showSaveDialog(); }

void QuorvaneUI::starClicked()
{
    const auto [name, isUser] = currentPresetName();
    if (FavouritesStore::keyFor (name, isUser).isEmpty())
    {
        showStatus ("This preset's name holds a line break and cannot be a favourite", 2.5);
        return;
    }

    favourites.toggle (name, isUser);
    if (favourites.lastSaveFailed)
        showStatus ("Favourite not saved: " + favourites.file.getFullPathName()
                    + (favourites.lastSaveFull ? " is full" : " could not be written"), 4.0);
}

void QuorvaneUI::switchSlot (int slot)
{
    loadKeepingReferenceName (processor, [this, slot]
    {
        processor.switchAB (slot);
        return true;
    });
    view.closeBandPanels();
    view.repaint();
}

void QuorvaneUI::slotAClicked() { switchSlot (0); }
void QuorvaneUI::slotBClicked() { switchSlot (1); }

void QuorvaneUI::copyClicked()
{
    processor.copyToOtherAB();
    showStatus (juce::String ("Copied ") + (processor.getActiveAbSlot() == 0 ? "A to B" : "B to A"), 2.5);
}

void QuorvaneUI::undoClicked()
{
    processor.undo();
    view.followSelectedBand();
}

void QuorvaneUI::redoClicked()
{
    processor.redo();
    view.followSelectedBand();
}
} // namespace ui
