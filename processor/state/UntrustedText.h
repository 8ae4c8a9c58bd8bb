#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Text from bytes that come from outside the plug-in: a host's saved state and the files in the user's
// folders (user presets, the settings file, the captured-reference file, the favourites file), any of which
// may be damaged, hand-edited or made to harm. JUCE's string readers walk UTF-8 on the assumption that it is
// well formed and can read past the end of bytes that are not, so every reader of such bytes takes its text
// from here. Nothing here parses XML: StateReader.h does.

// The bytes as text: UTF-8 (an initial byte-order mark is skipped) or UTF-16 that starts with its
// byte-order mark. The text ends at the first zero byte, as the C string it is read as would. Nothing when
// the bytes are not valid UTF-8: such text is unreadable.
std::optional<juce::String> textFromUntrustedBytes (const void* data, size_t size);

// The bytes as lines, for a reader that takes one line at a time: read as textFromUntrustedBytes reads them
// (the byte-order marks, UTF-16, the first zero byte ends the text), split at CR LF, CR or LF as
// juce::StringArray::addLines splits, except that a line that is not valid UTF-8 is nothing rather than the
// whole text: the other lines are read all the same. A line end at the very end starts no further line.
// One pass over the bytes.
std::vector<std::optional<juce::String>> linesFromUntrustedBytes (const void* data, size_t size);

// The bytes of a file that holds at most largestSize bytes. Nothing when the file is missing, cannot be read,
// is no regular file (UntrustedFile.h) or is larger: its size is looked at before anything is read, and no
// more than largestSize + 1 bytes are ever read (a file that grows meanwhile is refused all the same).
std::optional<juce::MemoryBlock> bytesOfUntrustedFile (const juce::File& file, juce::int64 largestSize);

// The whole file as text, as textFromUntrustedBytes reads it; nothing when bytesOfUntrustedFile gives
// nothing or the text is not valid.
std::optional<juce::String> textFromUntrustedFile (const juce::File& file, juce::int64 largestSize);
