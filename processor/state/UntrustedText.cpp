#include "processor/state/UntrustedText.h"

#include "processor/state/UntrustedFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

std::optional<juce::String> textFromUntrustedBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size == 0)
        return juce::String();

    if (size > (size_t) std::numeric_limits<int>::max())
        return std::nullopt;

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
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

    size = ::strnlen (bytes, size);
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) size);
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
