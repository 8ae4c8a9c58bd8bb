// Factory presets as host programs: names, loading, the upgrade of harmonics set on EQ bands, and the latency
// the host is told after a program, a restore or an undo.
#include "processor/presets/FactoryPresets.h"
#include "processor/state/StateProperties.h"
#include "support/EditorHarness.h"
#include "support/StateTestHelpers.h"
#include "support/TestProcessor.h"

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

using namespace testing_support;

namespace
{
int programNamed (const juce::String& name)
{
    const auto& table = buildFactoryPresets();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return (int) i;
    ADD_FAILURE() << "no preset " << name;
    return 0;
}

struct ProgramListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
    int programChanges = 0;
};

float value (QuorvaneProcessor& p, int band, const char* suffix)
{
    return p.rawParameterValue (bandParamId (band, suffix));
}

void set (QuorvaneProcessor& p, int band, const char* suffix, float plain)
{
    p.setParameterPlain (bandParamId (band, suffix), plain);
}

// Whether the program turns the resonance suppressor on, read from the preset table itself.
bool programTurnsSuppressorOn (QuorvaneProcessor& p, int program)
{
    auto* parameter = p.getValueTreeState().getParameter ("resoOn");
    float resoOn = parameter->convertFrom0to1 (parameter->getDefaultValue());
    for (const auto& entry : buildFactoryPresets()[(size_t) program].values)
        if (entry.id == "resoOn")
            resoOn = entry.value;
    return resoOn > 0.5f;
}
} // namespace

TEST (FactoryPrograms, NinetySixNamedProgramsWithClampedIndices)
{
    QuorvaneProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 96);

    const struct { int index; const char* name; } cases[] = {
        { -1, "INIT" }, { 0, "INIT" }, { 1, "Vocal Air & Presence" }, { 95, "Reverb Stairs Down" },
        { 96, "Reverb Stairs Down" }, { 1000, "Reverb Stairs Down" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.getProgramName (c.index), c.name) << c.index;

    const struct { int requested; int loaded; } loads[] = { { -5, 0 }, { 200, 95 }, { 42, 42 } };
    for (const auto& c : loads)
    {
        p.loadFactoryPreset (c.requested);
        EXPECT_EQ (p.getCurrentProgram(), c.loaded) << c.requested;
        EXPECT_EQ (stateProperty (p, "preset"), juce::String (c.loaded)) << c.requested;
    }
}

TEST (FactoryPrograms, InitResetsEverythingButQuality)
{
    QuorvaneProcessor p;
    p.loadFactoryPreset (programNamed ("Offbeat Reverb Throw"));
    p.setParameterPlain ("quality", 2.0f);
    p.setParameterPlain ("out", 6.0f);
    p.setParameterPlain ("mot3", 0.2f);
    set (p, 9, "on", 1.0f);
    set (p, 9, "gain", -12.0f);
    p.setMotionStep (9, 0, 0.5f);
    p.getValueTreeState().state.setProperty ("userPresetName", "Mine", nullptr);

    p.loadFactoryPreset (0);

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged->getParameterID() == "quality")
            EXPECT_EQ (p.rawParameterValue ("quality"), 2.0f);
        else
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1e-6) << ranged->getParameterID();
    }
    for (int band = 0; band < numBands; ++band)
    {
        EXPECT_FALSE (p.hasCustomSteps[band].load()) << band;
        EXPECT_FALSE (p.getValueTreeState().state.hasProperty (stepsPropertyName (band))) << band;
    }
    EXPECT_FALSE (stateHas (p, "userPresetName"));
    EXPECT_EQ (stateProperty (p, "preset"), "0");
}

TEST (FactoryPrograms, PresetStepsBecomeOwnPatternsAndReplaceOlderOnes)
{
    QuorvaneProcessor p;
    p.setMotionStep (5, 0, 0.3f);  // an own pattern the preset does not give band 5

    p.loadFactoryPreset (programNamed ("Offbeat Reverb Throw"));

    ASSERT_TRUE (p.hasCustomSteps[0].load());
    for (int step = 0; step < numMotionSteps; ++step)
        EXPECT_EQ (p.motionStep (0, step), step % 4 == 3 ? 1.0f : 0.0f) << step;
    EXPECT_EQ (p.getValueTreeState().state.getProperty (stepsPropertyName (0)).toString(),
               "0.000,0.000,0.000,1.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,1.000");

    EXPECT_FALSE (p.hasCustomSteps[5].load());
    EXPECT_EQ (p.motionStep (5, 0), p.rawParameterValue ("mot0"));
}

TEST (FactoryPrograms, SettingTheProgramLoadsThePresetAndTellsTheHost)
{
    QuorvaneProcessor p;
    ProgramListener listener;
    p.addListener (&listener);

    p.setCurrentProgram (programNamed ("Vocal Air & Presence"));
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (value (p, 0, "on"), 1.0f);
    EXPECT_EQ (value (p, 0, "type"), 3.0f);
    EXPECT_NEAR (value (p, 0, "freq"), 80.0f, 0.01f);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (listener.programChanges, 0); // the host's program parameter holds its own choice already

    // The editor's load tells the host of the program, once it is done, on the message thread.
    p.loadFactoryPreset (programNamed ("Vocal Air & Presence"));
    EXPECT_EQ (listener.programChanges, 0);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (listener.programChanges, 1);

    // A load keeps the A/B slots and leaves no name of a user preset behind.
    p.copyToOtherAB();
    const auto slotB = p.getAbSlot (1).createCopy();
    p.getValueTreeState().state.setProperty ("userPresetName", "Mine", nullptr);
    p.loadFactoryPreset (0);
    EXPECT_TRUE (p.getAbSlot (1).isEquivalentTo (slotB));
    EXPECT_FALSE (stateHas (p, "userPresetName"));
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (listener.programChanges, 2);

    p.removeListener (&listener);
}

// A program loaded after restoring a state whose PARAM elements are not the ones the instance had: one missing
// (an older state; the parameter tree adds its child at the end of the tree) or two in each other's places. The
// state tree's children then sit elsewhere than before the restore, and the program must set every parameter,
// and its value in the state tree, as it does on a fresh instance. The instance has loaded a program before the
// restore, so that it has seen where each child was.
TEST (FactoryPrograms, AProgramAfterARestoreOfAStateWithOtherParamElementsSetsEveryParameter)
{
    const auto paramValues = [] (QuorvaneProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    };
    const auto treeValues = [] (QuorvaneProcessor& p)
    {
        std::map<juce::String, juce::String> values;
        for (const auto& child : p.getValueTreeState().state)
            if (child.hasType ("PARAM"))
                values[child.getProperty ("id").toString()] = child.getProperty ("value").toString();
        return values;
    };
    const auto differences = [] (const auto& seen, const auto& expected)
    {
        int count = 0;
        for (const auto& [id, value] : expected)
            count += seen.count (id) == 0 || seen.at (id) != value ? 1 : 0;
        return count;
    };

    const auto savedWith = [] (const std::function<void (juce::XmlElement&)>& edit)
    {
        QuorvaneProcessor source;
        source.loadFactoryPreset (programNamed ("Offbeat Reverb Throw"));
        auto xml = savedXml (source);
        edit (*xml);
        return xml;
    };
    const struct
    {
        const char* name;
        std::unique_ptr<juce::XmlElement> state;
    } cases[] = {
        { "one PARAM fewer", savedWith ([] (juce::XmlElement& xml) { xml.removeChildElement (paramElement (xml, "b2gain"), true); }) },
        { "two PARAMs swapped", savedWith ([] (juce::XmlElement& xml)
          {
              std::vector<juce::XmlElement*> children;
              for (auto* child : xml.getChildIterator())
                  children.push_back (child);
              auto first = std::find (children.begin(), children.end(), paramElement (xml, "b0freq"));
              auto second = std::find (children.begin(), children.end(), paramElement (xml, "out"));
              std::iter_swap (first, second);
              for (auto* child : children)
                  xml.removeChildElement (child, false);
              for (auto* child : children)
                  xml.addChildElement (child);
          }) },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.state, nullptr);
        for (const int program : { 1, 42, 95 })
        {
            QuorvaneProcessor fresh;
            fresh.setCurrentProgram (program);

            QuorvaneProcessor p;
            p.setCurrentProgram (7);
            restoreXml (p, *c.state);
            p.setCurrentProgram (program);

            EXPECT_EQ (differences (paramValues (p), paramValues (fresh)), 0) << c.name << ", program " << program << ": parameters";
            EXPECT_EQ (differences (treeValues (p), treeValues (fresh)), 0) << c.name << ", program " << program << ": state tree";
        }
    }
}

// What JUCE's VST3 wrapper gets of the plug-in's own state work through the processor's listeners: a call off
// the message thread is a report it would hold until a later process call, where a restore made in between could
// no longer replace it. Every change must reach it afterwards, on the message thread, with the value of the time.
TEST (FactoryPrograms, StateWorkLeavesNoHeldReportAndTellsTheHostAfterwards)
{
    struct HostSide : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (StateWork::isMessageThread())
                told[index] = value;
            else
                ++held;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            programChanges += details.programChanged ? 1 : 0;
        }
        std::map<int, float> told;
        std::atomic<int> held { 0 };
        int programChanges = 0;
    };

    QuorvaneProcessor p;
    const struct
    {
        const char* name;
        std::function<void()> setUp, work;
        int programChanges;
    } cases[] = {
        { "host program change on a host thread", [] {},
          [&] { std::thread ([&] { p.setCurrentProgram (1); }).join(); }, 0 },
        { "host program change on the message thread", [] {}, [&] { p.setCurrentProgram (5); }, 0 },
        { "editor's preset", [] {}, [&] { p.loadFactoryPreset (programNamed ("Offbeat Reverb Throw")); }, 1 },
        { "undo of a preset", [&] { p.beginUndoTransaction ("load"); p.loadFactoryPreset (7); }, [&] { p.undo(); }, 0 },
        { "redo of a preset", [&] { p.beginUndoTransaction ("load"); p.loadFactoryPreset (9); p.undo(); },
          [&] { p.redo(); }, 0 },
        { "A/B switch", [&] { p.copyToOtherAB(); p.loadFactoryPreset (11); },
          [&] { p.switchAB (1 - p.getActiveAbSlot()); }, 0 },
    };

    for (const auto& c : cases)
    {
        c.setUp();
        ASSERT_TRUE (pumpPostedMessages());
        std::vector<float> before;
        for (auto* parameter : p.getParameters())
            before.push_back (parameter->getValue());

        HostSide host;
        p.addListener (&host);
        c.work();
        EXPECT_TRUE (host.told.empty()) << c.name;
        EXPECT_EQ (host.programChanges, 0) << c.name;
        ASSERT_TRUE (pumpPostedMessages());
        p.removeListener (&host);

        EXPECT_EQ (host.held.load(), 0) << c.name;
        EXPECT_EQ (host.programChanges, c.programChanges) << c.name;
        int changed = 0;
        for (int i = 0; i < p.getParameters().size(); ++i)
        {
            const float now = p.getParameters()[i]->getValue();
            const bool moved = now != before[(size_t) i];
            changed += moved ? 1 : 0;
            EXPECT_EQ (host.told.count (i) > 0, moved) << c.name << ": parameter " << i;
            if (host.told.count (i) > 0)
            {
                EXPECT_EQ (host.told[i], now) << c.name << ": parameter " << i;
            }
        }
        EXPECT_GT (changed, 10) << c.name;
    }
}

TEST (FactoryPrograms, VocalAirAndPresenceMovesItsHarmonicsIntoSaturationBands)
{
    QuorvaneProcessor p;
    p.loadFactoryPreset (programNamed ("Vocal Air & Presence"));

    // Band 2 (Bell with gain) and band 3 (High Shelf) keep their EQ shape but lose their harmonics.
    for (int band : { 2, 3 })
    {
        EXPECT_EQ (value (p, band, "kind"), 0.0f) << band;
        EXPECT_EQ (value (p, band, "harm"), 0.0f) << band;
    }

    const struct { int band; float type, freq, q, character, gain; } created[] = {
        { 4, 0.0f, 3200.0f, 0.9f, 4.0f, 6.0f },
        { 5, 2.0f, 11000.0f, 0.7f, 1.0f, 7.2f },
    };
    for (const auto& c : created)
    {
        EXPECT_EQ (value (p, c.band, "on"), 1.0f) << c.band;
        EXPECT_EQ (value (p, c.band, "kind"), 3.0f) << c.band;
        EXPECT_EQ (value (p, c.band, "type"), c.type) << c.band;
        EXPECT_NEAR (value (p, c.band, "freq"), c.freq, 0.05f) << c.band;
        EXPECT_NEAR (value (p, c.band, "q"), c.q, 1e-4f) << c.band;
        EXPECT_EQ (value (p, c.band, "char"), c.character) << c.band;
        EXPECT_NEAR (value (p, c.band, "gain"), c.gain, 0.006f) << c.band;
        EXPECT_EQ (value (p, c.band, "harm"), 0.0f) << c.band;
    }
    EXPECT_EQ (value (p, 6, "on"), 0.0f);
}

TEST (FactoryPrograms, LegacyHarmonicsUpgradeCases)
{
    struct Case
    {
        const char* what;
        float type, gain, dyn, harm;
        int kind;
        bool allBandsOn;
        // expected: band 0 afterwards, and whether band 1 became its Saturation band
        float kind0, gain0, harm0;
        bool movedToBand1;
        float type1, gain1;
    };
    const Case cases[] = {
        { "Bell without gain converts in place", 0, 0, 0, 0.4f, 0, false, 3, 9.6f, 0, false, 0, 0 },
        { "Bell with dynamics moves", 0, 0, 3, 0.5f, 0, false, 0, 0, 0, true, 0, 12.0f },
        { "Low Cut only loses its harmonics", 3, 0, 0, 0.5f, 0, false, 0, 0, 0, false, 0, 0 },
        { "Notch only loses its harmonics", 5, 2, 0, 0.5f, 0, false, 0, 2, 0, false, 0, 0 },
        { "Tilt makes a High Shelf", 7, 2, 0, 0.25f, 0, false, 0, 2, 0, true, 2, 6.0f },
        { "Band Pass keeps its type", 6, 0, 0, 0.1f, 0, false, 0, 0, 0, true, 6, 2.4f },
        { "no free band leaves it alone", 0, 3, 0, 0.5f, 0, true, 0, 3, 0.5f, false, 0, 0 },
        { "only EQ bands are upgraded", 0, 0, 0, 0.5f, 1, false, 1, 0, 0.5f, false, 0, 0 },
        { "tiny harmonics are ignored", 0, 0, 0, 0.001f, 0, false, 0, 0, 0.001f, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        QuorvaneProcessor p;
        if (c.allBandsOn)
            for (int band = 1; band < numBands; ++band)
                set (p, band, "on", 1.0f);
        set (p, 0, "on", 1.0f);
        set (p, 0, "kind", (float) c.kind);
        set (p, 0, "type", c.type);
        set (p, 0, "gain", c.gain);
        set (p, 0, "dyn", c.dyn);
        set (p, 0, "harm", c.harm);
        set (p, 0, "freq", 2500.0f);
        set (p, 0, "char", 2.0f);
        set (p, 0, "place", 1.0f);
        p.setMotionStep (0, 3, 0.5f);
        set (p, 1, "gain", -9.0f);  // band 1 is off, but not at its defaults

        p.migrateLegacyHarmonics();

        EXPECT_EQ (value (p, 0, "kind"), c.kind0) << c.what;
        EXPECT_NEAR (value (p, 0, "gain"), c.gain0, 1e-4f) << c.what;
        EXPECT_NEAR (value (p, 0, "harm"), c.harm0, 1e-6f) << c.what;
        EXPECT_EQ (value (p, 0, "type"), c.type) << c.what << ": band 0 keeps its shape";
        EXPECT_NEAR (value (p, 0, "freq"), 2500.0f, 0.05f) << c.what;

        const auto& state = p.getValueTreeState().state;
        if (c.movedToBand1)
        {
            EXPECT_EQ (value (p, 1, "on"), 1.0f) << c.what;
            EXPECT_EQ (value (p, 1, "kind"), 3.0f) << c.what;
            EXPECT_EQ (value (p, 1, "type"), c.type1) << c.what;
            EXPECT_NEAR (value (p, 1, "gain"), c.gain1, 1e-4f) << c.what;
            EXPECT_NEAR (value (p, 1, "freq"), 2500.0f, 0.05f) << c.what;
            EXPECT_EQ (value (p, 1, "char"), 2.0f) << c.what;
            EXPECT_EQ (value (p, 1, "place"), 1.0f) << c.what;
            EXPECT_EQ (value (p, 1, "dyn"), 0.0f) << c.what << ": everything else from the defaults";
            EXPECT_EQ (state.getProperty (stepsPropertyName (1)), state.getProperty (stepsPropertyName (0))) << c.what;
        }
        else if (! c.allBandsOn)
        {
            EXPECT_EQ (value (p, 1, "on"), 0.0f) << c.what;
            EXPECT_EQ (value (p, 1, "gain"), -9.0f) << c.what;
            EXPECT_FALSE (state.hasProperty (stepsPropertyName (1))) << c.what;
        }
    }
}

TEST (FactoryPrograms, MovedBandRunsTheCopiedPatternAfterALoad)
{
    QuorvaneProcessor p;
    set (p, 0, "on", 1.0f);
    set (p, 0, "gain", 2.0f);
    set (p, 0, "harm", 0.5f);
    p.setMotionStep (0, 3, 0.5f);

    auto xml = savedXml (p);
    xml->removeAttribute ("schema");

    QuorvaneProcessor restored;
    restoreXml (restored, *xml);
    EXPECT_EQ (value (restored, 1, "kind"), 3.0f);
    ASSERT_TRUE (restored.hasCustomSteps[1].load());
    EXPECT_EQ (restored.motionStep (1, 3), 0.5f);
}

// Every factory program, loaded in turn into one running instance, plays loud noise back as finite,
// audible sound.
TEST (FactoryPrograms, EveryProgramPlaysFiniteSound)
{
    QuorvaneProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    juce::Random random (11);

    for (int program = 0; program < p.getNumPrograms(); ++program)
    {
        p.loadFactoryPreset (program);
        p.timerCallback(); // the message thread's turn: "quality" and "resoOn" may have changed

        float peak = 0.0f;
        bool finite = true;
        for (int block = 0; block < 16; ++block)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            p.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float y = buffer.getSample (ch, i);
                    finite = finite && std::isfinite (y);
                    peak = std::max (peak, std::abs (y));
                }
        }

        EXPECT_TRUE (finite) << p.getProgramName (program);
        EXPECT_GT (peak, 1.0e-3f) << p.getProgramName (program);
    }
}

// The latency the host is told follows the suppressor of whatever state work leaves: a program the host or the
// editor chooses, a restored state, an undo or a redo. Their writes are quiet (StateWork.h), so only the
// processor's own flag brings its timer to report the new latency.
struct ProgramLatency : ::testing::Test
{
    static int latencyOf (bool suppressorOn) { return suppressorOn ? 2048 : 0; } // at 48 kHz

    // The timer has run since the last change (this thread runs the message loop, so it is not running now).
    bool settled()
    {
        return pumpUntil ([&] { return ! p.hasEngineChangePending(); });
    }

    // A test's own starting point: the latency of the suppressor as it is now, reported at once, whatever the
    // change that set it raised (the flag raised by hand, the timer's own call made on this message thread).
    void reportTheLatencyNow()
    {
        p.parameterChanged ("resoOn", p.rawParameterValue ("resoOn"));
        p.timerCallback();
    }

    // Every program, chosen by choose, each after the suppressor was set the other way by a direct edit, its
    // latency reported at once, so that every program has to move the latency; after the program the test waits
    // for the timer itself. The programs left with the wrong latency.
    juce::StringArray programsWithTheWrongLatency (const std::function<void (int)>& choose)
    {
        juce::StringArray wrong;
        for (int program = 0; program < p.getNumPrograms(); ++program)
        {
            const bool on = programTurnsSuppressorOn (p, program);
            p.setParameterPlain ("resoOn", on ? 0.0f : 1.0f);
            reportTheLatencyNow();
            EXPECT_FALSE (p.hasEngineChangePending());
            EXPECT_EQ (p.getLatencySamples(), latencyOf (! on)) << "before " << p.getProgramName (program);

            choose (program);
            EXPECT_TRUE (settled()) << p.getProgramName (program);
            if (p.getLatencySamples() != latencyOf (on))
                wrong.add (p.getProgramName (program) + (on ? " (on)" : " (off)"));
        }
        return wrong;
    }

    void chooseInTheEditor (int program) { h.root().presetMenuResult (program + 1, {}); }

    EditorHarness h; // prepared at 48 kHz
    QuorvaneProcessor& p = h.processor;
};

TEST_F (ProgramLatency, FollowsEveryProgramTheHostChooses)
{
    // The host's program change comes on whichever thread it likes: every other one on a thread of its own.
    const auto wrongPrograms = programsWithTheWrongLatency ([&] (int program)
    {
        if (program % 2 == 0)
            std::thread ([&] { p.setCurrentProgram (program); }).join();
        else
            p.setCurrentProgram (program);
    });
    EXPECT_EQ (wrongPrograms.size(), 0) << wrongPrograms.joinIntoString (", ");
}

TEST_F (ProgramLatency, FollowsEveryProgramChosenInTheEditor)
{
    const auto wrongPrograms = programsWithTheWrongLatency ([&] (int program) { chooseInTheEditor (program); });
    EXPECT_EQ (wrongPrograms.size(), 0) << wrongPrograms.joinIntoString (", ");
}

TEST_F (ProgramLatency, FollowsARestoreAnUndoAndARedoAcrossASuppressorSwitch)
{
    int programOn = -1, programOff = -1;
    for (int program = 0; program < p.getNumPrograms(); ++program)
    {
        if (programTurnsSuppressorOn (p, program))
            programOn = program;
        else
            programOff = program;
    }
    ASSERT_GE (programOn, 0);
    ASSERT_GE (programOff, 0);

    p.setCurrentProgram (programOn);
    const auto savedOn = saveState (p);
    p.setCurrentProgram (programOff);
    const auto savedOff = saveState (p);
    const auto restore = [&] (const juce::MemoryBlock& state) { p.setStateInformation (state.getData(), (int) state.getSize()); };

    const struct
    {
        const char* name;
        std::function<void()> setUp, work;
        bool on;
    } cases[] = {
        { "a restore that turns it on", [&] { p.setCurrentProgram (programOff); }, [&] { restore (savedOn); }, true },
        { "a restore that turns it off", [&] { p.setCurrentProgram (programOn); }, [&] { restore (savedOff); }, false },
        { "an undo that turns it on", [&] { p.setCurrentProgram (programOn); chooseInTheEditor (programOff); },
          [&] { h.root().undoClicked(); }, true },
        { "an undo that turns it off", [&] { p.setCurrentProgram (programOff); chooseInTheEditor (programOn); },
          [&] { h.root().undoClicked(); }, false },
        { "a redo that turns it on", [&] { p.setCurrentProgram (programOff); chooseInTheEditor (programOn); h.root().undoClicked(); },
          [&] { h.root().redoClicked(); }, true },
    };

    for (const auto& c : cases)
    {
        c.setUp();
        reportTheLatencyNow();
        ASSERT_FALSE (p.hasEngineChangePending());
        ASSERT_EQ (p.getLatencySamples(), latencyOf (! c.on)) << c.name;

        c.work();
        ASSERT_EQ (p.rawParameterValue ("resoOn"), c.on ? 1.0f : 0.0f) << c.name;
        ASSERT_TRUE (settled());
        EXPECT_EQ (p.getLatencySamples(), latencyOf (c.on)) << c.name;
    }
}
