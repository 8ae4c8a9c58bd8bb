// The user's folders that hold our files are the ones JUCE's own look-up gives, for every ordinary
// ~/.config/user-dirs.dirs: each case writes the file, then asks both.
#include "processor/state/UserFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Asked anew on each call, so it follows the HOME the process runs with, and the expected folders
// are built from the same base as the written lines.
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// Both tests write user-dirs.dirs to disk and let the look-ups read it back, so they share state
// through the home folder. The fixture makes the target folders before a test and removes them and
// the file after it.
struct UserFoldersTest : ::testing::Test
{
    void SetUp() override
    {
        // The test bodies write into the home folder, so a fatal failure here keeps them from
        // running when HOME is not below the temporary folder.
        ASSERT_TRUE (home().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory))) << home().getFullPathName();
        for (const auto* name : made)
            ASSERT_TRUE (home().getChildFile (name).createDirectory()) << name;
        home().getChildFile (".config").createDirectory();
    }

    void TearDown() override
    {
        userFolders::userDirsFile().deleteFile();
        for (const auto* name : made)
            home().getChildFile (name).deleteRecursively();
    }

    // Targets for the written lines, which must exist because a missing folder is passed over.
    // "Missing" has to stay out of this list, as two cases rely on its absence.
    static constexpr const char* made[] = { "Musik", "Other Music", "conf" };
};
} // namespace

TEST_F (UserFoldersTest, EveryOrdinaryUserDirsFileGivesTheFoldersJuceGives)
{
    const auto absoluteMusik = home().getChildFile ("Musik").getFullPathName();
    // With no usable line the expected folders are .config and Music. XDG_MUSIC_DIRS still gives
    // Musik, because a name counts as soon as it begins with the one sought.
    const struct
    {
        const char* what;
        const char* text; // nullptr: no file
        const char* config; // the expected folders, inside HOME
        const char* music;
    } cases[] = {
        { "no file", nullptr, ".config", "Music" },
        { "as xdg-user-dirs writes it", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", ".config", "Music" },
        { "another music folder", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", ".config", "Musik" },
        { "white space, single quotes, CR LF", "  XDG_MUSIC_DIR = '$HOME/Other Music'  \r\nXDG_VIDEOS_DIR=\"$HOME\"\r\n", ".config", "Other Music" },
        { "a missing folder is passed over", "XDG_MUSIC_DIR=\"$HOME/Missing\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", ".config", "Musik" },
        { "only a missing folder", "XDG_MUSIC_DIR=\"$HOME/Missing\"\n", ".config", "Music" },
        { "a config folder named in the file", "XDG_CONFIG_HOME=\"$HOME/conf\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", "conf", "Musik" },
        { "a comment", "# XDG_MUSIC_DIR=\"$HOME/Musik\"\n", ".config", "Music" },
        { "a byte-order mark", "\xEF\xBB\xBFXDG_MUSIC_DIR=\"$HOME/Musik\"\n", ".config", "Musik" },
        { "a longer name that starts alike", "XDG_MUSIC_DIRS=\"$HOME/Musik\"\n", ".config", "Musik" },
        { "no line end", "XDG_CONFIG_HOME=$HOME/conf", "conf", "Music" },
        // Latin-1, not UTF-8: each such line alone is passed over (JUCE reads another name from it, no folder's).
        { "lines that are no UTF-8", "XDG_CONFIG_HOME=\"$HOME/conf\"\n# Musik f\xFCr alle\nXDG_MUSIC_DIR=\"$HOME/M\xFCsik\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", "conf", "Musik" },
    };

    for (const auto& c : cases)
    {
        // Removed first, so that a case without text finds no file wherever it stands in the
        // table.
        const auto file = userFolders::userDirsFile();
        file.deleteFile();
        if (c.text != nullptr)
        {
            // Written as raw bytes, since the byte-order mark, the CR LF and the Latin-1 bytes
            // must reach the file unchanged.
            ASSERT_TRUE (file.replaceWithData (c.text, std::strlen (c.text))) << c.what;
        }

        EXPECT_EQ (userFolders::applicationData(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)) << c.what;
        EXPECT_EQ (userFolders::music(), juce::File::getSpecialLocation (juce::File::userMusicDirectory)) << c.what;
        // The fixed names back up the comparison with JUCE: if both look-ups went wrong in the
        // same way, the two checks above would still pass.
        EXPECT_EQ (userFolders::applicationData(), home().getChildFile (c.config)) << c.what;
        EXPECT_EQ (userFolders::music(), home().getChildFile (c.music)) << c.what;
        EXPECT_TRUE (userFolders::juceMayReadUserDirs()) << c.what;
        EXPECT_FALSE (userFolders::userDirsTooLarge()) << c.what;
    }

    // An absolute folder.
    ASSERT_TRUE (userFolders::userDirsFile().replaceWithText ("XDG_MUSIC_DIR=" + absoluteMusik + "\n"));
    // The path stands without quotes and without $HOME, and is taken as it is.
    EXPECT_EQ (userFolders::music(), juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_EQ (userFolders::music(), juce::File (absoluteMusik));
}

TEST_F (UserFoldersTest, AFileTooLargeReadsAsNoFile)
{
    // JUCE would take it; here it gives the folders a missing file gives, and the file browser stays shut.
    std::string large = "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    // The filler starts on a line of its own and reads as a comment, so only the size can change
    // the result. The first line has 28 bytes, so largestUserDirsFile - 27 signs bring the file to
    // one byte over the limit.
    large.append ((size_t) userFolders::largestUserDirsFile + 1 - large.size(), '#');

    ASSERT_TRUE (userFolders::userDirsFile().replaceWithData (large.data(), large.size()));
    EXPECT_EQ (userFolders::music(), home().getChildFile ("Music"));
    EXPECT_EQ (userFolders::applicationData(), home().getChildFile (".config"));
    EXPECT_FALSE (userFolders::juceMayReadUserDirs());
    EXPECT_TRUE (userFolders::userDirsTooLarge());

    // One byte less is read.
    large.pop_back();
    // The size now equals largestUserDirsFile, so the limit itself still counts as readable.
    ASSERT_TRUE (userFolders::userDirsFile().replaceWithData (large.data(), large.size()));
    EXPECT_EQ (userFolders::music(), home().getChildFile ("Musik"));
    EXPECT_TRUE (userFolders::juceMayReadUserDirs());
    EXPECT_FALSE (userFolders::userDirsTooLarge());

    // A folder in its place, which JUCE does not read either.
    ASSERT_TRUE (userFolders::userDirsFile().deleteFile());
    ASSERT_TRUE (userFolders::userDirsFile().createDirectory());
    // A folder is neither too large nor a reason to keep JUCE away; the look-up falls back to
    // Music as if nothing were there.
    EXPECT_TRUE (userFolders::juceMayReadUserDirs());
    EXPECT_FALSE (userFolders::userDirsTooLarge());
    EXPECT_EQ (userFolders::music(), juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_EQ (userFolders::music(), home().getChildFile ("Music"));
    ASSERT_TRUE (userFolders::userDirsFile().deleteRecursively());
}
