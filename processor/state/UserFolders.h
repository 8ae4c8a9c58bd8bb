#pragma once

#include <juce_core/juce_core.h>

// The user's folders that hold our files, found as JUCE 7's File::getSpecialLocation finds them on Linux,
// without letting JUCE read ~/.config/user-dirs.dirs: JUCE reads that file whole, with a blocking open, on
// every look-up, so a FIFO in its place would hang the caller (a new instance, in its constructor) and a
// device or a huge sparse file would end the host on a failed allocation.
//
// Here the file is read as every outside file is (UntrustedFile, UntrustedText: regular files only, at most
// largestUserDirsFile bytes, valid text) and parsed line by line as JUCE parses it, so every folder is the
// one JUCE gives for any ordinary file: the first line that starts (after leading white space) with the
// folder's name names it, "$HOME" replaced by the home folder, the text after the first "=" trimmed and
// unquoted, when that is a folder; otherwise the fallback below. A file that cannot be read so (larger than
// that, or no regular file) counts as missing; a line that is not valid text is passed over, and only that
// line (JUCE reads other characters from it than the name the file holds). As in JUCE, the environment's
// XDG_CONFIG_HOME is not looked at: the folders stay where they are.
namespace userFolders
{
// user-dirs.dirs as xdg-user-dirs writes it is well under 1 kB.
constexpr juce::int64 largestUserDirsFile = 64 << 10;

// File::userApplicationDataDirectory: XDG_CONFIG_HOME in user-dirs.dirs, else ~/.config.
juce::File applicationData();

// File::userMusicDirectory: XDG_MUSIC_DIR in user-dirs.dirs, else ~/Music.
juce::File music();

// ~/.config/user-dirs.dirs, where JUCE looks for it.
juce::File userDirsFile();

// Whether JUCE itself may read user-dirs.dirs now: it is missing, or a regular file that the reader above
// takes. JUCE's file browser looks up the desktop folder as it is built, so the editor opens one only then.
bool juceMayReadUserDirs();

// Whether user-dirs.dirs is a regular file larger than the reader above takes (largestUserDirsFile): why JUCE
// may not read it, when that is the reason.
bool userDirsTooLarge();
} // namespace userFolders
