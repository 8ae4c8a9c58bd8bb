#pragma once

#include <juce_core/juce_core.h>

// The user's favourite presets, shared by every instance through "favorites.txt"
// (frame only: no favourites are stored yet).
class FavouritesStore
{
public:
    explicit FavouritesStore (const juce::String& folderName);

    void load();
    void save();
    bool isFavourite (const juce::String& name, bool isUser);
    bool toggle (const juce::String& name, bool isUser);

    juce::File file;
    juce::StringArray keys;
    bool favouritesOnly = false;
    juce::Time lastFileTime;
};
