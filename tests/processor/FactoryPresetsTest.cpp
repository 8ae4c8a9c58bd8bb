/*
 * Pins down the factory preset table: its size and order, the legality of every value, and the
 * exact contents of chosen presets. All tests read the one shared table from buildFactoryPresets;
 * small helpers find a preset by name, a value by id, or a band's sixteen steps. Checks by index
 * fix the order in which values are listed, while checks by id fix only the value. A host with the
 * plug-in's real parameters supplies the ranges for the legality check.
 */
#include "processor/presets/FactoryPresets.h"
#include "processor/params/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Returns a reference into the shared table, so it stays valid after the call. An unknown name is
// recorded as a failure and yields the first preset, because a reference has to refer to
// something.
const FactoryPreset& presetNamed (const char* name)
{
    for (const auto& p : buildFactoryPresets())
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no preset named " << name;
    return buildFactoryPresets().front();
}

// Value of id in the preset, NaN when the preset does not list it.
float valueOf (const FactoryPreset& p, const std::string& id)
{
    for (const auto& v : p.values)
        if (v.id == id)
            return v.value;
    // NaN equals nothing, so an id that is missing fails an equality or nearness check instead of
    // passing as 0.
    return std::numeric_limits<float>::quiet_NaN();
}

// Band 1, step 0 gives "b1step0".
std::string stepKey (int band, int step)
{
    return "b" + std::to_string (band) + "step" + std::to_string (step);
}

// Collects a band's sixteen steps in order. A step that is not listed becomes NaN, so comparing
// the result with an expected pattern also proves that all sixteen are present.
std::vector<float> customSteps (const FactoryPreset& p, int band)
{
    std::vector<float> steps;
    for (int s = 0; s < 16; ++s)
        steps.push_back (valueOf (p, stepKey (band, s)));
    return steps;
}

// Builds a sixteen-step pattern from the steps that are on: { 3, 7, 11, 15 } gives 1 at those four
// indexes and 0 elsewhere. Steps must lie in 0 to 15, as the index is not checked.
std::vector<float> onOff (std::initializer_list<int> onSteps)
{
    std::vector<float> steps (16, 0.0f);
    for (int s : onSteps)
        steps[(size_t) s] = 1.0f;
    return steps;
}

// The plug-in's real parameters, so preset values are checked against the ranges that loading uses.
struct ParameterHost : juce::AudioProcessor
{
    // The state registers its parameters with the processor passed to it. That works here because
    // the base class is complete before this member is built. The null pointer means there is no
    // undo manager.
    ParameterHost() : state (*this, nullptr, "PARAMS", createParameterLayout()) {}

    // The overrides from here on exist because the base class demands them. No audio runs through
    // this host; only its parameters are used.
    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (FactoryPresets, TableShapeCategoriesAndNames)
{
    const auto& table = buildFactoryPresets();
    // Stops the test on a wrong size, because the checks below index up to 95.
    ASSERT_EQ (table.size(), 96u);
    // Compares addresses, not contents. The helper that finds presets by name relies on this when
    // it hands out references.
    EXPECT_EQ (&table, &buildFactoryPresets()) << "built once, then shared";

    EXPECT_EQ (table[0].category, "INIT");
    EXPECT_EQ (table[0].name, "INIT");
    EXPECT_TRUE (table[0].values.empty());
    EXPECT_EQ (table[95].name, "Reverb Stairs Down");

    // Category of every program index: (category, first index, last index) stretches in table order.
    const std::vector<std::tuple<const char*, int, int>> stretches = {
        { "INIT", 0, 0 },         { "VOCAL", 1, 5 },       { "DRUMS", 6, 11 },    { "BASS", 12, 16 },
        { "SYNTH & KEYS", 17, 21 }, { "MIX BUS", 22, 26 }, { "CREATIVE", 27, 30 }, { "MOTION", 31, 33 },
        { "VOCAL", 34, 46 },      { "MELODIC", 47, 69 },   { "WIDTH", 70, 75 },   { "DELAY", 76, 81 },
        { "DRUMS", 82, 84 },      { "REVERB", 85, 91 },    { "VOCAL", 92, 93 },   { "MELODIC", 94, 95 },
    };
    // A category may come back later in the table, so each stretch is checked by position: VOCAL
    // covers 1 to 5, 34 to 46 and 92 to 93, which makes the 5 + 13 + 2 = 20 counted below.
    for (const auto& [category, first, last] : stretches)
        for (int i = first; i <= last; ++i)
            EXPECT_EQ (table[(size_t) i].category, category) << "preset " << i;

    // Keeps each category once, in the order of its first appearance, so later stretches of the
    // same category do not change the list.
    juce::StringArray firstAppearance;
    std::map<juce::String, int> perCategory;
    std::set<juce::String> names;
    for (const auto& p : table)
    {
        firstAppearance.addIfNotAlreadyThere (p.category);
        ++perCategory[p.category];
        EXPECT_TRUE (names.insert (p.name).second) << "duplicate name " << p.name;
    }
    EXPECT_EQ (firstAppearance.joinIntoString ("|"),
               "INIT|VOCAL|DRUMS|BASS|SYNTH & KEYS|MIX BUS|CREATIVE|MOTION|MELODIC|WIDTH|DELAY|REVERB");
    EXPECT_EQ (perCategory["VOCAL"], 20);
    EXPECT_EQ (perCategory["MELODIC"], 25);
    EXPECT_EQ (perCategory["DRUMS"], 9);
}

// A change to any preset that adds or drops values shows up here, even in presets that no other
// test looks at closely.
TEST (FactoryPresets, HoldsExactly5065Values)
{
    size_t total = 0;
    for (const auto& p : buildFactoryPresets())
        total += p.values.size();
    EXPECT_EQ (total, 5065u);
}

// Every id names a real parameter (or is a custom step inside a full run), no id repeats, nothing
// forbidden is set, and every value is a legal plain value: the parameter's range keeps it as it is.
TEST (FactoryPresets, EveryValueIsALegalSetting)
{
    ParameterHost host;
    // Ids that no preset may set, whatever the value.
    const std::set<std::string> forbidden = { "quality", "out", "mix", "delta", "resoListen",
                                               "layerOn", "layerDb", "layerSolo" };
    const std::regex stepPattern ("b([0-9]+)step([0-9]+)");

    for (const auto& p : buildFactoryPresets())
    {
        std::set<std::string> seen;
        const auto& values = p.values;
        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto& [id, value] = values[i];
            // Adds the preset's name and the id to every failure message in this pass of the loop.
            SCOPED_TRACE (p.name + " " + juce::String (id));
            EXPECT_TRUE (seen.insert (id).second) << "listed twice";
            EXPECT_EQ (forbidden.count (id), 0u);
            // The length test comes first because size() - 3 would wrap around on a shorter id,
            // and compare would then throw.
            EXPECT_FALSE (id.size() > 3 && id.compare (id.size() - 3, 3, "byp") == 0);

            std::smatch step;
            // The whole id has to match, so "b0step0" is taken as a custom step while "mot0" and
            // "motRate" go on to the parameter check.
            if (std::regex_match (id, step, stepPattern))
            {
                // Only ever reached at the start of a run: the run is checked and skipped as a whole.
                const int band = std::stoi (step[1]);
                ASSERT_EQ (std::stoi (step[2]), 0) << "custom steps start at step 0";
                // Keeps the look at the previous entry below from running off the front of the
                // list.
                ASSERT_GE (i, 1u);
                // A run must come directly after its own band's "mot" value, and that value must
                // be 1.
                EXPECT_EQ (values[i - 1].id, "b" + std::to_string (band) + "mot");
                EXPECT_EQ (values[i - 1].value, 1.0f);
                // All sixteen steps must fit in the rest of the list before the loop below indexes
                // them.
                ASSERT_LE (i + 16, values.size());
                for (int s = 0; s < 16; ++s)
                {
                    EXPECT_EQ (values[i + (size_t) s].id, stepKey (band, s));
                    EXPECT_GE (values[i + (size_t) s].value, 0.0f);
                    EXPECT_LE (values[i + (size_t) s].value, 1.0f);
                    // The result is ignored because step 0 is already in the set from the check
                    // above. A second run for the same band is still caught there, at its own step
                    // 0.
                    seen.insert (values[i + (size_t) s].id);
                }
                EXPECT_LT (band, numBands);
                // Together with the loop's own increment this moves sixteen entries on: a run that
                // starts at index 17 continues at 33.
                i += 15;
                continue;
            }

            auto* param = host.state.getParameter (id);
            // Ends the test here, since the pointer is used on the next line.
            ASSERT_NE (param, nullptr) << "not a parameter";
            // The trip to the 0 to 1 scale and back pulls an out-of-range value to the limit and
            // moves a value between steps onto a step, so an illegal value comes back changed.
            const float kept = param->convertFrom0to1 (param->convertTo0to1 (value));
            // The tolerance grows with the value to allow for float rounding: 0.0001 up to 1, but
            // 1.1 for a frequency of 11000.
            EXPECT_NEAR (kept, value, 1.0e-4f * std::max (1.0f, std::abs (value))) << "clamped or snapped";
        }
    }
}

TEST (FactoryPresets, LiteralRowsAreListedInOrder)
{
    using List = std::vector<std::pair<std::string, float>>;
    // Turns a preset into plain pairs, so that one comparison covers ids, values, order and
    // length.
    auto listOf = [] (const FactoryPreset& p)
    {
        List list;
        for (const auto& v : p.values)
            list.emplace_back (v.id, v.value);
        return list;
    };

    EXPECT_EQ (listOf (presetNamed ("Vocal Air & Presence")),
               (List { { "b0on", 1 }, { "b0type", 3 }, { "b0freq", 80 }, { "b0q", 0.707f }, { "b0slope", 3 },
                       { "b1on", 1 }, { "b1freq", 300 }, { "b1gain", -2.5f }, { "b1q", 1.2f },
                       { "b2on", 1 }, { "b2freq", 3200 }, { "b2gain", 1.5f }, { "b2q", 0.9f }, { "b2harm", 0.25f },
                       { "b2char", 4 },
                       { "b3on", 1 }, { "b3type", 2 }, { "b3freq", 11000 }, { "b3gain", 2.5f }, { "b3q", 0.7f },
                       { "b3harm", 0.3f }, { "b3char", 1 },
                       { "resoOn", 1 }, { "resoDepth", 0.35f }, { "resoSharp", 0.6f }, { "resoLo", 1500 },
                       { "resoHi", 9000 } }));

    // These steps use the shared "mot0" to "mot15" parameters, unlike the per-band "b0step0" form
    // of the custom runs in other presets.
    EXPECT_EQ (listOf (presetNamed ("Highs Stutter")),
               (List { { "b0on", 1 }, { "b0type", 2 }, { "b0freq", 3000 }, { "b0gain", -12 }, { "b0q", 0.7f },
                       { "b0mot", 1 }, { "motRate", 2 }, { "motSmooth", 0.15f },
                       { "mot0", 0 }, { "mot1", 1 }, { "mot2", 0 }, { "mot3", 1 }, { "mot4", 0 }, { "mot5", 1 },
                       { "mot6", 1 }, { "mot7", 1 }, { "mot8", 0 }, { "mot9", 1 }, { "mot10", 0 }, { "mot11", 1 },
                       { "mot12", 0 }, { "mot13", 0 }, { "mot14", 1 }, { "mot15", 1 } }));

    EXPECT_EQ (listOf (presetNamed ("Hat Shimmer Space")),
               (List { { "b0on", 1 }, { "b0kind", 6 }, { "b0type", 2 }, { "b0freq", 8000 }, { "b0gain", -11 },
                       { "b0q", 0.7f }, { "b0rsize", 0.6f }, { "b0rdamp", 0.15f }, { "b0rpre", 15 },
                       { "b1on", 1 }, { "b1kind", 5 }, { "b1type", 2 }, { "b1freq", 7000 }, { "b1gain", -16 },
                       { "b1q", 0.7f }, { "b1dtime", 2 }, { "b1dfb", 0.3f }, { "b1dpp", 1 } }));

    // Globals can come before a band run.
    const auto& airLift = presetNamed ("Vocal Reso Air Lift");
    // The size is settled first, so the fixed indexes below are within the list.
    ASSERT_EQ (airLift.values.size(), 19u);
    EXPECT_EQ (airLift.values[5].id, "resoOn");
    EXPECT_EQ (airLift.values[11].id, "resoLift");
    EXPECT_EQ (airLift.values[12].id, "b1on");
    EXPECT_EQ (airLift.values[18].id, "b1hmode");
}

TEST (FactoryPresets, SingleBandStepShapes)
{
    // The ramp sits inside the list: after band 0's run, before the closing "motRate".
    const auto& rising = presetNamed ("Note Overtones Rising Air");
    // The 34 values are band 0's sixteen at 0 to 15, "b0mot" at 16, the sixteen steps at 17 to 32
    // and "motRate" at 33.
    ASSERT_EQ (rising.values.size(), 34u);
    EXPECT_EQ (rising.values[15].id, "b0hmode");
    EXPECT_EQ (rising.values[16].id, "b0mot");
    EXPECT_EQ (rising.values[17].id, "b0step0");
    EXPECT_EQ (rising.values[32].id, "b0step15");
    EXPECT_EQ (rising.values[33].id, "motRate");
    EXPECT_EQ (rising.values[33].value, 3.0f);
    const auto ramp = customSteps (rising, 0);
    EXPECT_EQ (ramp.front(), 0.0f);
    EXPECT_EQ (ramp.back(), 1.0f);
    // The ramp rises by 1/15 per step, so that step 0 is exactly 0 and step 15 exactly 1; step 3
    // is 0.2.
    EXPECT_EQ (ramp[3], 3.0f / 15.0f);

    const auto& breathing = presetNamed ("Breathing Width");
    EXPECT_EQ (breathing.values.back().id, "b0step15");
    // One sine cycle over sixteen steps, scaled to 0 to 1: 0.5 + 0.5 * sin (s * 6.2832 / 16). Step
    // 2 gives 0.5 + 0.5 * 0.70711 = 0.85355.
    const float expected[16] = { 0.5f,     0.69134f, 0.85355f, 0.96194f, 1.0f,     0.96194f, 0.85355f, 0.69134f,
                                 0.49999f, 0.30865f, 0.14644f, 0.03806f, 0.0f,     0.03806f, 0.14645f, 0.30866f };
    const auto sine = customSteps (breathing, 0);
    for (size_t s = 0; s < 16; ++s)
        EXPECT_NEAR (sine[s], expected[s], 1.0e-5f) << "step " << s;
    // Half of 6.2832 lies slightly above pi, so the sine is just below zero at step 8 and the
    // value falls about 0.0000036 short of 0.5. The narrow tolerance tells this apart from a more
    // exact constant.
    EXPECT_NEAR (sine[8], 0.4999964f, 2.0e-7f) << "the 6.2832 constant is kept";
    EXPECT_NE (sine[8], 0.5f);
    // The lowest point must not slip below zero, since steps have to stay within 0 to 1.
    EXPECT_EQ (sine[12], 0.0f);

    // The last step in each group of four is on.
    EXPECT_EQ (customSteps (presetNamed ("Offbeat Reverb Throw"), 0), onOff ({ 3, 7, 11, 15 }));
}

TEST (FactoryPresets, HarmonicStairsUpSpread)
{
    const auto& p = presetNamed ("Harmonic Stairs Up");
    // Seven header values and eight band runs of 25 make 207.
    ASSERT_EQ (p.values.size(), 207u);

    const std::vector<std::pair<std::string, float>> header = {
        { "motRate", 2 }, { "motSmooth", 0.25f }, { "b0on", 1 }, { "b0type", 3 },
        { "b0freq", 60 }, { "b0q", 0.707f },      { "b0slope", 3 },
    };
    for (size_t i = 0; i < header.size(); ++i)
    {
        EXPECT_EQ (p.values[i].id, header[i].first);
        EXPECT_EQ (p.values[i].value, header[i].second);
    }

    // Each band's run: on, kind, freq, gain, q, hmode, char, type, mot, 16 steps.
    const char* runOrder[] = { "on", "kind", "freq", "gain", "q", "hmode", "char", "type", "mot" };
    for (int band = 1; band <= 8; ++band)
    {
        // A run holds nine settings and sixteen steps, 25 in all, so band 1 starts at index 7 and
        // band 3 at 7 + 50 = 57.
        const size_t start = 7 + 25 * (size_t) (band - 1);
        for (size_t k = 0; k < 9; ++k)
            EXPECT_EQ (p.values[start + k].id, "b" + std::to_string (band) + runOrder[k]);

        const auto b = std::to_string (band);
        EXPECT_EQ (valueOf (p, "b" + b + "kind"), 1.0f);
        EXPECT_EQ (valueOf (p, "b" + b + "gain"), 11.0f);
        EXPECT_EQ (valueOf (p, "b" + b + "q"), 1.4f);
        EXPECT_EQ (valueOf (p, "b" + b + "hmode"), 1.0f);
        EXPECT_EQ (valueOf (p, "b" + b + "char"), 1.0f);
        EXPECT_EQ (valueOf (p, "b" + b + "type"), 0.0f);
        // Frequencies are spaced by equal ratios, not equal distances: seven steps from 300 to
        // 7000, each about 1.568 times the one before, so band 2 lands near 470.5.
        EXPECT_NEAR (valueOf (p, "b" + b + "freq"), 300.0 * std::pow (7000.0 / 300.0, (band - 1) / 7.0), 0.01);
        // Each band has two neighbouring steps to itself: band 1 has 0 and 1, band 3 has 4 and 5,
        // band 8 has 14 and 15. Together they fill all sixteen without overlap.
        EXPECT_EQ (customSteps (p, band), onOff ({ 2 * (band - 1), 2 * (band - 1) + 1 })) << "band " << band;
    }
    EXPECT_EQ (valueOf (p, "b1freq"), 300.0f);
    EXPECT_NEAR (valueOf (p, "b2freq"), 470.486f, 0.001f);
    EXPECT_FLOAT_EQ (valueOf (p, "b8freq"), 7000.0f);
}

TEST (FactoryPresets, OctaveLadderAndSparkleSpreads)
{
    const auto& ladder = presetNamed ("Octave Ladder Up");
    ASSERT_EQ (ladder.values.size(), 157u);
    // Sixteen steps do not divide evenly among six bands, so the bands get 3, 3, 2, 3, 3 and 2
    // steps.
    const std::vector<std::vector<float>> ladderSteps = {
        onOff ({ 0, 1, 2 }), onOff ({ 3, 4, 5 }), onOff ({ 6, 7 }),
        onOff ({ 8, 9, 10 }), onOff ({ 11, 12, 13 }), onOff ({ 14, 15 }),
    };
    for (int band = 1; band <= 6; ++band)
    {
        // Doubles per band: 200 for band 1, 400 for band 2, up to 6400 for band 6.
        const float exact = 200.0f * (float) (1 << (band - 1));
        // Allows a few float rounding steps relative to the frequency, about 0.003 at 6400.
        EXPECT_NEAR (valueOf (ladder, "b" + std::to_string (band) + "freq"), exact, 4.0f * exact * FLT_EPSILON);
        EXPECT_EQ (customSteps (ladder, band), ladderSteps[(size_t) band - 1]) << "band " << band;
    }

    // The mirrored ladder plays the same bands backwards in time.
    const auto& down = presetNamed ("Octave Ladder Down");
    for (int band = 1; band <= 6; ++band)
    {
        // Reversing maps step s to 15 - s, so band 1, on at 0 to 2 in the upward ladder, must be
        // on at 13 to 15 here.
        auto reversed = customSteps (down, band);
        std::reverse (reversed.begin(), reversed.end());
        EXPECT_EQ (reversed, ladderSteps[(size_t) band - 1]) << "band " << band;
    }

    const auto& sparkle = presetNamed ("Sixteenth Sparkle Down");
    ASSERT_EQ (sparkle.values.size(), 107u);
    EXPECT_EQ (valueOf (sparkle, "motRate"), 0.0f);
    // Band 4 opens each group of four steps and band 1 closes it, so the pattern comes round four
    // times.
    EXPECT_EQ (customSteps (sparkle, 1), onOff ({ 3, 7, 11, 15 }));
    EXPECT_EQ (customSteps (sparkle, 4), onOff ({ 0, 4, 8, 12 }));

    const auto& arp = presetNamed ("Harmonic Arp Down-Up");
    // Band 8 sounds at both ends and band 1 at the two middle steps, as in a run from band 8 down
    // to band 1 and back up.
    EXPECT_EQ (customSteps (arp, 1), onOff ({ 7, 8 }));
    EXPECT_EQ (customSteps (arp, 8), onOff ({ 0, 15 }));

    const auto& reverbStairs = presetNamed ("Reverb Stairs Down");
    EXPECT_EQ (valueOf (reverbStairs, "b1kind"), 6.0f);
    EXPECT_EQ (valueOf (reverbStairs, "b1gain"), -8.0f);
    // Four steps per band, in reverse: band 4 has the first four and band 1 the last four.
    EXPECT_EQ (customSteps (reverbStairs, 1), onOff ({ 12, 13, 14, 15 }));
    EXPECT_EQ (customSteps (reverbStairs, 4), onOff ({ 0, 1, 2, 3 }));
}

TEST (FactoryPresets, SpreadWithExtraValues)
{
    const auto& rise = presetNamed ("Pad Shimmer Rise");
    ASSERT_EQ (rise.values.size(), 173u);
    EXPECT_EQ (customSteps (rise, 1), std::vector<float> (16, 1.0f));
    // Band 1 is on throughout, while band 6 joins at step 10 and then stays on to the end, unlike
    // the stairs, where each band stops again.
    EXPECT_EQ (customSteps (rise, 6), onOff ({ 10, 11, 12, 13, 14, 15 }));
    EXPECT_EQ (valueOf (rise, "b6hmode"), 3.0f);
    EXPECT_FLOAT_EQ (valueOf (rise, "b6freq"), 12000.0f);
    // Searching only at position 0 makes this a prefix test, so "b7" later in an id would not
    // count.
    for (const auto& v : rise.values)
        EXPECT_NE (v.id.rfind ("b7", 0), 0u) << "band 7 stays unset: " << v.id;

    // The extra bands follow the spread, in their listed order.
    EXPECT_EQ (rise.values[157].id, "b8on");
    // Band 8's values take indexes 157 to 163 and band 9's 164 to 172, which is the end of the 173
    // values.
    EXPECT_EQ (rise.values[163].id, "b8haas");
    EXPECT_EQ (rise.values[163].value, 7.0f);
    EXPECT_EQ (rise.values[164].id, "b9on");
    EXPECT_EQ (rise.values[172].id, "b9dpp");
    EXPECT_EQ (valueOf (rise, "b9dtime"), 9.0f);
    EXPECT_EQ (valueOf (rise, "b9gain"), -16.0f);

    // The falling version mirrors the rise in time: band 6, on at 10 to 15 there, is on at 0 to 5
    // here.
    EXPECT_EQ (customSteps (presetNamed ("Pad Shimmer Fall"), 6), onOff ({ 0, 1, 2, 3, 4, 5 }));
}
