/*
 * Decodes bytes from files and host state into text, and from there into XML, checking sizes and
 * encoding before anything is parsed. The file and host-state functions strip their own wrapping
 * and pass through textFromUntrustedBytes. Failure shows as nullopt for text and as null for XML.
 */
#include "processor/UntrustedText.h"

#include <cstring>
#include <limits>

namespace
{
// The header that copyXmlToBinary writes in front of the text: "VC2!", then the text's length.
constexpr juce::uint32 hostStateMagic = 0x21324356;
constexpr int hostStateHeaderBytes = 8;
} // namespace

std::optional<juce::String> textFromUntrustedBytes (const void* data, size_t size)
{
    // No bytes count as empty text, not as a failure; nullopt is kept for bytes that do not
    // decode.
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size == 0)
        return juce::String();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
    {
        // JUCE's UTF-16 conversion reads whole code units inside the given size and writes well-formed
        // UTF-8 (a zero unit ends the text), so any such bytes are safe to read.
        return juce::String::createStringFromData (bytes, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    // Text ends at the first zero byte or at size, so the data needs no terminator. The size test
    // must stay ahead of isValidString, because the cast to int relies on it.
    size = ::strnlen (bytes, size);
    if (size > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) size);
}

std::optional<juce::String> textFromUntrustedFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return std::nullopt;
    return textFromUntrustedBytes (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> xmlFromUntrustedBytes (const void* data, size_t size)
{
    const auto text = textFromUntrustedBytes (data, size);
    return text.has_value() ? juce::parseXML (*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> xmlFromUntrustedFile (const juce::File& file)
{
    const auto text = textFromUntrustedFile (file);
    return text.has_value() ? juce::parseXML (*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> xmlFromHostStateBlock (const void* data, int sizeInBytes)
{
    // The size test has to come first, as the magic number and the length are read from the first
    // 8 bytes.
    if (data == nullptr || sizeInBytes <= hostStateHeaderBytes
        || juce::ByteOrder::littleEndianInt (data) != hostStateMagic)
        return nullptr;

    // A stored length above the int range turns negative and is rejected here. One longer than the
    // block is cut below: 100 bytes that claim 500 characters yield 92.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return nullptr;

    return xmlFromUntrustedBytes (juce::addBytesToPointer (data, hostStateHeaderBytes),
                                  (size_t) std::min (sizeInBytes - hostStateHeaderBytes, textLength));
}
