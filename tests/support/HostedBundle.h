#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built bundle loaded through JUCE's VST3 hosting, as a host loads it, and the host's state wrapping.
namespace testing_support
{
// The bundle's description, read once per test run (reading it loads the bundle and makes an instance).
inline const juce::PluginDescription* bundleDescription()
{
    static const auto description = []() -> std::unique_ptr<juce::PluginDescription>
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, QUORVANE_VST3_BUNDLE);
        return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
    }();
    return description.get();
}

inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate = 48000.0, int blockSize = 512)
{
    const auto* description = bundleDescription();
    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
}

// The plug-in's own XML inside a hosted instance's state (JUCE's host keeps the component state there).
inline std::unique_ptr<juce::XmlElement> pluginXml (const juce::MemoryBlock& hostState)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock data;
    if (component == nullptr || ! data.fromBase64Encoding (component->getAllSubText()))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

// A host state whose component state is the given block, as the plug-in's getStateInformation wrote it
// or as a damaged project hands it back.
inline juce::MemoryBlock hostStateForBlock (const juce::MemoryBlock& data)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (data.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (head, hostState);
    return hostState;
}

// A host state whose component state is the given plug-in XML.
inline juce::MemoryBlock hostStateFor (const juce::XmlElement& xml)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    return hostStateForBlock (data);
}
} // namespace testing_support
