#include "processor/state/UntrustedText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace
{
// The header that copyXmlToBinary writes in front of the text: "VC2!", then the text's length.
constexpr juce::uint32 hostStateMagic = 0x21324356;
constexpr int hostStateHeaderBytes = 8;

// Our deepest document is a host state: the state, its "AB" element, a slot's state and its "PARAM"s.
constexpr int deepestElementNesting = 32;

// JUCE 7's XmlDocument reads some XML wrongly, none of which our writers (juce::XmlElement::writeTo of a
// state tree or of the settings element) ever produce. Text that holds any of it is refused before the
// parser sees it:
// - a DOCTYPE, or any other "<!" than a comment or a CDATA section: the parser expands the entities a
//   DOCTYPE declares without limit, so one that names itself recurses until the stack overflows and one
//   that doubles at each step grows to gigabytes;
// - a processing instruction ("<?") other than a leading XML declaration: after one that text follows
//   inside an element, the parser steps back before it again and again, for ever;
// - an entity reference other than the five predefined names or a numeric reference to a code point from
//   1 to 0x10FFFF ending in ';': an unknown name comes back as its own text, which inside an element is
//   parsed as elements when it starts with '<'; a hexadecimal reference without its ';' at the end of the
//   text makes the parser step past the end of its buffer; a code point beyond Unicode becomes bytes that
//   are not UTF-8;
// - elements nested deeper than deepestElementNesting: the parser, the element's destructor and
//   juce::ValueTree::fromXml recurse once per level, so 30,000 levels of "<a>" (210 KB) overflow the stack.
// Comments, CDATA sections, text and the whitespace between elements are read as usual.
class XmlShapeCheck
{
public:
    explicit XmlShapeCheck (std::string_view textToCheck) : text (textToCheck) {}

    bool holdsOnlyWhatOurWritersWrite()
    {
        skipLeadingDeclaration();
        while (ok && pos < text.size())
        {
            if (text[pos] == '<')
                readMarkup();
            else if (text[pos] == '&')
                readReference();
            else
                ++pos;
        }
        return ok;
    }

private:
    bool startsWith (std::string_view prefix) const { return text.compare (pos, prefix.size(), prefix) == 0; }

    // Moves past the next occurrence of end; refuses the text when there is none.
    void skipPast (std::string_view end)
    {
        const auto found = text.find (end, pos);
        ok = ok && found != std::string_view::npos;
        pos = ok ? found + end.size() : text.size();
    }

    void skipLeadingDeclaration()
    {
        pos = std::min (text.find_first_not_of (" \t\r\n"), text.size());
        if (startsWith ("<?xml") && pos + 5 < text.size() && std::string_view (" \t\r\n?").find (text[pos + 5]) != std::string_view::npos)
            skipPast ("?>");
    }

    void readMarkup()
    {
        if (startsWith ("<!--"))
            return skipPast ("-->");
        if (startsWith ("<![CDATA["))
            return skipPast ("]]>");
        if (startsWith ("<!") || startsWith ("<?"))
        {
            ok = false;
            return;
        }
        if (startsWith ("</"))
        {
            depth = std::max (0, depth - 1);
            return skipPast (">");
        }

        ok = ++depth <= deepestElementNesting;
        readTag();
    }

    // From the '<' of an opening tag to just after its '>', checking the references in its quoted values.
    void readTag()
    {
        for (++pos; ok && pos < text.size();)
        {
            const char c = text[pos];
            if (c == '"' || c == '\'')
            {
                for (++pos; ok && pos < text.size() && text[pos] != c;)
                {
                    if (text[pos] == '&')
                        readReference();
                    else
                        ++pos;
                }
                ++pos;
            }
            else if (c == '<' && (startsWith ("<!") || startsWith ("<?")))
            {
                ok = false;
            }
            else if (c == '>' || (c == '/' && pos + 1 < text.size() && text[pos + 1] == '>'))
            {
                if (c == '/')
                {
                    depth = std::max (0, depth - 1);
                    ++pos;
                }
                ++pos;
                return;
            }
            else
            {
                ++pos;
            }
        }
    }

    // From an '&' to just after the ';' of a reference the parser reads correctly.
    void readReference()
    {
        const auto semicolon = text.find (';', pos);
        if (semicolon == std::string_view::npos || semicolon - pos > 12)
        {
            ok = false;
            return;
        }

        const auto name = text.substr (pos + 1, semicolon - pos - 1);
        pos = semicolon + 1;
        for (const auto predefined : { "amp", "quot", "apos", "lt", "gt" })
            if (juce::String (name.data(), name.size()).equalsIgnoreCase (predefined))
                return;

        ok = isCodePointReference (name);
    }

    static bool isCodePointReference (std::string_view name)
    {
        if (name.size() < 2 || name[0] != '#')
            return false;

        const bool hex = name[1] == 'x' || name[1] == 'X';
        const auto digits = name.substr (hex ? 2 : 1);
        if (digits.empty())
            return false;

        juce::int64 value = 0;
        for (const char d : digits)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) d)
                                  : (d >= '0' && d <= '9' ? d - '0' : -1);
            if (digit < 0)
                return false;
            value = value * (hex ? 16 : 10) + digit;
        }
        return value >= 1 && value <= 0x10FFFF;
    }

    std::string_view text;
    size_t pos = 0;
    int depth = 0;
    bool ok = true;
};
} // namespace

std::optional<juce::String> textFromUntrustedBytes (const void* data, size_t size)
{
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

bool isXmlOurWritersCouldHaveWritten (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return XmlShapeCheck ({ utf8.getAddress(), utf8.sizeInBytes() - 1 }).holdsOnlyWhatOurWritersWrite();
}

namespace
{
std::unique_ptr<juce::XmlElement> xmlFromUntrustedText (const std::optional<juce::String>& text)
{
    if (! text.has_value() || ! isXmlOurWritersCouldHaveWritten (*text))
        return nullptr;
    return juce::parseXML (*text);
}
} // namespace


std::unique_ptr<juce::XmlElement> xmlFromUntrustedBytes (const void* data, size_t size)
{
    return xmlFromUntrustedText (textFromUntrustedBytes (data, size));
}

std::unique_ptr<juce::XmlElement> xmlFromUntrustedFile (const juce::File& file)
{
    return xmlFromUntrustedText (textFromUntrustedFile (file));
}

std::unique_ptr<juce::XmlElement> xmlFromHostStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= hostStateHeaderBytes
        || juce::ByteOrder::littleEndianInt (data) != hostStateMagic)
        return nullptr;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return nullptr;

    return xmlFromUntrustedBytes (juce::addBytesToPointer (data, hostStateHeaderBytes),
                                  (size_t) std::min (sizeInBytes - hostStateHeaderBytes, textLength));
}
