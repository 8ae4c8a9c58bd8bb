#include "ui/root/FavouritesStore.h"

namespace
{
const juce::String modeLine { "#onlyFavs=1" };
} // namespace

FavouritesStore::FavouritesStore (const juce::String& folderName)
    : file (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile ("Tillmoss Audio")
                .getChildFile (folderName)
                .getChildFile ("favorites.txt"))
{
    load();
}

juce::String FavouritesStore::keyFor (const juce::String& name, bool isUser)
{
    const auto trimmed = name.trim();
    if (trimmed.containsAnyOf ("\r\n"))
        return {};
    return (isUser ? "user:" : "factory:") + trimmed;
}

void FavouritesStore::load()
{
    keys.clear();
    favouritesOnly = false;
    lastFileTime = file.getLastModificationTime();
    lastFileSize = file.getSize();

    for (const auto& rawLine : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        const auto line = rawLine.trim();
        if (line == modeLine)
            favouritesOnly = true;
        else if (line.isNotEmpty() && ! line.startsWithChar ('#'))
            keys.addIfNotAlreadyThere (line);
    }
}

bool FavouritesStore::save()
{
    juce::String text;
    if (favouritesOnly)
        text << modeLine << "\n";
    for (const auto& key : keys)
        text << key << "\n";

    file.getParentDirectory().createDirectory();
    const bool written = file.replaceWithText (text, false, false, "\r\n");
    lastFileTime = file.getLastModificationTime();
    lastFileSize = file.getSize();
    lastSaveFailed = ! written;
    return written;
}

void FavouritesStore::refreshIfChanged()
{
    if (file.getLastModificationTime() != lastFileTime || file.getSize() != lastFileSize)
        load();
}

bool FavouritesStore::isFavourite (const juce::String& name, bool isUser)
{
    refreshIfChanged();
    const auto key = keyFor (name, isUser);
    return key.isNotEmpty() && keys.contains (key);
}

bool FavouritesStore::toggle (const juce::String& name, bool isUser)
{
    const auto key = keyFor (name, isUser);
    if (key.isEmpty())
        return false;

    load(); // never overwrite what another instance wrote a moment ago
    const bool nowFavourite = ! keys.contains (key);
    if (nowFavourite)
        keys.add (key);
    else
        keys.removeString (key);

    if (save())
        return nowFavourite;
    load(); // show what the file holds, not the change that could not be written
    return keys.contains (key);
}

void FavouritesStore::toggleFavouritesOnly()
{
    load();
    favouritesOnly = ! favouritesOnly;
    if (! save())
        load();
}
