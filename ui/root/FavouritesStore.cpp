#include "ui/root/FavouritesStore.h"

#include "processor/state/UntrustedText.h"
#include "processor/state/UserFolders.h"

namespace
{
const juce::String modeLine { "#onlyFavs=1" };

// The file holds a line per favourite; 64 kB is some 3,000 of them (16,000 at the shortest), far more
// than anyone marks. A larger file is not read (nor overwritten), so that no file of any size holds up the
// editor: reading the largest takes a few milliseconds (bench/FavouritesBench.cpp).
constexpr juce::int64 largestFile = 64 << 10;
} // namespace

FavouritesStore::FavouritesStore (const juce::String& folderName)
    : file (userFolders::applicationData()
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
    keySet.clear();
    favouritesOnly = false;
    lineEnd = "\r\n";
    lastFileTime = file.getLastModificationTime();
    lastFileSize = file.getSize();

    const auto text = textFromUntrustedFile (file, largestFile);
    unreadable = ! text.has_value() && file.exists();
    if (! text.has_value())
        return;

    // One pass over the text: each line trimmed where it lies, each key looked up in a hash set rather
    // than in the keys so far.
    for (auto p = text->getCharPointer(); ! p.isEmpty();)
    {
        auto start = p;
        while (! p.isEmpty() && *p != '\r' && *p != '\n')
            ++p;
        auto end = p;
        if (*p == '\r' && *(p + 1) == '\n')
            ++p;
        else if (! p.isEmpty())
            lineEnd = "\n"; // a line ended by CR or LF alone
        if (! p.isEmpty())
            ++p;

        while (start != end && start.isWhitespace())
            ++start;
        while (end != start && (end - 1).isWhitespace())
            --end;
        if (start == end)
            continue;

        juce::String line (start, end);
        if (line == modeLine)
            favouritesOnly = true;
        else if (*start != '#')
            addKey (line);
    }
}

void FavouritesStore::addKey (const juce::String& key)
{
    if (keySet.insert (key).second)
        keys.add (key);
}

bool FavouritesStore::hasKey (const juce::String& key) const
{
    return keySet.count (key) != 0;
}

bool FavouritesStore::save()
{
    // The text as it is written, line ends and all (no key holds a line break), so that its size is the
    // file's: a file past the cap would read as unreadable, losing every favourite in it, so it is never
    // written.
    juce::String text;
    if (favouritesOnly)
        text << modeLine << lineEnd;
    for (const auto& key : keys)
        text << key << lineEnd;

    lastSaveFull = (juce::int64) text.getNumBytesAsUTF8() > largestFile;
    if (lastSaveFull)
    {
        lastSaveFailed = true;
        return false;
    }

    file.getParentDirectory().createDirectory();
    const bool written = file.replaceWithText (text, false, false, nullptr);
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
    return key.isNotEmpty() && hasKey (key);
}

bool FavouritesStore::toggle (const juce::String& name, bool isUser)
{
    const auto key = keyFor (name, isUser);
    if (key.isEmpty())
        return false;

    load(); // never overwrite what another instance wrote a moment ago
    if (unreadable)
    {
        lastSaveFull = false;
        lastSaveFailed = true; // a file this store cannot read is the user's to mend, never overwritten
        return false;
    }
    const bool nowFavourite = ! hasKey (key);
    if (nowFavourite)
    {
        addKey (key);
    }
    else
    {
        keys.removeString (key);
        keySet.erase (key);
    }

    if (save())
        return nowFavourite;
    load(); // show what the file holds, not the change that could not be written
    return hasKey (key);
}

void FavouritesStore::toggleFavouritesOnly()
{
    load();
    if (unreadable)
    {
        lastSaveFull = false;
        lastSaveFailed = true;
        return;
    }
    favouritesOnly = ! favouritesOnly;
    if (! save())
        load();
}
