/*
 * Declares every parameter of the plug-in from tables. createParameterLayout walks the band table
 * once per band, then the global table, then the motion steps, and makeParameter turns each row
 * into the JUCE parameter its kind calls for. The id functions and id lists give other code the
 * same identifiers the layout registers. Saved states find parameters by these identifiers, so
 * renaming one orphans its stored value.
 */
#include "processor/ParameterLayout.h"
#include "processor/ValueText.h"

#include <cmath>

namespace
{
// Decides which fields of a row count: linear uses start, end and interval; logarithmic uses start
// and end only; choice uses its list; toggle needs just the default.
enum class Kind { linear, logarithmic, choice, toggle };

// Each value is an index into the table in choiceList, so both must keep the same order. clNone
// selects the empty list at the front.
enum ChoiceList
{
    clNone, clFilterTypes, clSlopes, clPlaces, clTargets, clCharacters, clFollowModes, clKinds, clFlavours,
    clTransientModes, clDelayNotes, clMotionLengths, clOversampling
};

// One parameter row: what it is called, how it is ranged, where it starts and how it reads.
struct ParamSpec
{
    const char* id;     // suffix for band rows, full identifier for global rows
    const char* name;
    Kind kind;
    // For a logarithmic row start and end must be positive and different, because logRange divides
    // by start and by the logarithm of their ratio.
    float start, end, interval;
    float defaultValue; // plain value; a choice index or 0/1 for toggles
    // Null for choices and toggles, where makeParameter does not read it.
    ValueTextFunction text;
    ChoiceList choices;
};

// One row per band parameter, repeated for every band. Choice defaults are zero-based indices:
// slope 3 is "24 dB/oct" and dtime 5 is "1/8". A surplus row fails to compile, but a missing one
// compiles and leaves an entry with a null id at the end, so numBandParams must change together
// with the rows.
constexpr ParamSpec bandSpecs[numBandParams] = {
    { "on",     "On",                    Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "type",   "Type",                  Kind::choice,      0, 0, 0, 0, nullptr, clFilterTypes },
    { "freq",   "Freq",                  Kind::logarithmic, 20, 20000, 0, 1000, hzText, clNone }, // per-band default below
    { "gain",   "Gain",                  Kind::linear,      -30, 30, 0.01f, 0, dbText, clNone },
    { "q",      "Q",                     Kind::logarithmic, 0.1f, 18, 0, 1, plainText2, clNone },
    { "slope",  "Slope",                 Kind::choice,      0, 0, 0, 3, nullptr, clSlopes },
    { "place",  "Stereo",                Kind::choice,      0, 0, 0, 0, nullptr, clPlaces },
    { "target", "Target",                Kind::choice,      0, 0, 0, 0, nullptr, clTargets },
    { "dyn",    "Dynamic Range",         Kind::linear,      -24, 24, 0.01f, 0, dbText, clNone },
    { "thr",    "Threshold",             Kind::linear,      -60, 0, 0.01f, -24, dbText, clNone },
    { "att",    "Attack",                Kind::logarithmic, 0.1f, 200, 0, 10, msText, clNone },
    { "rel",    "Release",               Kind::logarithmic, 5, 2000, 0, 120, msText, clNone },
    { "sc",     "External Sidechain",    Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "harm",   "Harmonics",             Kind::linear,      0, 1, 0.001f, 0, percentText, clNone },
    { "char",   "Character",             Kind::choice,      0, 0, 0, 0, nullptr, clCharacters },
    { "mot",    "Motion",                Kind::linear,      0, 1, 0.001f, 0, percentText, clNone },
    { "track",  "Follow Note",           Kind::choice,      0, 0, 0, 0, nullptr, clFollowModes },
    { "kind",   "Kind",                  Kind::choice,      0, 0, 0, 0, nullptr, clKinds },
    { "hmode",  "Harmonic Flavour",      Kind::choice,      0, 0, 0, 0, nullptr, clFlavours },
    { "sus",    "Sustain",               Kind::linear,      -24, 24, 0.01f, 0, dbText, clNone },
    { "byp",    "Bypass",                Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "tmode",  "Transient Mode",        Kind::choice,      0, 0, 0, 0, nullptr, clTransientModes },
    { "tatk",   "Transient Attack Time", Kind::logarithmic, 0.1f, 50, 0, 1, msText, clNone },
    { "tdec",   "Transient Decay",       Kind::logarithmic, 5, 1000, 0, 40, msText, clNone },
    { "haas",   "Width Haas Delay",      Kind::linear,      0, 20, 0.01f, 0, msText, clNone },
    { "dtime",  "Delay Time",            Kind::choice,      0, 0, 0, 5, nullptr, clDelayNotes },
    { "dfb",    "Delay Feedback",        Kind::linear,      0, 0.95f, 0.001f, 0.35f, percentText, clNone },
    { "dpp",    "Delay Ping-Pong",       Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "rsize",  "Reverb Size",           Kind::linear,      0, 1, 0.001f, 0.6f, percentText, clNone },
    { "rdamp",  "Reverb Damping",        Kind::linear,      0, 1, 0.001f, 0.45f, percentText, clNone },
    { "rpre",   "Reverb Pre-Delay",      Kind::linear,      0, 150, 0.1f, 20, msText, clNone },
};

// Replaces the 1000 Hz of the "freq" row, indexed by zero-based band. The values are not in
// ascending order: band 9 starts at 14000 Hz and band 10 at 30 Hz. Each must lie within that row's
// 20 to 20000 Hz, and a missing entry would be 0, which is outside it.
constexpr float bandDefaultFrequencies[numBands] = {
    50, 100, 200, 400, 800, 1600, 3200, 6400, 10000, 14000, 30, 18000,
    70, 140, 280, 560, 1100, 2200, 4500, 9000, 12000, 16000, 40, 600
};

// Rows carry full identifiers and must stay in the order of globalParamIds. The choice defaults
// are indices here too: motRate 2 is "1 bar" and quality 1 is "4x".
constexpr ParamSpec globalSpecs[numGlobalParams] = {
    { "out",        "Output",                  Kind::linear,      -24, 24, 0.01f, 0, dbText, clNone },
    { "mix",        "Mix",                     Kind::linear,      0, 1, 0.001f, 1, percentText, clNone },
    { "autoGain",   "Auto Gain",               Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "delta",      "Delta",                   Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "resoOn",     "Resonance On",            Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "resoDepth",  "Resonance Depth",         Kind::linear,      0, 1, 0.001f, 0.5f, percentText, clNone },
    { "resoSharp",  "Resonance Sharpness",     Kind::linear,      0, 1, 0.001f, 0.5f, percentText, clNone },
    { "resoSelect", "Resonance Selectivity",   Kind::linear,      0, 1, 0.001f, 0.3f, percentText, clNone },
    { "resoLo",     "Resonance Focus Low",     Kind::logarithmic, 20, 20000, 0, 200, hzText, clNone },
    { "resoHi",     "Resonance Focus High",    Kind::logarithmic, 20, 20000, 0, 12000, hzText, clNone },
    { "resoAtt",    "Resonance Attack",        Kind::logarithmic, 0.5f, 100, 0, 5, msText, clNone },
    { "resoRel",    "Resonance Release",       Kind::logarithmic, 5, 500, 0, 80, msText, clNone },
    { "resoListen", "Resonance Listen",        Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "layerOn",    "Harmonic Layer On",       Kind::toggle,      0, 0, 0, 1, nullptr, clNone },
    { "layerDb",    "Harmonic Layer Level",    Kind::linear,      -24, 12, 0.01f, 0, dbText, clNone },
    { "layerLow",   "Harmonic Layer Low Cut",  Kind::logarithmic, 20, 2000, 0, 20, hzText, clNone },
    { "layerHigh",  "Harmonic Layer High Cut", Kind::logarithmic, 1000, 20000, 0, 20000, hzText, clNone },
    { "layerWidth", "Harmonic Layer Width",    Kind::linear,      0, 2, 0.001f, 1, percentText, clNone },
    { "layerPunch", "Harmonic Layer Punch",    Kind::linear,      -1, 1, 0.001f, 0, percentText, clNone },
    { "layerSolo",  "Harmonic Layer Solo",     Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "pfOn",       "Pitch Follow On",         Kind::toggle,      0, 0, 0, 0, nullptr, clNone },
    { "pfAmount",   "Pitch Follow Amount",     Kind::linear,      0, 1, 0.001f, 0.5f, percentText, clNone },
    { "pfH2",       "Pitch Follow H2",         Kind::linear,      0, 1, 0.001f, 0.8f, percentText, clNone },
    { "pfH3",       "Pitch Follow H3",         Kind::linear,      0, 1, 0.001f, 0.5f, percentText, clNone },
    { "pfH4",       "Pitch Follow H4",         Kind::linear,      0, 1, 0.001f, 0.3f, percentText, clNone },
    { "pfH5",       "Pitch Follow H5",         Kind::linear,      0, 1, 0.001f, 0.15f, percentText, clNone },
    { "pfH6",       "Pitch Follow H6",         Kind::linear,      0, 1, 0.001f, 0.08f, percentText, clNone },
    { "pfLow",      "Pitch Follow Lowest",     Kind::logarithmic, 20, 500, 0, 30, hzText, clNone },
    { "pfHigh",     "Pitch Follow Highest",    Kind::logarithmic, 60, 2000, 0, 800, hzText, clNone },
    { "motRate",    "Motion Length",           Kind::choice,      0, 0, 0, 2, nullptr, clMotionLengths },
    { "motSmooth",  "Motion Smooth",           Kind::linear,      0, 1, 0.001f, 0.2f, percentText, clNone },
    { "quality",    "Harmonics Oversampling",  Kind::choice,      0, 0, 0, 1, nullptr, clOversampling },
    { "resoLift",   "Resonance Lift",          Kind::linear,      0, 1, 0.001f, 0, percentText, clNone },
};

// The position of an entry is its meaning: states store the index, so inserting or reordering
// entries changes what saved sounds select. Even appending one moves the normalised values that
// hosts automate: "4x" of three entries sits at 0.5, but of four it would sit at 0.33.
const juce::StringArray& choiceList (ChoiceList list)
{
    // Built once per process, on first use, and shared by every instance.
    static const juce::StringArray lists[] = {
        {},
        { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass", "Tilt" },
        { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct" },
        { "Stereo", "Mid", "Side", "Left", "Right" },
        { "All", "Attack", "Sustain" },
        { "Tube", "Tape", "Analog", "Digital", "Even", "Odd" },
        { "Off", "Note x1", "Note x2", "Note x3", "Note x4", "Note x5" },
        { "EQ", "Harmonics", "Transient", "Saturation", "Width", "Delay", "Reverb" },
        { "Warm", "Even", "Odd", "Octave", "Rich" },
        { "Shape", "Punch" },
        { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1 bar" },
        { "1 beat", "2 beats", "1 bar", "2 bars", "4 bars" },
        { "2x", "4x", "8x" },
    };
    return lists[list];
}

// Identifier, name and default are passed apart from the row, because a band row is shared by all
// bands and each band needs its own.
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& spec, const juce::String& id,
                                                           const juce::String& name, float defaultValue)
{
    // The 1 is JUCE's version hint for the parameter, which Audio Unit builds use to keep the
    // order stable when later releases add parameters.
    const juce::ParameterID pid { id, 1 };

    switch (spec.kind)
    {
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (pid, name, defaultValue > 0.5f);

        case Kind::choice:
            // The default is an index held as a float, so rows must give whole numbers within the
            // list.
            return std::make_unique<juce::AudioParameterChoice> (pid, name, choiceList (spec.choices),
                                                                 (int) defaultValue);

        case Kind::linear:
        case Kind::logarithmic:
        {
            // The interval is dropped for logarithmic rows, which therefore move without steps;
            // those rows all give 0 for it.
            auto range = spec.kind == Kind::linear ? juce::NormalisableRange<float> (spec.start, spec.end, spec.interval)
                                                   : logRange (spec.start, spec.end);
            return std::make_unique<juce::AudioParameterFloat> (
                pid, name, range, defaultValue,
                juce::AudioParameterFloatAttributes().withStringFromValueFunction (spec.text));
        }
    }

    // Every Kind returns above, so only a value outside the enum gets here.
    return {};
}
} // namespace

// Derived from the band table, so a new row appears here by itself and matchToReference resets it
// too. It is filled during static initialisation, so initialisers of globals in other source files
// must not rely on it.
const juce::StringArray bandParamSuffixes = [] {
    juce::StringArray suffixes;
    for (const auto& spec : bandSpecs)
        suffixes.add (spec.id);
    return suffixes;
}();

// Repeats the identifiers of globalSpecs in the same order, so that other code can use them by
// index. A new global parameter has to be entered in both places.
const char* const globalParamIds[numGlobalParams] = {
    "out", "mix", "autoGain", "delta", "resoOn", "resoDepth", "resoSharp", "resoSelect", "resoLo", "resoHi",
    "resoAtt", "resoRel", "resoListen", "layerOn", "layerDb", "layerLow", "layerHigh", "layerWidth",
    "layerPunch", "layerSolo", "pfOn", "pfAmount", "pfH2", "pfH3", "pfH4", "pfH5", "pfH6", "pfLow", "pfHigh",
    "motRate", "motSmooth", "quality", "resoLift"
};

// Bands count from 0 here but from 1 in displayed names: band 0 with "gain" is "b0gain", shown as
// "Band 1 Gain". Suffixes start with a letter, so band 1 and band 11 cannot produce the same
// identifier.
juce::String bandParamId (int band, const char* suffix)
{
    return "b" + juce::String (band) + suffix;
}

// Zero-based, as in "mot0". The digit keeps these apart from the global "motRate" and "motSmooth".
juce::String motionStepId (int step)
{
    return "mot" + juce::String (step);
}

// Equal slider travel gives an equal ratio. From 20 to 20000 the middle, x = 0.5, is 20 * sqrt
// (1000), about 632, and the second function takes 632 back to 0.5. The two must remain exact
// inverses, or a value would drift when converted to its normalised form and back.
juce::NormalisableRange<float> logRange (float start, float end)
{
    return { start, end,
             [] (float s, float e, float x) { return s * std::pow (e / s, x); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); } };
}

// The order in which parameters are added is the order the processor lists them in: bands first,
// then globals, then motion steps.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int band = 0; band < numBands; ++band)
    {
        const auto prefix = "Band " + juce::String (band + 1) + " ";

        for (const auto& spec : bandSpecs)
        {
            // Compared as a juce::String, since comparing the raw pointers would compare addresses
            // rather than text.
            const float defaultValue = juce::String (spec.id) == "freq" ? bandDefaultFrequencies[band] : spec.defaultValue;
            layout.add (makeParameter (spec, bandParamId (band, spec.id), prefix + spec.name, defaultValue));
        }
    }

    for (int g = 0; g < numGlobalParams; ++g)
    {
        // Catches the table and the identifier list drifting apart, but only in debug builds,
        // where jassert is active.
        jassert (juce::String (globalSpecs[g].id) == globalParamIds[g]);
        layout.add (makeParameter (globalSpecs[g], globalSpecs[g].id, globalSpecs[g].name, globalSpecs[g].defaultValue));
    }

    // Shared by all steps. Its id and name stay empty because makeParameter takes both from its
    // arguments, as it does the default of 1, the top of the range.
    const ParamSpec stepSpec { "", "", Kind::linear, 0, 1, 0.001f, 1, percentText, clNone };
    for (int j = 0; j < numMotionSteps; ++j)
        layout.add (makeParameter (stepSpec, motionStepId (j), "Motion Step " + juce::String (j + 1), 1.0f));

    return layout;
}
