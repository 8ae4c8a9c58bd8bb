#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>

// The user's favourite presets and the favourites-only browsing mode, kept in "favorites.txt" beside the
// settings file and shared by every instance of the plug-in (and anyone editing the file by hand).
//
// The file is UTF-8 text, one line per entry, every line ended by CR LF: "#onlyFavs=1" first while the
// mode is on, then one key per line, "factory:" or "user:" followed by the preset's trimmed name.
// Reading trims every line, ignores empty lines and other lines starting with "#", and drops duplicates.
// A file that is not valid UTF-8 or larger than 64 kB is unreadable: it reads as no keys and the mode
// off, and changes leave it as it is (they fail as a failed write does). A change whose file would pass
// 64 kB fails the same way, before anything is written (lastSaveFull): the file keeps what it held.
// A file read with a line ended otherwise (LF alone, as most tools on Linux write) is written with LF,
// which is never longer than the line end it replaces: rewritten without a key, a UTF-8 file that was read
// is never longer than it was, so removing a favourite or the mode always fits.
//
// Another instance may change the file at any time. Queries re-read it when its modification time or
// size differs from what this store last saw; changes always re-read it first, so a change made
// elsewhere a moment ago (within the file system's time resolution) is kept, not overwritten.
class FavouritesStore
{
public:
    // The file lies in the user's application-data folder / "Tillmoss Audio" / folderName.
    explicit FavouritesStore (const juce::String& folderName);

    // Reads the file; a missing or unreadable file gives no keys and the mode off.
    void load();

    // Writes keys and mode over the whole file, creating its folder when missing. False when the file
    // could not be written.
    bool save();

    // Re-reads the file when it changed since the last load or save.
    void refreshIfChanged();

    bool isFavourite (const juce::String& name, bool isUser);

    // Whether key (as keyFor makes it) is among the keys read or saved last, without looking at the file:
    // a look-up in a hash set, so that a menu of many presets asks for each at no cost.
    bool hasKey (const juce::String& key) const;

    // Adds or removes the preset and saves; returns whether the preset is now a favourite. A name that
    // cannot be stored as one line (see keyFor) is never a favourite and leaves the file alone.
    bool toggle (const juce::String& name, bool isUser);

    // Inverts the favourites-only mode and saves.
    void toggleFavouritesOnly();

    // The key of a preset, or an empty string for a name holding a line break: such a name would split
    // into two lines of the file (one of which could even read as the mode line).
    static juce::String keyFor (const juce::String& name, bool isUser);

    juce::File file;
    juce::StringArray keys;
    bool favouritesOnly = false;
    juce::Time lastFileTime;
    juce::int64 lastFileSize = 0;
    bool lastSaveFailed = false; // the latest save could not write the file
    bool lastSaveFull = false;   // ... because the file would have passed its 64 kB
    bool unreadable = false;     // the file exists but the latest load could not read it

private:
    struct KeyHash
    {
        size_t operator() (const juce::String& key) const noexcept { return (size_t) key.hashCode64(); }
    };
    std::unordered_set<juce::String, KeyHash> keySet; // the same keys as keys

    const char* lineEnd = "\r\n"; // what save() ends lines with: CR LF, or LF for a file read with others

    void addKey (const juce::String& key);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouritesStore)
};
