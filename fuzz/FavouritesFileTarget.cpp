// The favourites file ("favorites.txt") that every editor of the user reads and writes, as the editor's
// favourites store reads it, queries it and changes it.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"
#include "ui/root/FavouritesStore.h"

namespace
{
// Every key is one trimmed, non-empty line that is no comment, and none comes twice.
void checkKeys (const FavouritesStore& store)
{
    for (int i = 0; i < store.keys.size(); ++i)
    {
        const auto& key = store.keys[i];
        if (key.isEmpty() || key != key.trim() || key.containsAnyOf ("\r\n") || key.startsWithChar ('#'))
            failFuzzInput ("a favourite key is not one trimmed line");
        if (store.keys.indexOf (key) != i)
            failFuzzInput ("a favourite key is kept twice");
    }
}

void loadFavouritesFile (const uint8_t* data, size_t size)
{
    auto& session = FuzzSession::get();
    session.beginInput();

    const auto file = QuorvaneProcessor::settingsFile().getSiblingFile ("favorites.txt");
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size) && size > 0)
        failFuzzInput ("the input could not be written to its file");
    {
        FavouritesStore store ("Quorvane");
        if (store.file != file)
            failFuzzInput ("the favourites store reads another file");
        checkKeys (store);

        // Every key of a preset name as the editor forms it is a favourite of its kind.
        const auto keys = store.keys;
        for (const auto& key : keys)
        {
            const bool isUser = key.startsWith ("user:");
            const auto name = key.fromFirstOccurrenceOf (":", false, false);
            if ((isUser || key.startsWith ("factory:")) && name.isNotEmpty() && name == name.trim()
                && ! store.isFavourite (name, isUser))
                failFuzzInput ("a favourite read from the file is not a favourite");
        }

        if (store.unreadable)
        {
            // A file the store cannot read reads as nothing, and no change overwrites it.
            if (! store.keys.isEmpty() || store.favouritesOnly)
                failFuzzInput ("an unreadable favourites file gave keys or the mode");
            store.toggle ("INIT", false);
            store.toggleFavouritesOnly();
            juce::MemoryBlock after;
            if (! file.loadFileAsData (after) || after != juce::MemoryBlock (data, size))
                failFuzzInput ("an unreadable favourites file was overwritten");
        }
        else
        {
            const bool wasFavourite = store.isFavourite ("INIT", false);
            if (store.toggle ("INIT", false) == wasFavourite || store.toggle ("INIT", false) != wasFavourite)
                failFuzzInput ("toggling a favourite twice does not give it back");
        }
        store.toggleFavouritesOnly();
        store.load();
        checkKeys (store);
    }
    file.deleteFile();
    session.checkAfterInput();
}
} // namespace

QUORVANE_FUZZ_TARGET (favourites_file, loadFavouritesFile)
