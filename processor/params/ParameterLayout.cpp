/*
 * Builds the host's parameter list from the rows of the parameter table. createParameterLayout
 * walks the band rows once per band, then the globals, then the motion steps, and makeParameter
 * turns each shape into the JUCE class for its kind. The identifier helpers here also serve the
 * code that looks parameters up later, so both sides form the same strings.
 */
#include "processor/params/ParameterLayout.h"
#include "processor/params/ValueText.h"

#include <cmath>

namespace
{
// Indexed by band, and not sorted: band 7 starts at 6400 Hz, while band 10 goes back down to 30
// Hz.
constexpr float bandDefaultFrequencies[numBands] = {
    50, 100, 200, 400, 800, 1600, 3200, 6400, 10000, 14000, 30, 18000,
    70, 140, 280, 560, 1100, 2200, 4500, 9000, 12000, 16000, 40, 600
};

} // namespace

// The enum value is the array index, so the lists must stay in ChoiceList order, with the empty
// one first for clNone. Parameters hold an item's position, so reordering items changes what a
// stored value means: slope 3 is "24 dB/oct".
const juce::StringArray& choiceListNames (ChoiceList list)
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

namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamShape& spec, const juce::String& id,
                                                           const juce::String& name, float defaultValue)
{
    const juce::ParameterID pid { id, 1 };

    switch (spec.kind)
    {
        case ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (pid, name, defaultValue > 0.5f);

        case ParamKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (pid, name, choiceListNames (spec.choices),
                                                                 (int) defaultValue);

        case ParamKind::linear:
        case ParamKind::logarithmic:
        {
            // The interval applies to linear ranges alone; a logarithmic range is continuous.
            auto range = spec.kind == ParamKind::linear ? juce::NormalisableRange<float> (spec.start, spec.end, spec.interval)
                                                   : logRange (spec.start, spec.end);
            return std::make_unique<juce::AudioParameterFloat> (
                pid, name, range, defaultValue,
                juce::AudioParameterFloatAttributes().withStringFromValueFunction (spec.text));
        }
    }

    return {};
}
} // namespace

const juce::StringArray bandParamSuffixes = [] {
    juce::StringArray suffixes;
    for (const auto& row : bandParamRows)
        suffixes.add (row.shape.id);
    return suffixes;
}();

const char* const globalParamIds[numGlobalParams] = {
#define QUORVANE_X(enumName, id, ...) id,
    QUORVANE_GLOBAL_PARAMETERS (QUORVANE_X)
#undef QUORVANE_X
};

// Bands count from 0 here but from 1 in the displayed name: "b7freq" appears as "Band 8 Freq".
juce::String bandParamId (int band, const char* suffix)
{
    return "b" + juce::String (band) + suffix;
}

juce::String motionStepId (int step)
{
    return "mot" + juce::String (step);
}

// Equal steps of the 0..1 position multiply the value by equal factors: for 20 to 20000, position
// 0.5 gives 20 * sqrt (1000), about 632, and the second function maps that back to 0.5. Both ends
// must be above zero and differ.
juce::NormalisableRange<float> logRange (float start, float end)
{
    return { start, end,
             [] (float s, float e, float x) { return s * std::pow (e / s, x); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); } };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int band = 0; band < numBands; ++band)
    {
        const auto prefix = "Band " + juce::String (band + 1) + " ";

        for (int k = 0; k < numBandParams; ++k)
        {
            const auto& spec = bandParamRows[k].shape;
            // Frequency is the one parameter whose default depends on the band; the row's own 1000
            // Hz is not used.
            const float defaultValue = k == bpFreq ? bandDefaultFrequencies[band] : spec.defaultValue;
            layout.add (makeParameter (spec, bandParamId (band, spec.id), prefix + spec.name, defaultValue));
        }
    }

    for (const auto& row : globalParamRows)
        layout.add (makeParameter (row.shape, row.shape.id, row.shape.name, row.shape.defaultValue));

    // The shared shape has an empty identifier and name, so both are made here: "mot0" is shown as
    // "Motion Step 1".
    for (int j = 0; j < numMotionSteps; ++j)
        layout.add (makeParameter (motionStepShape, motionStepId (j), "Motion Step " + juce::String (j + 1),
                                   motionStepShape.defaultValue));

    return layout;
}
