#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// One setting of a factory preset, in the parameter's plain unit (Hz, dB, ms, 0..1 amounts,
// 0/1 switches, choice indices). The id is either a parameter identifier or a band's custom
// motion step key "b" + band + "step" + step (a step level 0..1).
struct PresetValue
{
    std::string id;
    float value = 0.0f;
};

struct FactoryPreset
{
    juce::String category;
    juce::String name;                // display and program name, unique in the table
    std::vector<PresetValue> values;  // applied in list order
};

// The factory presets in program order. Built on the first call in the process (callers on other
// threads wait for that build), read-only and shared by every plug-in instance afterwards.
const std::vector<FactoryPreset>& buildFactoryPresets();

// The compact description of the table that buildFactoryPresets expands. Its rows are generated
// into FactoryPresetData.cpp by scripts/gen_factory_presets.py; nothing else should need these.
namespace factoryrows
{
constexpr int numRows = 96;

struct LiteralValue
{
    const char* id;
    float value;
};

// A single band's own 16-step motion pattern, written as the band's "mot" = 1 and its 16 steps.
enum class StepShape
{
    none,
    ramp,
    sine,
    offbeat
};

struct StepRun
{
    StepShape shape = StepShape::none;
    int band = 0;
    int position = 0;  // inserted before the row's literal value at this index
};

// Which steps each band of a spread is on: step s of spread band c (see patternHolds).
enum class StepPattern
{
    none,
    stairsUp8,
    stairsDown8,
    buildUp8,
    fallDown8,
    arpUpDown8,
    arpDownUp8,
    ladderUp6,
    ladderDown6,
    sparkleUp4,
    sparkleDown4,
    quarterStairsUp4,
    quarterStairsDown4
};

bool patternHolds (StepPattern pattern, int step, int spreadIndex);

struct SpreadArgs
{
    StepPattern pattern = StepPattern::none;  // none: the row is not a spread
    int kind = 0, count = 0, flavour = 0, motRate = 0;
    float freqLo = 0.0f, freqHi = 0.0f, gain = 0.0f, q = 0.0f, motSmooth = 0.0f;
};

struct Row
{
    const char* category;
    const char* name;
    const LiteralValue* values;  // the row's literal values; for a spread, the values that follow it
    int numValues;
    StepRun steps;
    SpreadArgs spread;
};

extern const Row rows[numRows];
} // namespace factoryrows
