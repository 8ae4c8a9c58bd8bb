// The user's own preset files: the whole state tree written as XML, read back with the user's current
// display settings kept.
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateProperties.h"
#include "processor/state/StateReader.h"
#include "processor/state/StateChoices.h"
#include "processor/state/UserFolders.h"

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
    return userFolders::music()
        .getChildFile ("Tillmoss Audio")
        .getChildFile ("Quorvane Presets");
}

bool QuorvaneProcessor::saveUserPreset (const juce::File& file)
{
    file.getParentDirectory().createDirectory();

    juce::ValueTree copy;
    stateWork.locked ([&] { copy = flushedStateCopy(); });
    copy.removeProperty (userPresetNameId, nullptr);
    removeAbSlots (copy);

    const auto xml = copy.createXml();
    if (xml == nullptr)
        return false;

    return xml->writeTo (file);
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
        storeParameterValuesAsNumbers (tree); // custom steps and the curve text read non-finite numbers as 0 too

        for (const auto& name : keptProperties())
            if (valueTreeState.state.hasProperty (name))
                tree.setProperty (name, valueTreeState.state.getProperty (name), nullptr);

        bringChoicesIntoRange (tree); // what the live tree lacks comes from the file

        valueTreeState.replaceState (tree); // also clears the undo history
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
