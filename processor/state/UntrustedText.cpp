#include "processor/state/UntrustedText.h"

#include "processor/state/UntrustedFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
bool startsAsUtf16 (const char* bytes, size_t size)
{
    return size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                         || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));
}

// The bytes as text when they are valid UTF-8 throughout; they hold no zero byte (the callers end the text at
// the first one).
std::optional<juce::String> textFromUtf8 (const char* bytes, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return std::nullopt;
    return juce::String::fromUTF8 (bytes, (int) size);
}
} // namespace

std::optional<juce::String> textFromUntrustedBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size == 0)
        return juce::String();

    if (size > (size_t) std::numeric_limits<int>::max())
        return std::nullopt;

    if (startsAsUtf16 (bytes, size))
    {
        // JUCE's UTF-16 conversion reads whole code units inside the given size and writes well-formed
        // UTF-8 (a zero unit ends the text), so any such bytes are safe to read.
        return juce::String::createStringFromData (bytes, (int) size);
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    return textFromUtf8 (bytes, ::strnlen (bytes, size));
}

std::vector<std::optional<juce::String>> linesFromUntrustedBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size == 0)
        return {};

    // UTF-16 always reads as text; its lines are split as the UTF-8 of that text.
    std::optional<juce::String> whole;
    if (startsAsUtf16 (bytes, size))
    {
        whole = textFromUntrustedBytes (bytes, size);
        if (! whole.has_value())
            return {};
        bytes = whole->toRawUTF8();
        size = whole->getNumBytesAsUTF8();
    }
    else if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    // In UTF-8 a CR or LF byte is never part of another character, so the lines are found on the bytes
    // and each is checked on its own.
    const char* const end = bytes + ::strnlen (bytes, size);
    std::vector<std::optional<juce::String>> lines;
    for (const char* p = bytes; p != end;)
    {
        const char* lineEnd = p;
        while (lineEnd != end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        lines.push_back (textFromUtf8 (p, (size_t) (lineEnd - p)));

        p = lineEnd;
        if (p != end && *p == '\r' && p + 1 != end && p[1] == '\n')
            ++p;
        if (p != end)
            ++p;
    }
    return lines;
}

std::optional<juce::MemoryBlock> bytesOfUntrustedFile (const juce::File& file, juce::int64 largestSize)
{
    UntrustedFile in (file);
    if (! in.isOpen() || in.size() > largestSize)
        return std::nullopt;

    // One read more than the size allows tells a file that grew meanwhile from one that did not.
    juce::MemoryBlock bytes ((size_t) in.size() + 1);
    size_t filled = 0;
    while (filled < bytes.getSize())
    {
        const int got = in.read (static_cast<char*> (bytes.getData()) + filled,
                                 (int) std::min<size_t> (bytes.getSize() - filled, 1 << 20));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += (size_t) got;
    }
    if (filled > (size_t) largestSize)
        return std::nullopt;
    bytes.setSize (filled);
    return bytes;
}

std::optional<juce::String> textFromUntrustedFile (const juce::File& file, juce::int64 largestSize)
{
    const auto bytes = bytesOfUntrustedFile (file, largestSize);
    if (! bytes.has_value())
        return std::nullopt;
    return textFromUntrustedBytes (bytes->getData(), bytes->getSize());
}
