// The plug-in state and the factory programs as a VST3 host sees them, through the built bundle.
#include "processor/presets/FactoryPresets.h"
#include "support/HostedBundle.h"
#include "support/StateTestHelpers.h"
#include "support/TestProcessor.h"

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

using namespace testing_support;

namespace
{
int programNamed (const juce::String& name)
{
    const auto& table = buildFactoryPresets();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return (int) i;
    return -1;
}

// The plug-in's 793 parameters as the host sees them, normalised.
std::vector<float> hostValues (juce::AudioProcessor& instance)
{
    std::vector<float> values;
    for (int i = 0; i < numParameters; ++i)
        values.push_back (instance.getParameters()[i]->getValue());
    return values;
}

std::vector<float> ownValues (QuorvaneProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// The same state, but for the last bits of parameter values: the wrapper's edit controller hands every
// value back to the plug-in once more, normalised in double precision, when a host restores a state.
void expectSameState (const juce::XmlElement& actual, const juce::XmlElement& expected, const juce::String& where)
{
    EXPECT_EQ (actual.getTagName(), expected.getTagName()) << where;
    ASSERT_EQ (actual.getNumAttributes(), expected.getNumAttributes()) << where;
    for (int i = 0; i < expected.getNumAttributes(); ++i)
    {
        const auto name = expected.getAttributeName (i);
        if (expected.hasTagName ("PARAM") && name == "value")
        {
            const auto value = expected.getDoubleAttribute (name);
            EXPECT_NEAR (actual.getDoubleAttribute (name), value, 1e-5 * std::abs (value) + 1e-7) << where;
        }
        else
        {
            EXPECT_EQ (actual.getStringAttribute (name), expected.getStringAttribute (name)) << where << " " << name;
        }
    }

    ASSERT_EQ (actual.getNumChildElements(), expected.getNumChildElements()) << where;
    for (int i = 0; i < expected.getNumChildElements(); ++i)
    {
        const auto* child = expected.getChildElement (i);
        expectSameState (*actual.getChildElement (i), *child,
                         where + "/" + child->getTagName() + child->getStringAttribute ("id"));
    }
}

bool allNear (const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs (actual[i] - expected[i]) > 1e-6f)
            return false;
    return true;
}

// Changes the plug-in makes off its own message thread reach the host's view of the parameters later
// (with a processed block or the wrapper's next timer tick): keep giving it the chance, up to a few seconds.
void waitForHostValues (juce::AudioProcessor& instance, const std::vector<float>& expected,
                        const std::function<void()>& giveItAChance)
{
    // For ten seconds on the clock at most, however slowly a busy machine hands the values over.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    while (! allNear (hostValues (instance), expected) && juce::Time::getMillisecondCounterHiRes() < deadline)
        giveItAChance();
}

// Prepares a hosted instance and runs silent blocks through it, letting its messages land after each block.
struct SilentBlocks
{
    SilentBlocks (juce::AudioPluginInstance& instanceIn, int pumpMilliseconds)
        : instance (instanceIn), buffer (instanceIn.getTotalNumInputChannels(), 512), pumpTime (pumpMilliseconds)
    {
        instance.prepareToPlay (48000.0, 512);
    }

    void operator()()
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
        pumpMessages (pumpTime);
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int pumpTime;
};

void expectNear (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-6) << what << ": parameter " << i;
}
} // namespace

TEST (HostedState, AFullStateTravelsFromOneInstanceToAFreshOne)
{
    // Build a rich state in a plain processor: reference, program, patterns, display settings, both slots.
    QuorvaneProcessor source;
    {
        auto withReference = savedXml (source);
        juce::StringArray curve;
        for (int i = 0; i < 256; ++i)
            curve.add (juce::String (-20.0f + 0.125f * (float) i, 2));
        withReference->setAttribute ("matchRef", curve.joinIntoString (" "));
        restoreXml (source, *withReference);
    }
    const int program = programNamed ("Offbeat Reverb Throw");
    ASSERT_GE (program, 0);
    source.loadFactoryPreset (program);
    source.copyToOtherAB();
    source.setParameterPlain ("b7on", 1.0f);
    source.setParameterPlain ("b7gain", -4.5f);
    source.setMotionStep (7, 2, 0.25f);
    source.getValueTreeState().state.setProperty ("anaTilt", 3.0, nullptr);
    source.getValueTreeState().state.setProperty ("uiTab", 8, nullptr);
    const auto sourceXml = savedXml (source);

    auto first = loadBundle();
    ASSERT_NE (first, nullptr);
    first->setStateInformation (hostStateFor (*sourceXml).getData(), (int) hostStateFor (*sourceXml).getSize());
    pumpMessages (100);
    waitForHostValues (*first, ownValues (source), [] { pumpMessages (50); });
    EXPECT_EQ (first->getCurrentProgram(), program);
    expectNear (hostValues (*first), ownValues (source), "first instance");

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto firstXml = pluginXml (saved);
    ASSERT_NE (firstXml, nullptr);
    expectSameState (*firstXml, *sourceXml, "first");

    auto second = loadBundle();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (100);
    waitForHostValues (*second, ownValues (source), [] { pumpMessages (50); });
    EXPECT_EQ (second->getCurrentProgram(), program);
    expectNear (hostValues (*second), ownValues (source), "second instance");

    // Parameters, patterns, display properties, program, reference and both slots: saved identically again.
    juce::MemoryBlock resaved, resavedAgain;
    second->getStateInformation (resaved);
    second->getStateInformation (resavedAgain);
    const auto secondXml = pluginXml (resaved);
    ASSERT_NE (secondXml, nullptr);
    expectSameState (*secondXml, *sourceXml, "second");
    EXPECT_EQ (secondXml->getStringAttribute ("steps7"), sourceXml->getStringAttribute ("steps7"));
    EXPECT_TRUE (secondXml->getStringAttribute ("matchRef").startsWith ("-20.00 -19.88 -19.75 "));
    EXPECT_EQ (secondXml->getChildByName ("AB")->getChildElement (1)->getTagName(), "QUORVANE");
    EXPECT_EQ (resaved, resavedAgain);
}

TEST (HostedState, AStateOfAnotherPluginChangesNothing)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    instance->setCurrentProgram (5);
    pumpMessages (50);

    juce::MemoryBlock before;
    instance->getStateInformation (before);

    auto foreign = pluginXml (before);
    ASSERT_NE (foreign, nullptr);
    foreign->setTagName ("SOMEONEELSE");
    setParamIn (*foreign, "b0gain", "12");
    foreign->setAttribute ("preset", 9);
    instance->setStateInformation (hostStateFor (*foreign).getData(), (int) hostStateFor (*foreign).getSize());
    pumpMessages (50);

    juce::MemoryBlock after;
    instance->getStateInformation (after);
    EXPECT_TRUE (pluginXml (after)->isEquivalentTo (pluginXml (before).get(), false));
    EXPECT_EQ (instance->getCurrentProgram(), 5);
}

TEST (HostedState, ProgramsAreTheFactoryPresets)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);

    ASSERT_EQ (instance->getNumPrograms(), 96);
    EXPECT_EQ (instance->getProgramName (0), "INIT");
    EXPECT_EQ (instance->getProgramName (1), "Vocal Air & Presence");
    EXPECT_EQ (instance->getProgramName (95), "Reverb Stairs Down");

    // The host processes blocks between its calls, as a host does while it plays or idles.
    SilentBlocks runBlock (*instance, 50);

    auto* quality = instance->getParameters()[775];
    quality->setValueNotifyingHost (1.0f);  // 8x
    pumpMessages (50);

    for (const auto& name : { "Offbeat Reverb Throw", "Vocal Air & Presence", "INIT" })
    {
        const int program = programNamed (name);
        instance->setCurrentProgram (program);
        EXPECT_EQ (instance->getCurrentProgram(), program) << name;

        // The plug-in holds what the same preset sets in a plain processor (with the host's "quality"), and keeps
        // it while the host's blocks go on. The plug-in tells the host in the output parameter changes of its
        // blocks: JUCE's own host (7.0.5) passes those on to the controller but does not show them in its own
        // parameter values, so the values are read from the plug-in's saved state.
        QuorvaneProcessor expected;
        expected.setParameterPlain ("quality", 2.0f);
        expected.loadFactoryPreset (program);
        for (int block = 0; block < 3; ++block)
            runBlock();

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        const auto xml = pluginXml (state);
        ASSERT_NE (xml, nullptr);
        std::vector<float> saved;
        for (auto* parameter : expected.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (auto* param = xml->getChildByAttribute ("id", ranged->getParameterID()))
                    saved.push_back (ranged->convertTo0to1 ((float) param->getDoubleAttribute ("value")));
        expectNear (saved, ownValues (expected), name);
        EXPECT_EQ (xml->getIntAttribute ("preset", -1), program) << name;
        EXPECT_EQ (xml->hasAttribute ("steps0"), juce::String (name) == "Offbeat Reverb Throw") << name;
    }
    instance->releaseResources();
}

// A host may hold an on/off or choice parameter between its steps (0.134 reads Off). After a restore the host
// reads exactly the restored value, also where the restored reading equals the one the host's value gave.
TEST (HostedState, ARestoreHandsTheHostEveryStepValueExactly)
{
    const struct { const char* id; float hostValue; float restored; } cases[] = {
        { "b0sc", 0.134f, 0.0f },      // reads Off before and after
        { "b0on", 0.3f, 0.0f },
        { "b1on", 0.7f, 1.0f },        // reads On before and after
        { "b2byp", 0.49f, 0.0f },
        { "b3dpp", 0.51f, 1.0f },
        { "b4sc", 0.9f, 0.0f },        // reads On, restored Off
        { "autoGain", 0.2f, 0.0f },
        { "resoListen", 0.45f, 0.0f },
        { "layerOn", 0.9f, 1.0f },
        { "pfOn", 0.01f, 0.0f },
        { "b5type", 0.3f, 2.0f },      // High Shelf is 2/7 = 0.2857
        { "b6kind", 0.52f, 3.0f },     // Saturation is 3/6
        { "b7dtime", 0.1f, 1.0f },
        { "motRate", 0.6f, 2.0f },
        { "quality", 0.4f, 1.0f },     // 4x is 0.5
    };

    QuorvaneProcessor source;
    for (const auto& c : cases)
        source.setParameterPlain (c.id, c.restored);
    const auto sourceXml = savedXml (source);

    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    SilentBlocks runBlock (*instance, 20);

    // Every other on/off and choice parameter sits a third of a step above one of its steps.
    std::vector<float> hostValues (numParameters), expected (numParameters);
    std::vector<bool> stepped (numParameters);
    for (int i = 0; i < numParameters; ++i)
    {
        auto* own = dynamic_cast<juce::RangedAudioParameter*> (source.getParameters()[i]);
        expected[(size_t) i] = own->getValue();
        stepped[(size_t) i] = own->isDiscrete() || own->isBoolean();
        const int steps = own->getNumSteps();
        hostValues[(size_t) i] = stepped[(size_t) i]
                                     ? std::fmod (expected[(size_t) i] + 1.0f / (float) (steps - 1) * 1.33f, 1.0f)
                                     : expected[(size_t) i];
        for (const auto& c : cases)
            if (own->getParameterID() == c.id)
                hostValues[(size_t) i] = c.hostValue;
    }

    auto& params = instance->getParameters();
    for (int i = 0; i < numParameters; ++i)
        params[i]->setValueNotifyingHost (hostValues[(size_t) i]);
    runBlock();
    ASSERT_EQ (params[0]->getValue(), hostValues[0]);

    const auto state = hostStateFor (*sourceXml);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    for (int k = 0; k < 5; ++k)
        runBlock();

    // Continuous values travel as plain numbers and may differ in their last bits; stepped ones are exact.
    for (int i = 0; i < numParameters; ++i)
    {
        if (stepped[(size_t) i])
            EXPECT_EQ (params[i]->getValue(), expected[(size_t) i]) << params[i]->getName (100) << " was " << hostValues[(size_t) i];
        else
            EXPECT_NEAR (params[i]->getValue(), expected[(size_t) i], 1e-6) << params[i]->getName (100);
    }
    instance->releaseResources();
}
