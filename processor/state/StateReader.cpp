#include "processor/state/StateReader.h"

#include "processor/params/ParameterLayout.h"
#include "processor/state/StateProperties.h"
#include "processor/state/UntrustedText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
// The header that copyXmlToBinary writes in front of the text: "VC2!", then the text's length.
constexpr juce::uint32 hostStateMagic = 0x21324356;
constexpr int hostStateHeaderBytes = 8;

// The longest values, in bytes as written (a reference counts with all its characters).
constexpr size_t longestNumber = 64;       // numbers and booleans: "4.5", "-1e10", "1"; a parameter's id
constexpr size_t longestSteps = 1024;      // 16 steps of 3 decimals and 15 commas: 95 bytes
constexpr size_t longestCurve = 16 << 10;  // 256 finite floats with 2 decimals: at most 256 x 44 bytes
constexpr size_t longestName = 4096;       // a file's name
constexpr size_t mostParameters = 4096;    // a state holds numParameters (793) "PARAM" elements
constexpr int slotCount = 2;

static_assert (numParameters < (int) mostParameters, "a state's parameters fit within the limit");

// pugixml turns these into nodes of their own, so that a document holding any of them is refused; without
// parse_escapes the values stay as written and are decoded below; comments are skipped. As a fragment, text
// beside the root element is kept as a node too (the one root element is checked here).
constexpr unsigned int parseOptions = pugi::parse_pi | pugi::parse_cdata | pugi::parse_declaration
                                      | pugi::parse_doctype | pugi::parse_fragment;

struct PropertyRule
{
    std::string name;
    size_t longest;
};

// Every property our code sets on the state tree, as the registry of state properties lists it.
const std::vector<PropertyRule>& stateProperties()
{
    static const auto rules = []
    {
        std::vector<PropertyRule> list {
            { "schema", longestNumber },        { "preset", longestNumber },      { "userPresetName", longestName },
            { "matchRef", longestCurve },       { "matchRefName", longestName },  { "anaPre", longestNumber },
            { "anaPost", longestNumber },       { "anaSc", longestNumber },       { "anaLayer", longestNumber },
            { "anaRange", longestNumber },      { "anaSpeed", longestNumber },    { "anaTilt", longestNumber },
            { "tooltips", longestNumber },      { "fps", longestNumber },         { "uiTab", longestNumber },
        };
        for (int band = 0; band < numBands; ++band)
            list.push_back ({ stepsPropertyName (band).toString().toStdString(), longestSteps });
        return list;
    }();
    return rules;
}

// The ids of our parameters: a "PARAM" under another id (or none) was not written by us and is dropped.
bool isOurParameterId (const juce::var& id)
{
    static const auto ids = []
    {
        std::unordered_set<std::string> all;
        for (int band = 0; band < numBands; ++band)
            for (const auto& suffix : bandParamSuffixes)
                all.insert (bandParamId (band, suffix.toRawUTF8()).toStdString());
        for (const auto* global : globalParamIds)
            all.insert (global);
        for (int step = 0; step < numMotionSteps; ++step)
            all.insert (motionStepId (step).toStdString());
        return all;
    }();
    return id.isString() && ids.count (id.toString().toStdString()) != 0;
}

const juce::Identifier paramType ("PARAM");
const juce::Identifier abType ("AB");
const juce::Identifier emptySlotType ("Empty");

bool isName (const char* name, const char* expected)
{
    return std::strcmp (name, expected) == 0;
}

bool isNameIgnoringCase (const char* name, const juce::String& expected)
{
    const auto* wanted = expected.toRawUTF8();
    const auto length = std::strlen (wanted);
    return ::strnlen (name, length + 1) == length && juce::String (name).equalsIgnoreCase (expected);
}

void appendUtf8 (std::string& out, uint32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

// The code point of a numeric character reference's digits ("#65", "#x41"); 0 when they are not one
// or name no Unicode scalar value.
uint32_t codePointOf (std::string_view reference)
{
    if (reference.size() < 2 || reference[0] != '#')
        return 0;

    const bool hex = reference[1] == 'x';
    const auto digits = reference.substr (hex ? 2 : 1);
    if (digits.empty() || digits.size() > 7)
        return 0;

    uint32_t value = 0;
    for (const char d : digits)
    {
        int digit = -1;
        if (d >= '0' && d <= '9')
            digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            digit = d - 'A' + 10;
        if (digit < 0)
            return 0;
        value = value * (hex ? 16u : 10u) + (uint32_t) digit;
    }
    return value <= 0x10ffff && (value < 0xd800 || value > 0xdfff) ? value : 0;
}

// A value as our writers escape it: raw text with the five predefined entities and numeric references to
// a Unicode scalar value. Any other '&', a '<' or more than longest bytes make it unreadable.
std::optional<juce::String> decodeValue (const char* raw, size_t longest)
{
    const auto length = ::strnlen (raw, longest + 1);
    if (length > longest)
        return std::nullopt;

    std::string decoded;
    decoded.reserve (length);
    for (size_t i = 0; i < length;)
    {
        const char c = raw[i];
        if (c == '<')
            return std::nullopt;
        if (c != '&')
        {
            decoded += c;
            ++i;
            continue;
        }

        const auto* end = static_cast<const char*> (std::memchr (raw + i, ';', std::min<size_t> (length - i, 12)));
        if (end == nullptr)
            return std::nullopt;
        const std::string_view reference (raw + i + 1, (size_t) (end - raw - (ptrdiff_t) i - 1));
        i = (size_t) (end - raw) + 1;

        if (reference == "amp")
            decoded += '&';
        else if (reference == "lt")
            decoded += '<';
        else if (reference == "gt")
            decoded += '>';
        else if (reference == "quot")
            decoded += '"';
        else if (reference == "apos")
            decoded += '\'';
        else if (const auto codePoint = codePointOf (reference); codePoint != 0)
            appendUtf8 (decoded, codePoint);
        else
            return std::nullopt;
    }
    return juce::String::fromUTF8 (decoded.data(), (int) decoded.size());
}

// Hands each attribute's name and decoded value to set, in the order written. Each must be named in rules
// (which gives the name's index below count and its longest value) and come once. False when one is not,
// or its value is unreadable.
template <typename Rules, typename Set>
bool readAttributes (const pugi::xml_node& element, const Rules& rules, size_t count, Set&& set)
{
    std::vector<bool> seen (count, false);
    for (const auto& attribute : element.attributes())
    {
        size_t index = 0;
        size_t longest = 0;
        if (! rules (attribute.name(), index, longest) || seen[index])
            return false;
        seen[index] = true;

        const auto value = decodeValue (attribute.value(), longest);
        if (! value.has_value())
            return false;
        set (attribute.name(), *value);
    }
    return true;
}

// The attributes as properties of tree.
template <typename Rules>
bool readAttributes (const pugi::xml_node& element, juce::ValueTree& tree, const Rules& rules, size_t count)
{
    return readAttributes (element, rules, count, [&tree] (const char* name, const juce::String& value)
                           { tree.setProperty (juce::Identifier (name), value, nullptr); });
}

bool hasNoChildren (const pugi::xml_node& element)
{
    return element.first_child().empty();
}

// "PARAM": "id" and "value" only, nothing inside.
juce::ValueTree readParameter (const pugi::xml_node& element)
{
    const auto rules = [] (const char* name, size_t& index, size_t& longest)
    {
        longest = longestNumber;
        index = isName (name, "id") ? 0 : 1;
        return index == 0 || isName (name, "value");
    };

    juce::ValueTree parameter (paramType);
    if (! hasNoChildren (element) || ! readAttributes (element, parameter, rules, 2))
        return {};
    return parameter;
}

// The walk follows the shape of a state, so its depth is fixed: a state (1), its "AB" (2), a slot's state
// (3, read without slots) and that state's "PARAM"s (4). pugixml itself parses and frees the document
// without recursion, however deep the text nests.
juce::ValueTree readState (const pugi::xml_node& element, const juce::Identifier& type, const juce::Identifier& stateType, bool withSlots);

// "AB": "active" and up to two slots, each a state without slots of its own or "Empty".
juce::ValueTree readSlots (const pugi::xml_node& element, const juce::Identifier& stateType)
{
    const auto rules = [] (const char* name, size_t& index, size_t& longest)
    {
        index = 0;
        longest = longestNumber;
        return isName (name, "active");
    };

    juce::ValueTree slots (abType);
    if (! readAttributes (element, slots, rules, 1))
        return {};

    int count = 0;
    for (const auto& child : element.children())
    {
        if (child.type() != pugi::node_element || ++count > slotCount)
            return {};

        juce::ValueTree slot;
        if (isName (child.name(), "Empty"))
        {
            if (hasNoChildren (child) && child.first_attribute().empty())
                slot = juce::ValueTree (emptySlotType);
        }
        else if (isNameIgnoringCase (child.name(), stateType.toString()))
        {
            // Kept under the name as written: a slot only holds a state under the exact state type.
            slot = readState (child, juce::Identifier (child.name()), stateType, false);
        }

        if (! slot.isValid())
            return {};
        slots.appendChild (slot, nullptr);
    }
    return slots;
}

juce::ValueTree readState (const pugi::xml_node& element, const juce::Identifier& type, const juce::Identifier& stateType, bool withSlots)
{
    const auto& properties = stateProperties();
    const auto rules = [&properties] (const char* name, size_t& index, size_t& longest)
    {
        for (index = 0; index < properties.size(); ++index)
        {
            if (std::strcmp (properties[index].name.c_str(), name) == 0)
            {
                longest = properties[index].longest;
                return true;
            }
        }
        return false;
    };

    juce::ValueTree state (type);
    if (! readAttributes (element, state, rules, properties.size()))
        return {};

    size_t parameters = 0;
    std::unordered_set<juce::String> parameterIds;
    bool hasSlots = false;
    for (const auto& child : element.children())
    {
        if (child.type() != pugi::node_element)
            return {};

        juce::ValueTree read;
        if (isName (child.name(), "PARAM") && ++parameters <= mostParameters)
        {
            read = readParameter (child);
            const auto id = read["id"];
            if (read.isValid() && (! isOurParameterId (id) || ! parameterIds.insert (id.toString()).second))
                continue; // another plug-in's, or ours a second time: dropped
        }
        else if (isName (child.name(), "AB") && withSlots && ! hasSlots)
            read = readSlots (child, stateType);
        hasSlots = hasSlots || read.hasType (abType);

        if (! read.isValid())
            return {};
        state.appendChild (read, nullptr);
    }
    return state;
}

// A parsed document of one element; the buffer it was parsed in stays with it.
class Document
{
public:
    Document (const juce::String& text, size_t largest)
    {
        const auto size = text.getNumBytesAsUTF8();
        if (size > largest)
            return;

        buffer.reset (new char[size + 1]);
        std::memcpy (buffer.get(), text.toRawUTF8(), size + 1);
        if (! document.load_buffer_inplace (buffer.get(), size, parseOptions, pugi::encoding_utf8))
            return;

        // A declaration may come first; beside it, the one element and nothing else.
        for (const auto& node : document.children())
        {
            const bool leadingDeclaration = node.type() == pugi::node_declaration && node == document.first_child();
            if (node.type() == pugi::node_element && root.empty())
                root = node;
            else if (! leadingDeclaration)
            {
                root = {};
                return;
            }
        }
    }

    // The element; empty when the text is unreadable.
    pugi::xml_node root;

private:
    std::unique_ptr<char[]> buffer;
    pugi::xml_document document;
};

juce::ValueTree stateTreeFromOptionalText (const std::optional<juce::String>& text, const juce::Identifier& stateType)
{
    if (! text.has_value())
        return {};

    const Document document (*text, largestStateText);
    if (document.root.empty() || ! isNameIgnoringCase (document.root.name(), stateType.toString()))
        return {};
    return readState (document.root, stateType, stateType, true);
}
} // namespace

juce::ValueTree stateTreeFromText (const juce::String& text, const juce::Identifier& stateType)
{
    return stateTreeFromOptionalText (text, stateType);
}

juce::ValueTree stateTreeFromHostStateBlock (const void* data, int sizeInBytes, const juce::Identifier& stateType)
{
    if (data == nullptr || sizeInBytes <= hostStateHeaderBytes
        || juce::ByteOrder::littleEndianInt (data) != hostStateMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto size = (size_t) std::min (sizeInBytes - hostStateHeaderBytes, textLength);
    if (textLength <= 0 || size > largestStateText)
        return {};

    return stateTreeFromOptionalText (textFromUntrustedBytes (juce::addBytesToPointer (data, hostStateHeaderBytes), size), stateType);
}

juce::ValueTree stateTreeFromFile (const juce::File& file, const juce::Identifier& stateType)
{
    return stateTreeFromOptionalText (textFromUntrustedFile (file, (juce::int64) largestStateText), stateType);
}

std::optional<juce::NamedValueSet> settingsFromFile (const juce::File& file, const juce::StringArray& names)
{
    const auto text = textFromUntrustedFile (file, (juce::int64) largestSettingsText);
    if (! text.has_value())
        return std::nullopt;

    const Document document (*text, largestSettingsText);
    if (document.root.empty() || ! hasNoChildren (document.root))
        return std::nullopt;

    const auto rules = [&names] (const char* name, size_t& index, size_t& longest)
    {
        longest = longestNumber;
        for (index = 0; index < (size_t) names.size(); ++index)
            if (std::strcmp (names[(int) index].toRawUTF8(), name) == 0)
                return true;
        return false;
    };

    juce::NamedValueSet values;
    if (! readAttributes (document.root, rules, (size_t) names.size(), [&values] (const char* name, const juce::String& value)
                          { values.set (juce::Identifier (name), value); }))
        return std::nullopt;
    return values;
}
