#pragma once

#include "processor/state/StateReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Hostile inputs too large to keep as files in tests/data/untrusted, made by the tests that hand them to
// the plug-in's readers.
namespace testing_support
{
constexpr size_t tenMegabytes = 10 << 20;

inline std::string repeated (const std::string& text, size_t count)
{
    std::string result;
    result.reserve (text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// A state element with the given attribute text (each with its leading space) and children.
inline std::string stateWith (const std::string& attributes, const std::string& children = {})
{
    return "<QUORVANE" + attributes + ">" + children + "</QUORVANE>";
}

// The XML text in a block as juce::AudioProcessor::copyXmlToBinary writes it: "VC2!", the length, the text.
inline std::string hostStateBytes (const std::string& text)
{
    const auto length = (uint32_t) text.size() + 1;
    std::string bytes = "VC2!" + std::string (4, '\0') + text + '\0';
    std::memcpy (&bytes[4], &length, 4); // little-endian, as on every machine the plug-in runs on
    return bytes;
}

struct HostileText
{
    std::string what;
    std::string text;
};

inline std::string manyAttributes (size_t count)
{
    std::string text = "<QUORVANE";
    for (size_t i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"0\"";
    return text + "/>";
}

inline std::string nestedTo (size_t bytes)
{
    return "<QUORVANE>" + repeated ("<a>", bytes / 3);
}

inline std::string quotedTags()
{
    return "<a><b \"" + repeated ("<c>", 40000);
}

// Hostile texts for the state and user preset readers.
inline std::vector<HostileText> largeHostileStates()
{
    return {
        { "40,000 <c> inside a quote in a tag", quotedTags() },
        { "200,000 attributes", manyAttributes (200000) },
        { "unknown attributes up to the size limit", manyAttributes (largestStateText / 13) },
        { "one property 80,000 times", "<QUORVANE" + repeated (" preset=\"0\"", 80000) + "/>" },
        { "nesting up to the size limit", nestedTo (largestStateText - 20) },
        { "10 MB of nesting", nestedTo (tenMegabytes) },
        { "motion steps of 200,000 commas", stateWith (" steps0=\"" + std::string (200000, ',') + "\"") },
        { "a curve of 200,000 spaces", stateWith (" matchRef=\"" + std::string (200000, ' ') + "\"") },
    };
}

// Hostile texts for the settings file.
inline std::vector<HostileText> largeHostileSettings()
{
    return {
        { "40,000 <c> inside a quote in a tag", quotedTags() },
        { "200,000 attributes", manyAttributes (200000) },
        { "10 MB of nesting", nestedTo (tenMegabytes) },
    };
}
} // namespace testing_support
