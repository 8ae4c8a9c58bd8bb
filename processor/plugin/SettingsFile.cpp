// The per-user settings file: the oversampling choice and the display settings every new instance starts
// with. One element with one attribute per setting; nothing inside it.
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateChoices.h"
#include "processor/state/StateProperties.h"
#include "processor/state/StateReader.h"
#include "processor/state/UserFolders.h"

#include <cmath>
#include <utility>

namespace
{
constexpr const char* qualityId = "quality";

// Booleans are written as 1 or 0 (and older files may say true or false, in exactly that case); any other
// text is a number. An empty result means "leave the property as it is".
juce::var settingValueFromText (const juce::String& text)
{
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;

    const double number = text.getDoubleValue();
    if (! std::isfinite (number))
        return {};
    return number;
}
} // namespace

const juce::StringArray& QuorvaneProcessor::settingsKeys()
{
    static const juce::StringArray keys { "anaPre", "anaPost", "anaSc", "anaLayer", "anaRange",
                                          "anaSpeed", "anaTilt", "tooltips", "fps" };
    return keys;
}

juce::File QuorvaneProcessor::settingsFile()
{
    return userFolders::applicationData()
        .getChildFile ("Tillmoss Audio")
        .getChildFile ("Quorvane")
        .getChildFile ("settings.xml");
}

void QuorvaneProcessor::loadSettings()
{
    // The element's name is not checked: any root holding the attributes will do.
    auto names = settingsKeys();
    names.add (qualityId);
    const auto settings = settingsFromFile (settingsFile(), names);
    if (! settings.has_value())
        return;

    if (settings->contains (qualityId))
        setParameterPlain (qualityId, (float) readWholeNumber ((*settings)[qualityId].toString()));

    auto& state = valueTreeState.state;
    for (const auto& key : settingsKeys())
    {
        if (! settings->contains (key))
            continue;

        const auto value = settingValueFromText ((*settings)[key].toString());
        if (! value.isVoid())
            state.setProperty (key, value, nullptr);
    }
    bringChoicesIntoRange (state);
}

bool QuorvaneProcessor::saveSettings()
{
    juce::XmlElement xml ("QuorvaneSettings");
    xml.setAttribute (qualityId, (int) rawParameterValue (qualityId));

    for (const auto& key : settingsKeys())
        xml.setAttribute (key, stateProperty (key).toString());

    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    return xml.writeTo (file);
}

bool QuorvaneProcessor::resetSettings()
{
    const bool removed = settingsFile().deleteFile();

    // The built-in display defaults, in this order; the editor's tab is left alone.
    static const std::pair<const char*, juce::var> defaults[] = {
        { "anaPre", true }, { "anaPost", true }, { "anaSc", true }, { "anaLayer", true },
        { "anaRange", 1 }, { "anaSpeed", 1 }, { "anaTilt", 4.5 }, { "tooltips", true }, { "fps", 0 },
    };

    stateWork.change ([this]
    {
        setParameterPlain (qualityId, 1.0f);
        for (const auto& [key, value] : defaults)
            valueTreeState.state.setProperty (key, value, nullptr);
    }, StateWork::Notice::parameters);
    return removed;
}
