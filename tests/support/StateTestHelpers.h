/*
 * Moves a processor's state out to XML and back through the same binary calls a host uses, so a
 * test can alter single values in between. savedXml and restoreXml are the two ends of that round
 * trip, and setParamIn edits the tree between them. An edit reaches the processor only once
 * restoreXml is called.
 */
#pragma once

#include "processor/plugin/QuorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Saving and restoring a processor's state as the host would, and editing the saved XML.
namespace testing_support
{
inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The caller owns the tree; it is null when the block does not hold JUCE's binary XML.
inline std::unique_ptr<juce::XmlElement> savedXml (juce::AudioProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void restoreXml (juce::AudioProcessor& processor, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Searches direct children, and the pointer belongs to state.
inline juce::XmlElement* paramElement (juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

// An unknown id leaves the tree unchanged without any report.
inline void setParamIn (juce::XmlElement& state, const juce::String& id, const juce::String& value)
{
    if (auto* param = paramElement (state, id))
        param->setAttribute ("value", value);
}

inline juce::String stateProperty (QuorvaneProcessor& p, const char* name)
{
    return p.getValueTreeState().state.getProperty (name).toString();
}

inline bool stateHas (QuorvaneProcessor& p, const char* name)
{
    return p.getValueTreeState().state.hasProperty (name);
}
} // namespace testing_support
