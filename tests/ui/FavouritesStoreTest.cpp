#include "support/EditorCommands.h"
#include "ui/root/FavouritesStore.h"

using namespace testing_support;

namespace
{
class FavouritesStoreTest : public UserFoldersFixture
{
protected:
    static juce::File folder() { return settingsFolder(); }
    static juce::File file() { return favouritesFile(); }

    static juce::String fileBytes()
    {
        juce::MemoryBlock block;
        file().loadFileAsData (block);
        return block.toString();
    }
};
} // namespace

TEST_F (FavouritesStoreTest, MissingFileIsEmptyAndToggleWritesTheExactFormat)
{
    FavouritesStore store ("Quorvane");
    EXPECT_EQ (store.file, file());
    EXPECT_TRUE (store.keys.isEmpty());
    EXPECT_FALSE (store.favouritesOnly);
    EXPECT_FALSE (store.isFavourite ("Vocal Air & Presence", false));

    store.toggleFavouritesOnly();
    EXPECT_TRUE (store.toggle ("  Vocal Air & Presence ", false));
    EXPECT_EQ (fileBytes(), "#onlyFavs=1\r\nfactory:Vocal Air & Presence\r\n");

    // A new store (another instance) reads the same.
    FavouritesStore other ("Quorvane");
    EXPECT_TRUE (other.favouritesOnly);
    EXPECT_TRUE (other.isFavourite ("Vocal Air & Presence", false));
    EXPECT_FALSE (other.isFavourite ("Vocal Air & Presence", true)) << "factory and user keys differ";

    // Toggling off and the mode off leave an empty file.
    EXPECT_FALSE (other.toggle ("Vocal Air & Presence", false));
    other.toggleFavouritesOnly();
    EXPECT_EQ (fileBytes(), "");
}

TEST_F (FavouritesStoreTest, ReadingTrimsIgnoresCommentsAndDropsDuplicates)
{
    writeFavourites ("  user:Mine  \n# a comment\r\n#onlyFavs=0\rfactory:INIT\n\nuser:Mine\r\n #onlyFavs=1 \n#ONLYFAVS=1\n");
    FavouritesStore store ("Quorvane");
    EXPECT_EQ (store.keys, juce::StringArray ({ "user:Mine", "factory:INIT" }));
    EXPECT_TRUE (store.favouritesOnly) << "the trimmed mode line counts, the upper-case one does not";

    // Toggling one key off removes every copy.
    writeFavourites ("user:Mine\r\nuser:Mine\r\n");
    EXPECT_FALSE (store.toggle ("Mine", true));
    EXPECT_EQ (fileBytes(), "");
}

TEST_F (FavouritesStoreTest, TwoInstancesTogglingWithinOneSecondKeepBothChanges)
{
    FavouritesStore first ("Quorvane"), second ("Quorvane");
    first.toggle ("Alpha", false);
    ASSERT_TRUE (second.isFavourite ("Alpha", false));

    // The second instance adds a key; the file's time then reads as before, as on a file system whose
    // times have a resolution of one second and both writes fall into the same second.
    const auto timeSeenByFirst = first.lastFileTime;
    second.toggle ("Beta", true);
    ASSERT_TRUE (file().setLastModificationTime (timeSeenByFirst));

    // A query notices the change by the file's size.
    EXPECT_TRUE (first.isFavourite ("Beta", true));

    // A change re-reads the file first, so the other instance's change survives, even when the size
    // does not give it away either.
    second.toggle ("Gamma", false);
    second.toggle ("Beta", true); // "Beta" out, "Gamma" in: sizes differ, so put the time back again
    ASSERT_TRUE (file().setLastModificationTime (timeSeenByFirst));
    first.lastFileSize = file().getSize(); // what a same-size change would look like to the first instance
    first.toggle ("Delta", false);

    FavouritesStore reader ("Quorvane");
    EXPECT_EQ (reader.keys, juce::StringArray ({ "factory:Alpha", "factory:Gamma", "factory:Delta" }));
}

TEST_F (FavouritesStoreTest, NamesWithLineBreaksNeverReachTheFile)
{
    FavouritesStore store ("Quorvane");
    store.toggle ("Plain", true);
    const auto before = fileBytes();

    for (const auto* name : { "Two\nLines", "Evil\r\n#onlyFavs=1", "Carriage\rReturn" })
    {
        EXPECT_TRUE (FavouritesStore::keyFor (name, true).isEmpty()) << name;
        EXPECT_FALSE (store.toggle (name, true)) << name;
        EXPECT_FALSE (store.isFavourite (name, true)) << name;
    }
    EXPECT_EQ (fileBytes(), before);

    FavouritesStore reader ("Quorvane");
    EXPECT_FALSE (reader.favouritesOnly);
    EXPECT_EQ (reader.keys, juce::StringArray ({ "user:Plain" }));
}

TEST_F (FavouritesStoreTest, FailedWriteIsReportedAndNotShownAsAFavourite)
{
    blockFolder (folder());

    FavouritesStore store ("Quorvane");
    EXPECT_FALSE (store.toggle ("Alpha", false));
    EXPECT_TRUE (store.lastSaveFailed);
    EXPECT_FALSE (store.isFavourite ("Alpha", false));

    store.toggleFavouritesOnly();
    EXPECT_TRUE (store.lastSaveFailed);
    EXPECT_FALSE (store.favouritesOnly);

    folder().deleteFile();
    EXPECT_TRUE (store.toggle ("Alpha", false));
    EXPECT_FALSE (store.lastSaveFailed);
}
