/*
 * Builds the path of a favourites text file under the user's application data folder and looks
 * presets up in the key list held in memory.
 */
#include "ui/FavouritesStore.h"

FavouritesStore::FavouritesStore (const juce::String& folderName)
    : file (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile ("Tillmoss Audio")
                .getChildFile (folderName)
                .getChildFile ("favorites.txt"))
{
}

void FavouritesStore::load() {}

void FavouritesStore::save() {}

bool FavouritesStore::isFavourite (const juce::String& name, bool isUser)
{
    // The prefix keeps a user and a factory preset of one name apart.
    return keys.contains ((isUser ? "user:" : "factory:") + name.trim());
}

bool FavouritesStore::toggle (const juce::String&, bool)
{
    return false;
}
