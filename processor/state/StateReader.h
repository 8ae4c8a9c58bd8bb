#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Reads the XML documents that our own writers write, from bytes that come from outside the plug-in: a
// host's saved state, a user preset file and the settings file. No such byte ever reaches JUCE's XML
// parser or juce::ValueTree::fromXml. The text is parsed by pugixml, which expands no entity a document
// declares, never recurses on nesting and reads in one pass, and the tree is built here from the parsed
// document, taking only what our writers write:
//
// - a state (host state, user preset): the root element named as the state type in any letter case, its
//   attributes the state properties our code sets (the registry in StateReader.cpp, each with a longest
//   value), its children "PARAM" elements (attributes "id" and "value" only; one under an id that is not
//   one of our parameters', or under an id already read, is dropped) and at most one "AB"
//   element, whose "active" attribute and up to two children, each a state (without an "AB" of its own)
//   or "Empty", hold the A/B slots;
// - the settings file: one element of any name whose attributes are among the names given, nothing inside.
//
// A declaration may come first and comments may stand anywhere; a DOCTYPE, a processing instruction, text
// or CDATA inside an element, another element or attribute, an attribute twice, a value longer than its
// limit, a reference other than the five predefined entities and numeric references to a Unicode scalar
// value, and a text larger than largestStateText or largestSettingsText make the whole document unreadable.
// No file of ours comes near these limits; reading or refusing any input takes time in proportion to its
// size up to the limit and nothing beyond it.

constexpr size_t largestStateText = 1 << 20;     // a host state with both slots takes about 120 kB
constexpr size_t largestSettingsText = 64 << 10; // the settings file takes about 200 bytes

// The state tree in the XML text of a host's state or a user preset file: stored under stateType itself,
// with every property value as text (as juce::ValueTree::fromXml gives it). Invalid when unreadable.
juce::ValueTree stateTreeFromText (const juce::String& text, const juce::Identifier& stateType);

// The state tree in the block that juce::AudioProcessor::copyXmlToBinary wrote ("VC2!", the text's length,
// the text), read by getXmlFromBinary's length rule; invalid when the block is not such a block or its
// text is unreadable.
juce::ValueTree stateTreeFromHostStateBlock (const void* data, int sizeInBytes, const juce::Identifier& stateType);

// The state tree in a user preset file; invalid when the file is missing, larger than largestStateText or
// unreadable.
juce::ValueTree stateTreeFromFile (const juce::File& file, const juce::Identifier& stateType);

// The settings file's attributes, each as text under its name; nothing when the file is missing, larger
// than largestSettingsText, or unreadable (an attribute not in names is unreadable too).
std::optional<juce::NamedValueSet> settingsFromFile (const juce::File& file, const juce::StringArray& names);
