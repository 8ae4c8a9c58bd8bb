// A FIFO (or a device) where the plug-in expects one of the user's files: the settings file, the favourites
// file, the captured reference, a user preset, a reference audio file and user-dirs.dirs. Each is refused at
// once, and nothing waits for a writer that never comes. Every call runs under a watchdog: a reader that
// blocks makes the test fail, and the watchdog then writes nothing into the FIFO and closes it, which ends the
// blocked open or read, so that the suite goes on.
#include "processor/state/StateReader.h"
#include "processor/state/UntrustedText.h"
#include "processor/state/UserFolders.h"
#include "support/EditorCommands.h"
#include "support/StateTestHelpers.h"
#include "ui/root/FavouritesStore.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace
{
constexpr auto watchdogTime = std::chrono::seconds (10);

bool makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

// Runs call on a thread of its own; false when it has not returned within the watchdog's time. A call still
// running then is let go: the FIFO is opened for writing and closed until the call has returned.
bool returnsWithoutBlocking (const juce::File& fifo, const std::function<void()>& call)
{
    std::atomic<bool> done { false };
    std::thread caller ([&] { call(); done = true; });

    const auto deadline = std::chrono::steady_clock::now() + watchdogTime;
    while (! done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    const bool returned = done;
    while (! done)
    {
        const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close (writer);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    caller.join();
    return returned;
}

struct NonRegularFilesTest : UserFoldersFixture
{
    void TearDown() override
    {
        QuorvaneProcessor::capturedReferenceFile().deleteFile();
        UserFoldersFixture::TearDown();
    }
};
} // namespace

TEST_F (NonRegularFilesTest, AFifoInPlaceOfAnyOutsideFileIsRefusedAndNothingBlocks)
{
    QuorvaneProcessor processor;
    processor.setParameterPlain ("b0gain", 2.5f);
    const auto before = saveState (processor);
    const auto preset = presetFolder().getChildFile ("fifo.qvpreset");
    const auto reference = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fifo.wav");

    const struct
    {
        const char* what;
        juce::File file;
        std::function<bool()> read; // true when the file was read
    } cases[] = {
        { "settings file (a new instance)", QuorvaneProcessor::settingsFile(), []
          {
              QuorvaneProcessor newInstance; // reads the settings file
              return settingsFromFile (QuorvaneProcessor::settingsFile(), QuorvaneProcessor::settingsKeys()).has_value();
          } },
        { "favourites file (the editor opening)", favouritesFile(), []
          {
              FavouritesStore store ("Quorvane");
              return ! store.unreadable;
          } },
        { "captured reference", QuorvaneProcessor::capturedReferenceFile(), [&processor] { return processor.loadCapturedReference(); } },
        { "user preset", preset, [&processor, &preset] { return processor.loadUserPreset (preset); } },
        { "reference audio", reference, [&processor, &reference]
          {
              processor.loadReferenceFile (reference);
              waitForReferenceAnalysis (processor, [&processor] { processor.updateReferenceAnalysis(); });
              return processor.hasMatchReference();
          } },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (makeFifo (c.file)) << c.what;
        bool read = true;
        EXPECT_TRUE (returnsWithoutBlocking (c.file, [&] { read = c.read(); })) << c.what << " waited for a writer";
        EXPECT_FALSE (read) << c.what;
        EXPECT_EQ (saveState (processor), before) << c.what;
        c.file.deleteFile();
    }
}

TEST_F (NonRegularFilesTest, ThePresetMenuListsOnlyRegularFiles)
{
    presetFolder().createDirectory();
    ASSERT_TRUE (makeFifo (presetFolder().getChildFile ("a fifo.qvpreset")));
    ASSERT_TRUE (presetFolder().getChildFile ("a folder.qvpreset").createDirectory());
    QuorvaneProcessor processor;
    ASSERT_TRUE (processor.saveUserPreset (presetFolder().getChildFile ("a file.qvpreset")));

    juce::Array<juce::File> listed;
    EXPECT_TRUE (returnsWithoutBlocking (presetFolder().getChildFile ("a fifo.qvpreset"),
                                         [&] { listed = ui::QuorvaneUI::userPresetFiles(); }));
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0].getFileName(), "a file.qvpreset");
}

TEST (NonRegularFiles, BytesAreReadOnlyFromRegularFiles)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("non-regular");
    const auto fifo = folder.getChildFile ("fifo.txt");
    ASSERT_TRUE (makeFifo (fifo));

    for (const auto& file : { fifo, juce::File ("/dev/zero"), juce::File ("/dev/null"), folder })
    {
        bool read = true;
        EXPECT_TRUE (returnsWithoutBlocking (fifo, [&] { read = bytesOfUntrustedFile (file, 1000).has_value(); }))
            << file.getFullPathName();
        EXPECT_FALSE (read) << file.getFullPathName();
    }

    // A symbolic link to a regular file reads as the file.
    const auto target = folder.getChildFile ("target.txt");
    ASSERT_TRUE (target.replaceWithText ("12345"));
    const auto link = folder.getChildFile ("link.txt");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    EXPECT_EQ (textFromUntrustedFile (link, 5), juce::String ("12345"));
    folder.deleteRecursively();
}

// JUCE's own look-up of the user's folders reads ~/.config/user-dirs.dirs whole with a blocking open: a FIFO
// there hung a new instance in its constructor, a device or a huge sparse file ended it on a failed
// allocation. A new instance and its editor come up, in the folders JUCE gives with an ordinary file, and the
// editor opens no file browser of JUCE's (which would read the file) while it is so.
TEST_F (NonRegularFilesTest, AUserDirsFileThatIsNoOrdinaryFileLeavesEveryFolderWhereItWas)
{
    const auto userDirs = userFolders::userDirsFile();
    const auto fifo = userDirs; // what the watchdog writes into, when it is one
    userDirs.getParentDirectory().createDirectory();

    // What JUCE gives with the file xdg-user-dirs writes.
    ASSERT_TRUE (userDirs.replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"));
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const juce::File expected[] = { appData.getChildFile ("Tillmoss Audio/Quorvane/settings.xml"),
                                    appData.getChildFile ("Tillmoss Audio/Quorvane/captured-reference.txt"),
                                    appData.getChildFile ("Tillmoss Audio/Quorvane/favorites.txt"),
                                    music.getChildFile ("Tillmoss Audio/Quorvane Presets") };

    const struct
    {
        const char* what;
        std::function<bool()> make;
        const char* refusal; // how the editor says why it opens no file browser
    } cases[] = {
        { "a FIFO", [&] { return makeFifo (userDirs); }, " is not a readable file" },
        { "a sparse file of 10 GB", [&]
          {
              userDirs.deleteFile();
              return userDirs.create().wasOk() && ::truncate (userDirs.getFullPathName().toRawUTF8(), (off_t) 10 << 30) == 0;
          }, " is too large" },
        { "a link to /dev/zero", [&]
          {
              userDirs.deleteFile();
              return juce::File ("/dev/zero").createSymbolicLink (userDirs, true);
          }, " is not a readable file" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make()) << c.what;

        std::vector<juce::File> found;
        EXPECT_TRUE (returnsWithoutBlocking (fifo, [&]
        {
            QuorvaneProcessor newInstance;
            FavouritesStore favourites ("Quorvane");
            found = { QuorvaneProcessor::settingsFile(), QuorvaneProcessor::capturedReferenceFile(), favourites.file,
                      QuorvaneProcessor::presetFolder() };
            ui::QuorvaneUI::userPresetFiles();
        })) << c.what << ": a new instance waited for a writer";
        ASSERT_EQ (found.size(), std::size (expected)) << c.what;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ (found[i], expected[i]) << c.what;

        // The editor, on the message thread; a watchdog lets a blocked read go as above.
        std::atomic<bool> editorDone { false }, editorBlocked { false };
        std::thread watchdog ([&]
        {
            const auto deadline = std::chrono::steady_clock::now() + watchdogTime;
            while (! editorDone && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            while (! editorDone)
            {
                editorBlocked = true;
                const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close (writer);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
        {
            EditorHarness h;
            h.root().presetMenuResult (9002, {}); // "Load from file..."
            EXPECT_EQ (h.root().fileChooser, nullptr) << c.what;
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << c.what;
            EXPECT_EQ (shownStatus (h.root()), "No file browser: " + userDirs.getFullPathName() + c.refusal) << c.what;
        }
        editorDone = true;
        watchdog.join();
        EXPECT_FALSE (editorBlocked) << c.what << ": the editor waited for a writer";
    }
    userDirs.deleteFile();
}
