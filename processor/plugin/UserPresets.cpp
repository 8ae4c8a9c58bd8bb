// The user's own preset files: the whole state tree written as XML, read back with the user's current
// display settings kept.
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateProperties.h"
#include "processor/state/StateReader.h"
#include "processor/state/StateChoices.h"

namespace
{
constexpr const char* userPresetNameId = "userPresetName";

// The display settings and the editor's tab belong to the user, not to the sound.
const juce::StringArray& keptProperties()
{
    static const juce::StringArray kept = [] {
        auto names = QuorvaneProcessor::settingsKeys();
        names.add ("uiTab");
        return names;
    }();
    return kept;
}
} // namespace

juce::File QuorvaneProcessor::presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Tillmoss Audio")
        .getChildFile ("Quorvane Presets");
}

bool QuorvaneProcessor::saveUserPreset (const juce::File& file)
{
    file.getParentDirectory().createDirectory();

    juce::ValueTree copy;
    stateWork.locked ([&] { copy = valueTreeState.copyState(); });
    copy.removeProperty (userPresetNameId, nullptr);
    removeAbSlots (copy);

    const auto xml = copy.createXml();
    if (xml == nullptr)
        return false;

    return xml->writeTo (file);
}

// The preset becomes the live state, as replacing the tree would make it, except that the history stays:
// the parameters take the preset's values (a parameter the preset does not name keeps its own), and the
// parameter tree's flush records them into the open transaction, so that loading a preset is one step the
// user can take back. Everything else of the tree follows the preset outside the history.
void QuorvaneProcessor::applyWholeState (const juce::ValueTree& tree)
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");
    auto& live = valueTreeState.state;

    for (int i = live.getNumProperties(); --i >= 0;)
        if (! tree.hasProperty (live.getPropertyName (i)))
            live.removeProperty (live.getPropertyName (i), nullptr);
    for (int i = 0; i < tree.getNumProperties(); ++i)
        live.setProperty (tree.getPropertyName (i), tree.getProperty (tree.getPropertyName (i)), nullptr);

    for (int i = live.getNumChildren(); --i >= 0;)
        if (! live.getChild (i).hasType (paramType))
            live.removeChild (i, nullptr);

    for (const auto& child : tree)
    {
        if (! child.hasType (paramType))
        {
            live.appendChild (child.createCopy(), nullptr);
            continue;
        }
        if (auto* parameter = valueTreeState.getParameter (child[idProperty].toString()))
        {
            const float plain = child.hasProperty (valueProperty)
                                    ? (float) child[valueProperty]
                                    : parameter->convertFrom0to1 (parameter->getDefaultValue());
            if (const float value = parameter->convertTo0to1 (plain); value != parameter->getValue())
                parameter->setValueNotifyingHost (value);
        }
    }
}

bool QuorvaneProcessor::loadUserPreset (const juce::File& file)
{
    bool loaded = false;
    stateWork.change ([&]
    {
        auto tree = stateTreeFromFile (file, valueTreeState.state.getType());
        if (! tree.isValid())
            return;

        removeAbSlots (tree);
        replaceNonFiniteParameterValues (tree); // custom steps and the curve text read non-finite numbers as 0 too

        for (const auto& name : keptProperties())
            if (valueTreeState.state.hasProperty (name))
                tree.setProperty (name, valueTreeState.state.getProperty (name), nullptr);

        bringChoicesIntoRange (tree); // what the live tree lacks comes from the file

        applyWholeState (tree);
        settleParametersOnTheirSteps();
        loadMotionPatterns();

        valueTreeState.state.setProperty (userPresetNameId, file.getFileNameWithoutExtension(), nullptr);

        // A preset without a usable reference curve keeps the current one.
        if (parseCurve256 (valueTreeState.state.getProperty ("matchRef").toString(), referenceCurve))
            hasReference = true;

        loaded = true;
    }, StateWork::Notice::parameters);
    return loaded;
}
