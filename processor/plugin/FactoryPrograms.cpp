// The factory presets as the host's programs, the loader that applies one, and the upgrade that moves
// harmonics set on EQ bands (an older layout, still used by some presets and old states) into
// Saturation bands.
#include "processor/presets/FactoryPresets.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateProperties.h"

#include <cmath>

namespace
{
constexpr int kindEq = 0;
constexpr int kindSaturation = 3;
constexpr int typeBell = 0;
constexpr int typeHighShelf = 2;
constexpr int typeTilt = 7;

// Low Cut, High Cut, Notch and any later type cannot carry a Saturation band's gain.
bool typeDropsHarmonics (int type)
{
    return type == 3 || type == 4 || type == 5 || type >= 8;
}
} // namespace

int QuorvaneProcessor::getNumPrograms()
{
    return static_cast<int> (buildFactoryPresets().size());
}

const juce::String QuorvaneProcessor::getProgramName (int index)
{
    const auto& table = buildFactoryPresets();
    const int count = juce::jmin (getNumPrograms(), static_cast<int> (table.size()));
    return table[(size_t) juce::jlimit (0, count - 1, index)].name;
}

// The host's own program change (its program-change parameter, on any of its threads, its lock held) and the
// editor's: nothing calls the host during the call; once it has returned, the message thread tells the host the
// program's values, and for the editor's the program too: the host's program parameter already holds its own
// choice (StateWork.h). The load leaves no report in JUCE's wrapper that a later restore could be overtaken by.
// The editor's load is one step of the undo history; the host's is not recorded there at all (the history holds
// the user's own edits), not even the upgrade's writes inside it.
void QuorvaneProcessor::setCurrentProgram (int index)
{
    loadProgram (index, StateWork::Notice::parameters, false);
}

void QuorvaneProcessor::loadFactoryPreset (int index)
{
    loadProgram (index, StateWork::Notice::program, true);
}

void QuorvaneProcessor::loadProgram (int index, StateWork::Notice notice, bool recorded)
{
    stateWork.change ([this, index, recorded]
    {
        const juce::ScopedValueSetter<bool> unrecorded (hostProgramLoad, ! recorded);
        const auto& table = buildFactoryPresets();
        const int count = juce::jmin (getNumPrograms(), static_cast<int> (table.size()));
        const int program = juce::jlimit (0, count - 1, index);

        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() != "quality")
                    writeParameter (*ranged, ranged->getDefaultValue());

        auto& state = valueTreeState.state;
        for (int band = 0; band < numBands; ++band)
            state.removeProperty (stepsPropertyName (band), nullptr);

        for (const auto& entry : table[(size_t) program].values)
        {
            const juce::String id (entry.id);
            if (id.contains ("step"))
            {
                // "b<band>step<step>": one step of the band's own motion pattern.
                const int band = id.fromFirstOccurrenceOf ("b", false, false).upToFirstOccurrenceOf ("step", false, false).getIntValue();
                const int step = id.fromLastOccurrenceOf ("step", false, false).getIntValue();
                if (juce::isPositiveAndBelow (band, numBands) && juce::isPositiveAndBelow (step, numMotionSteps))
                    setMotionStep (band, step, entry.value);
            }
            else if (auto* parameter = valueTreeState.getParameter (id))
            {
                writeParameter (*parameter, parameter->convertTo0to1 (entry.value));
            }
        }

        migrateLegacyHarmonics();
        loadMotionPatterns();

        currentProgram = program;
        state.removeProperty ("userPresetName", nullptr);
        state.setProperty ("preset", program, nullptr);
    }, notice);
}

void QuorvaneProcessor::migrateLegacyHarmonics()
{
    auto value = [this] (int band, const char* suffix) { return rawParameterValue (bandParamId (band, suffix)); };
    auto write = [this] (int band, const char* suffix, float plain) { setParameterPlain (bandParamId (band, suffix), plain); };
    auto& state = valueTreeState.state;

    for (int band = 0; band < numBands; ++band)
    {
        const float harm = value (band, "harm");
        if (value (band, "on") < 0.5f || static_cast<int> (value (band, "kind")) != kindEq || ! (harm > 0.001f))
            continue;

        const int type = static_cast<int> (value (band, "type"));
        if (typeDropsHarmonics (type))
        {
            write (band, "harm", 0.0f);
            continue;
        }

        const float newGain = harm * 24.0f;
        const bool inPlace = type == typeBell && std::abs (value (band, "gain")) < 0.01f
                             && std::abs (value (band, "dyn")) < 0.01f;
        int target = band;

        if (! inPlace)
        {
            target = firstFreeBand();
            if (target < 0)
                continue;

            for (const auto& suffix : bandParamSuffixes)
                if (auto* parameter = valueTreeState.getParameter (bandParamId (target, suffix.toRawUTF8())))
                    writeParameter (*parameter, parameter->getDefaultValue());

            for (const char* suffix : { "freq", "q", "place", "target", "char", "mot", "track" })
                write (target, suffix, value (band, suffix));

            write (target, "type", static_cast<float> (type == typeTilt ? typeHighShelf : type));

            if (state.hasProperty (stepsPropertyName (band)))
                state.setProperty (stepsPropertyName (target), state.getProperty (stepsPropertyName (band)), nullptr);
        }

        write (target, "kind", static_cast<float> (kindSaturation));
        write (target, "gain", newGain);
        write (target, "on", 1.0f);
        write (band, "harm", 0.0f);
        if (target != band)
            write (target, "harm", 0.0f);
    }
}
