/*
 * Expands two macro lists more than once, so that a parameter's enum position, host-facing shape
 * and engine field come from the same row and cannot drift apart. One expansion keeps just the
 * enum names and yields the bp and gp positions with their counts. The other builds constexpr row
 * arrays in the same order, so bandParamRows[bpFreq] is the frequency row. Layout code walks the
 * shapes, and EngineField::store writes a plain value into a settings record through a member
 * pointer. Row order is also host order, so inserting a row shifts those behind it.
 */
#pragma once
// The plug-in's parameters, each defined once. A row gives the enum name, the identifier (a suffix after
// "b<band>" for band rows), the name, how the value is ranged (kind, start, end, interval), the default,
// the value text, the choice list and the engine field the value feeds. The enums, the host parameter
// layout and the per-block snapshot into EngineSettings all come from these rows.

#include "engine/core/EngineRecords.h"
#include "processor/params/ValueText.h"

#include <cmath>
#include <cstdint>

// Decides which ParamShape members count. A linear range uses start, end and interval; a
// logarithmic one uses start and end, both above zero; a choice takes its range from its list; a
// toggle needs just its default.
enum class ParamKind { linear, logarithmic, choice, toggle };

// Each value is an index into the array inside choiceListNames, so a new list goes at the same
// position in both: clSlopes is 2, and entry 2 there starts with "6 dB/oct".
enum ChoiceList
{
    clNone, clFilterTypes, clSlopes, clPlaces, clTargets, clCharacters, clFollowModes, clKinds, clFlavours,
    clTransientModes, clDelayNotes, clMotionLengths, clOversampling
};

// The engine field a parameter feeds: a flag (true above 0.5), a choice index or a plain value.
template <typename Record>
struct EngineField
{
    // At most one of the three pointers is set, since each constructor below fills one and leaves
    // the others null. store finds the field's type by looking for the one that is set.
    bool Record::*flag = nullptr;
    int32_t Record::*choice = nullptr;
    float Record::*real = nullptr;

    // Leaves all three null, which makes store do nothing; the "quality" row uses this.
    constexpr EngineField() = default;
    // These constructors have to stay implicit: a row gives a bare member pointer such as
    // &BandSettings::gain, and the member's type picks the overload. Changing a field's type in
    // the record therefore changes its conversion without an edit to the row.
    constexpr EngineField (bool Record::*field) : flag (field) {}
    constexpr EngineField (int32_t Record::*field) : choice (field) {}
    constexpr EngineField (float Record::*field) : real (field) {}

    // A value that is not a finite number (a host may send NaN as an automation point) leaves the field
    // as it was, so it never reaches the audio or an integer conversion.
    void store (Record& record, float value) const noexcept
    {
        if (! std::isfinite (value))
            return;
        // Exactly 0.5 counts as off. A choice is cut towards zero, so 3.0 gives 3; the caller has
        // to pass an index from the list, as the range is not tested here.
        if (flag != nullptr)
            record.*flag = value > 0.5f;
        else if (choice != nullptr)
            record.*choice = (int32_t) value;
        else if (real != nullptr)
            record.*real = value;
    }
};

// What the host sees of one parameter.
struct ParamShape
{
    // Saved states find parameters by this identifier, so renaming one cuts existing sessions off
    // from its value.
    const char* id;
    const char* name;
    ParamKind kind;
    // In plain units. The interval is the step of a linear range, such as 0.01 dB for gain, and
    // logarithmic rows leave it at 0. Choice and toggle rows set all three to 0, and makeParameter
    // does not read them for those kinds.
    float start, end, interval;
    float defaultValue;    // plain value; a choice index or 0/1 for toggles
    // Formats a plain value for the host. Null in choice and toggle rows, whose JUCE classes
    // produce their own text.
    ValueTextFunction text;
    ChoiceList choices;
};

// A template because band rows write into BandSettings and global rows into EngineSettings; a row
// that names a field of the wrong record does not compile.
template <typename Record>
struct ParamRow
{
    // Separate from the field because the motion steps use a shape alone: they feed array
    // elements, which a member pointer cannot name.
    ParamShape shape;
    EngineField<Record> field;
};

// X (enumName, id, name, kind, start, end, interval, default, text, choices, field)
#define QUORVANE_BAND_PARAMETERS(X) \
    X (On,     "on",     "On",                    toggle,      0, 0, 0, 0, nullptr, clNone, &BandSettings::on) \
    X (Type,   "type",   "Type",                  choice,      0, 0, 0, 0, nullptr, clFilterTypes, &BandSettings::type) \
    X (Freq,   "freq",   "Freq",                  logarithmic, 20, 20000, 0, 1000, hzText, clNone, &BandSettings::freq) \
    X (Gain,   "gain",   "Gain",                  linear,      -30, 30, 0.01f, 0, dbText, clNone, &BandSettings::gain) \
    X (Q,      "q",      "Q",                     logarithmic, 0.1f, 18, 0, 1, plainText2, clNone, &BandSettings::q) \
    X (Slope,  "slope",  "Slope",                 choice,      0, 0, 0, 3, nullptr, clSlopes, &BandSettings::slope) \
    X (Place,  "place",  "Stereo",                choice,      0, 0, 0, 0, nullptr, clPlaces, &BandSettings::place) \
    X (Target, "target", "Target",                choice,      0, 0, 0, 0, nullptr, clTargets, &BandSettings::target) \
    X (Dyn,    "dyn",    "Dynamic Range",         linear,      -24, 24, 0.01f, 0, dbText, clNone, &BandSettings::dyn) \
    X (Thr,    "thr",    "Threshold",             linear,      -60, 0, 0.01f, -24, dbText, clNone, &BandSettings::thr) \
    X (Att,    "att",    "Attack",                logarithmic, 0.1f, 200, 0, 10, msText, clNone, &BandSettings::att) \
    X (Rel,    "rel",    "Release",               logarithmic, 5, 2000, 0, 120, msText, clNone, &BandSettings::rel) \
    X (Sc,     "sc",     "External Sidechain",    toggle,      0, 0, 0, 0, nullptr, clNone, &BandSettings::sc) \
    X (Harm,   "harm",   "Harmonics",             linear,      0, 1, 0.001f, 0, percentText, clNone, &BandSettings::harm) \
    X (Char,   "char",   "Character",             choice,      0, 0, 0, 0, nullptr, clCharacters, &BandSettings::character) \
    X (Mot,    "mot",    "Motion",                linear,      0, 1, 0.001f, 0, percentText, clNone, &BandSettings::mot) \
    X (Track,  "track",  "Follow Note",           choice,      0, 0, 0, 0, nullptr, clFollowModes, &BandSettings::track) \
    X (Kind,   "kind",   "Kind",                  choice,      0, 0, 0, 0, nullptr, clKinds, &BandSettings::kind) \
    X (Hmode,  "hmode",  "Harmonic Flavour",      choice,      0, 0, 0, 0, nullptr, clFlavours, &BandSettings::hmode) \
    X (Sus,    "sus",    "Sustain",               linear,      -24, 24, 0.01f, 0, dbText, clNone, &BandSettings::sus) \
    X (Byp,    "byp",    "Bypass",                toggle,      0, 0, 0, 0, nullptr, clNone, &BandSettings::byp) \
    X (Tmode,  "tmode",  "Transient Mode",        choice,      0, 0, 0, 0, nullptr, clTransientModes, &BandSettings::tmode) \
    X (Tatk,   "tatk",   "Transient Attack Time", logarithmic, 0.1f, 50, 0, 1, msText, clNone, &BandSettings::tatk) \
    X (Tdec,   "tdec",   "Transient Decay",       logarithmic, 5, 1000, 0, 40, msText, clNone, &BandSettings::tdec) \
    X (Haas,   "haas",   "Width Haas Delay",      linear,      0, 20, 0.01f, 0, msText, clNone, &BandSettings::haas) \
    X (Dtime,  "dtime",  "Delay Time",            choice,      0, 0, 0, 5, nullptr, clDelayNotes, &BandSettings::dtime) \
    X (Dfb,    "dfb",    "Delay Feedback",        linear,      0, 0.95f, 0.001f, 0.35f, percentText, clNone, &BandSettings::dfb) \
    X (Dpp,    "dpp",    "Delay Ping-Pong",       toggle,      0, 0, 0, 0, nullptr, clNone, &BandSettings::dpp) \
    X (Rsize,  "rsize",  "Reverb Size",           linear,      0, 1, 0.001f, 0.6f, percentText, clNone, &BandSettings::rsize) \
    X (Rdamp,  "rdamp",  "Reverb Damping",        linear,      0, 1, 0.001f, 0.45f, percentText, clNone, &BandSettings::rdamp) \
    X (Rpre,   "rpre",   "Reverb Pre-Delay",      linear,      0, 150, 0.1f, 20, msText, clNone, &BandSettings::rpre)

// "quality" feeds no snapshot field: the processor rebuilds the engine's oversamplers when it changes.
#define QUORVANE_GLOBAL_PARAMETERS(X) \
    X (Out,        "out",        "Output",                  linear,      -24, 24, 0.01f, 0, dbText, clNone, &EngineSettings::out) \
    X (Mix,        "mix",        "Mix",                     linear,      0, 1, 0.001f, 1, percentText, clNone, &EngineSettings::mix) \
    X (AutoGain,   "autoGain",   "Auto Gain",               toggle,      0, 0, 0, 0, nullptr, clNone, &EngineSettings::autoGain) \
    X (Delta,      "delta",      "Delta",                   toggle,      0, 0, 0, 0, nullptr, clNone, &EngineSettings::delta) \
    X (ResoOn,     "resoOn",     "Resonance On",            toggle,      0, 0, 0, 0, nullptr, clNone, &EngineSettings::resoOn) \
    X (ResoDepth,  "resoDepth",  "Resonance Depth",         linear,      0, 1, 0.001f, 0.5f, percentText, clNone, &EngineSettings::resoDepth) \
    X (ResoSharp,  "resoSharp",  "Resonance Sharpness",     linear,      0, 1, 0.001f, 0.5f, percentText, clNone, &EngineSettings::resoSharp) \
    X (ResoSelect, "resoSelect", "Resonance Selectivity",   linear,      0, 1, 0.001f, 0.3f, percentText, clNone, &EngineSettings::resoSelect) \
    X (ResoLo,     "resoLo",     "Resonance Focus Low",     logarithmic, 20, 20000, 0, 200, hzText, clNone, &EngineSettings::resoLo) \
    X (ResoHi,     "resoHi",     "Resonance Focus High",    logarithmic, 20, 20000, 0, 12000, hzText, clNone, &EngineSettings::resoHi) \
    X (ResoAtt,    "resoAtt",    "Resonance Attack",        logarithmic, 0.5f, 100, 0, 5, msText, clNone, &EngineSettings::resoAtt) \
    X (ResoRel,    "resoRel",    "Resonance Release",       logarithmic, 5, 500, 0, 80, msText, clNone, &EngineSettings::resoRel) \
    X (ResoListen, "resoListen", "Resonance Listen",        toggle,      0, 0, 0, 0, nullptr, clNone, &EngineSettings::resoListen) \
    X (LayerOn,    "layerOn",    "Harmonic Layer On",       toggle,      0, 0, 0, 1, nullptr, clNone, &EngineSettings::layerOn) \
    X (LayerDb,    "layerDb",    "Harmonic Layer Level",    linear,      -24, 12, 0.01f, 0, dbText, clNone, &EngineSettings::layerDb) \
    X (LayerLow,   "layerLow",   "Harmonic Layer Low Cut",  logarithmic, 20, 2000, 0, 20, hzText, clNone, &EngineSettings::layerLow) \
    X (LayerHigh,  "layerHigh",  "Harmonic Layer High Cut", logarithmic, 1000, 20000, 0, 20000, hzText, clNone, &EngineSettings::layerHigh) \
    X (LayerWidth, "layerWidth", "Harmonic Layer Width",    linear,      0, 2, 0.001f, 1, percentText, clNone, &EngineSettings::layerWidth) \
    X (LayerPunch, "layerPunch", "Harmonic Layer Punch",    linear,      -1, 1, 0.001f, 0, percentText, clNone, &EngineSettings::layerPunch) \
    X (LayerSolo,  "layerSolo",  "Harmonic Layer Solo",     toggle,      0, 0, 0, 0, nullptr, clNone, &EngineSettings::layerSolo) \
    X (PfOn,       "pfOn",       "Pitch Follow On",         toggle,      0, 0, 0, 0, nullptr, clNone, &EngineSettings::pfOn) \
    X (PfAmount,   "pfAmount",   "Pitch Follow Amount",     linear,      0, 1, 0.001f, 0.5f, percentText, clNone, &EngineSettings::pfAmount) \
    X (PfH2,       "pfH2",       "Pitch Follow H2",         linear,      0, 1, 0.001f, 0.8f, percentText, clNone, &EngineSettings::pfH2) \
    X (PfH3,       "pfH3",       "Pitch Follow H3",         linear,      0, 1, 0.001f, 0.5f, percentText, clNone, &EngineSettings::pfH3) \
    X (PfH4,       "pfH4",       "Pitch Follow H4",         linear,      0, 1, 0.001f, 0.3f, percentText, clNone, &EngineSettings::pfH4) \
    X (PfH5,       "pfH5",       "Pitch Follow H5",         linear,      0, 1, 0.001f, 0.15f, percentText, clNone, &EngineSettings::pfH5) \
    X (PfH6,       "pfH6",       "Pitch Follow H6",         linear,      0, 1, 0.001f, 0.08f, percentText, clNone, &EngineSettings::pfH6) \
    X (PfLow,      "pfLow",      "Pitch Follow Lowest",     logarithmic, 20, 500, 0, 30, hzText, clNone, &EngineSettings::pfLow) \
    X (PfHigh,     "pfHigh",     "Pitch Follow Highest",    logarithmic, 60, 2000, 0, 800, hzText, clNone, &EngineSettings::pfHigh) \
    X (MotRate,    "motRate",    "Motion Length",           choice,      0, 0, 0, 2, nullptr, clMotionLengths, &EngineSettings::motRate) \
    X (MotSmooth,  "motSmooth",  "Motion Smooth",           linear,      0, 1, 0.001f, 0.2f, percentText, clNone, &EngineSettings::motSmooth) \
    X (Quality,    "quality",    "Harmonics Oversampling",  choice,      0, 0, 0, 1, nullptr, clOversampling, EngineField<EngineSettings> {}) \
    X (ResoLift,   "resoLift",   "Resonance Lift",          linear,      0, 1, 0.001f, 0, percentText, clNone, &EngineSettings::resoLift)


// Positions of the band parameters inside a band, and of the globals after the bands.
enum BandParam
{
// Keeps the first argument and drops the rest: On becomes bpOn with value 0, Freq becomes bpFreq
// with value 2, and Rpre becomes bpRpre with value 30. bpCount follows as 31, the number of rows.
#define QUORVANE_X(enumName, ...) bp##enumName,
    QUORVANE_BAND_PARAMETERS (QUORVANE_X)
#undef QUORVANE_X
    bpCount
};

enum GlobalParam
{
// The same scheme for the globals, from gpOut = 0 to gpResoLift = 32. The values count from the
// start of the globals, not of the host list: after 24 * 31 = 744 band parameters, gpOut is host
// parameter 744 and the first motion step is 744 + 33 = 777.
#define QUORVANE_X(enumName, ...) gp##enumName,
    QUORVANE_GLOBAL_PARAMETERS (QUORVANE_X)
#undef QUORVANE_X
    gpCount
};

// Now a row becomes a braced initialiser, so the argument order has to match the members of
// ParamShape. ParamKind:: is put in front of the kind, which lets a row say plain linear. The
// closing comma separates the rows as array elements.
#define QUORVANE_X(enumName, id, name, kind, start, end, interval, defaultValue, text, choices, field) \
    { { id, name, ParamKind::kind, start, end, interval, defaultValue, text, choices }, field },

// Indexed by BandParam. Being constexpr, the rows are ready before runtime initialisers run, which
// bandParamSuffixes needs when it collects the identifiers at start-up.
inline constexpr ParamRow<BandSettings> bandParamRows[bpCount] = { QUORVANE_BAND_PARAMETERS (QUORVANE_X) };
// Indexed by GlobalParam. Choice defaults are list positions: the 2 of motRate picks "1 bar", and
// the 1 of quality picks "4x".
inline constexpr ParamRow<EngineSettings> globalParamRows[gpCount] = { QUORVANE_GLOBAL_PARAMETERS (QUORVANE_X) };

#undef QUORVANE_X

// The 16 global motion steps ("mot0".."mot15") follow the globals; they feed EngineSettings::motionSteps.
inline constexpr ParamShape motionStepShape { "", "", ParamKind::linear, 0, 1, 0.001f, 1, percentText, clNone };
