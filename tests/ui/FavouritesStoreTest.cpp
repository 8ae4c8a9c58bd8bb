#include "support/EditorCommands.h"
#include "support/CostBudget.h"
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

TEST_F (FavouritesStoreTest, AnyFileIsReadOrRefusedWithinBudgetAndAnUnreadableOneIsNeverOverwritten)
{
    // Key lines of 19 bytes, as long as a short preset name makes them; 20,000 different keys repeat.
    const auto keyLines = [] (int count, const char* lineEnd = "\r\n")
    {
        juce::MemoryOutputStream out;
        out << "#onlyFavs=1" << lineEnd;
        for (int i = 0; i < count; ++i)
            out << "user:Preset " << juce::String (i % 20000).paddedLeft ('0', 5) << lineEnd;
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    };

    const struct
    {
        const char* what;
        std::string bytes;
        int keys; // -1: unreadable
    } cases[] = {
        { "3,000 lines (57 kB)", keyLines (3000), 3000 },
        { "64 kB of lines", keyLines (3448), 3448 },
        // 63.3 KiB as written by a tool that ends lines with LF alone; with CR LF the same keys take 66.8 KiB.
        { "3,600 lines ended by LF (63 kB)", keyLines (3600, "\n"), 3600 },
        { "25,000 lines (475 kB)", keyLines (25000), -1 },
        { "100,000 lines (1.9 MB)", keyLines (100000), -1 },
        { "10 MB of one line", std::string (10 << 20, 'x'), -1 },
        { "a byte that is no UTF-8", "user:Mine\r\nuser:\xF7\r\n", -1 },
    };

    for (const auto& c : cases)
    {
        settingsFolder().createDirectory();
        ASSERT_TRUE (file().replaceWithData (c.bytes.data(), c.bytes.size()));

        // What opening the editor does: the store reads the file and the first refresh asks for the star.
        std::unique_ptr<FavouritesStore> store;
        const auto cost = measureCost ([&]
        {
            store = std::make_unique<FavouritesStore> ("Quorvane");
            store->isFavourite ("Preset 02999", true);
        });
        // A bound that tells a bounded reader from a runaway one: reading the largest file takes some
        // milliseconds (bench/FavouritesBench.cpp measures it against its budget of 20 ms), the readers this
        // guards against took 15 s to minutes.
        expectBounded (cost, quietFavouritesSeconds, readHeapMegabytes, c.what);

        if (c.keys >= 0)
        {
            EXPECT_EQ (store->keys.size(), c.keys) << c.what;
            EXPECT_TRUE (store->favouritesOnly) << c.what;
            EXPECT_TRUE (store->isFavourite ("Preset 02999", true)) << c.what;

            // Removing a star saves a file that is still read whole, and putting it back fits again.
            EXPECT_FALSE (store->toggle ("Preset 02999", true)) << c.what;
            EXPECT_FALSE (store->lastSaveFailed) << c.what;
            EXPECT_LE (file().getSize(), (juce::int64) c.bytes.size()) << c.what;
            EXPECT_EQ (fileBytes().containsChar ('\r'), c.bytes.find ('\r') != std::string::npos) << c.what << ": other line ends";
            {
                FavouritesStore reader ("Quorvane");
                EXPECT_FALSE (reader.unreadable) << c.what;
                EXPECT_EQ (reader.keys.size(), c.keys - 1) << c.what;
                EXPECT_TRUE (reader.favouritesOnly) << c.what;
                EXPECT_FALSE (reader.hasKey ("user:Preset 02999")) << c.what;
            }
            EXPECT_TRUE (store->toggle ("Preset 02999", true)) << c.what;
            EXPECT_FALSE (store->lastSaveFailed) << c.what;
            EXPECT_EQ (FavouritesStore ("Quorvane").keys.size(), c.keys) << c.what;
            continue;
        }

        EXPECT_TRUE (store->keys.isEmpty()) << c.what;
        EXPECT_FALSE (store->favouritesOnly) << c.what;
        EXPECT_FALSE (store->toggle ("Preset 00001", true)) << c.what;
        EXPECT_TRUE (store->lastSaveFailed) << c.what;
        store->toggleFavouritesOnly();
        EXPECT_FALSE (store->favouritesOnly) << c.what;
        juce::MemoryBlock after;
        ASSERT_TRUE (file().loadFileAsData (after));
        EXPECT_TRUE (after == juce::MemoryBlock (c.bytes.data(), c.bytes.size())) << c.what << ": the file was overwritten";
    }
}

TEST_F (FavouritesStoreTest, AChangeThatWouldPassTheCapIsRefusedAndTheFileKeptAsItWas)
{
    // Key lines of 19 bytes; the mode line takes 13.
    const auto keyLines = [] (bool mode, int count)
    {
        juce::String text;
        if (mode)
            text << "#onlyFavs=1\r\n";
        for (int i = 0; i < count; ++i)
            text << "user:Preset " << juce::String (i).paddedLeft ('0', 5) << "\r\n";
        return text;
    };
    const auto readBack = [] { return std::make_unique<FavouritesStore> ("Quorvane"); };
    const auto fileData = [] { juce::MemoryBlock b; file().loadFileAsData (b); return b; };

    // 65,525 bytes; a key of 11 bytes with its line end brings the file to exactly 64 KiB, which is kept.
    writeFavourites (keyLines (true, 3448));
    FavouritesStore store ("Quorvane");
    ASSERT_EQ (store.keys.size(), 3448);
    EXPECT_TRUE (store.toggle ("Abcd", true));
    EXPECT_FALSE (store.lastSaveFailed);
    EXPECT_EQ (file().getSize(), 64 << 10);
    EXPECT_EQ (readBack()->keys.size(), 3449) << "a file of exactly 64 KiB is read";

    // One more key would pass the cap: refused as a failed save, the file untouched.
    const auto full = fileData();
    EXPECT_FALSE (store.toggle ("Longer name", false));
    EXPECT_TRUE (store.lastSaveFailed);
    EXPECT_TRUE (store.lastSaveFull);
    EXPECT_FALSE (store.isFavourite ("Longer name", false));
    EXPECT_TRUE (fileData() == full) << "the file changed";
    {
        const auto reader = readBack();
        EXPECT_FALSE (reader->unreadable);
        EXPECT_TRUE (reader->favouritesOnly);
        ASSERT_EQ (reader->keys.size(), 3449) << "earlier favourites lost";
        for (int i = 0; i < 3448; ++i)
            ASSERT_TRUE (reader->hasKey ("user:Preset " + juce::String (i).paddedLeft ('0', 5))) << i;
        EXPECT_TRUE (reader->hasKey ("user:Abcd"));
    }

    // Removing one still works, and makes room again.
    EXPECT_FALSE (store.toggle ("Preset 00007", true));
    EXPECT_FALSE (store.lastSaveFailed);
    EXPECT_FALSE (store.lastSaveFull);
    EXPECT_EQ (readBack()->keys.size(), 3448);
    EXPECT_FALSE (readBack()->hasKey ("user:Preset 00007"));
    EXPECT_TRUE (store.toggle ("Short", true));
    EXPECT_EQ (readBack()->keys.size(), 3449);

    // The mode line is refused the same way: 65,531 bytes of keys leave no room for its 13.
    writeFavourites (keyLines (false, 3449));
    const auto noRoom = fileData();
    store.toggleFavouritesOnly();
    EXPECT_FALSE (store.favouritesOnly);
    EXPECT_TRUE (store.lastSaveFull);
    EXPECT_TRUE (fileData() == noRoom) << "the file changed";
    EXPECT_EQ (readBack()->keys.size(), 3449);

    EXPECT_FALSE (store.toggle ("Preset 00000", true));
    store.toggleFavouritesOnly();
    EXPECT_TRUE (store.favouritesOnly);
    EXPECT_FALSE (store.lastSaveFailed);
    EXPECT_TRUE (readBack()->favouritesOnly);
}
