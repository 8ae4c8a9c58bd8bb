#include "processor/state/UserFolders.h"

#include "processor/state/UntrustedFile.h"
#include "processor/state/UntrustedText.h"

namespace
{
juce::File xdgFolder (const char* name, const char* fallback)
{
    const auto bytes = bytesOfUntrustedFile (userFolders::userDirsFile(), userFolders::largestUserDirsFile);
    if (bytes.has_value())
    {
        // A line that is no valid text (a comment in Latin-1, say) is passed over; the others still count.
        for (const auto& each : linesFromUntrustedBytes (bytes->getData(), bytes->getSize()))
        {
            if (! each.has_value())
                continue;

            const auto line = each->trimStart();
            if (! line.startsWith (name))
                continue;

            // e.g. XDG_MUSIC_DIR="$HOME/Music" names /home/user/Music
            const juce::File folder (line.replace ("$HOME", juce::File ("~").getFullPathName())
                                         .fromFirstOccurrenceOf ("=", false, false)
                                         .trim()
                                         .unquoted());
            if (folder.isDirectory())
                return folder;
        }
    }
    return juce::File (fallback);
}
} // namespace

juce::File userFolders::applicationData()
{
    return xdgFolder ("XDG_CONFIG_HOME", "~/.config");
}

juce::File userFolders::music()
{
    return xdgFolder ("XDG_MUSIC_DIR", "~/Music");
}

juce::File userFolders::userDirsFile()
{
    return juce::File ("~/.config/user-dirs.dirs");
}

bool userFolders::juceMayReadUserDirs()
{
    // JUCE reads nothing where the name leads to no file or to a folder (looked at as JUCE looks, by the
    // name's status, which opens nothing).
    const auto file = userDirsFile();
    return ! file.existsAsFile() || bytesOfUntrustedFile (file, largestUserDirsFile).has_value();
}

bool userFolders::userDirsTooLarge()
{
    const UntrustedFile file (userDirsFile());
    return file.isOpen() && file.size() > largestUserDirsFile;
}
