/*
 * Turns enum-named parameters into parameter objects or plain values, taking identifiers and
 * ranges from the parameter tables. A plain write is converted to 0..1 by the parameter itself and
 * ends in setValueNotifyingHost, either wrapped in its own gesture (the write functions) or bare
 * (the set functions). Band numbers are checked in the look-ups, so a write to a band out of range
 * arrives as a null parameter and stops there.
 */
#include "ui/params/ParameterDoor.h"

#include "processor/plugin/QuorvaneProcessor.h"

namespace ui
{
namespace
{
juce::String idOf (int band, BandParam p) { return bandParamId (band, bandParamRows[p].shape.id); }

bool isBandIndex (int band) noexcept { return juce::isPositiveAndBelow (band, numBands); }

float limitTo (const ParamShape& shape, float plainValue)
{
    // The assertion acts in debug builds only; a release build limits by whatever start and end
    // the shape holds.
    jassert (shape.kind == ParamKind::linear || shape.kind == ParamKind::logarithmic);
    return juce::jlimit (shape.start, shape.end, plainValue);
}
} // namespace

juce::RangedAudioParameter* parameterOf (QuorvaneProcessor& processor, int band, BandParam p)
{
    return isBandIndex (band) ? processor.getValueTreeState().getParameter (idOf (band, p)) : nullptr;
}

juce::RangedAudioParameter* parameterOf (QuorvaneProcessor& processor, GlobalParam p)
{
    return processor.getValueTreeState().getParameter (globalParamIds[p]);
}

float plainValue (const QuorvaneProcessor& processor, int band, BandParam p)
{
    return isBandIndex (band) ? processor.rawParameterValue (idOf (band, p)) : 0.0f;
}

float plainValue (const QuorvaneProcessor& processor, GlobalParam p)
{
    return processor.rawParameterValue (globalParamIds[p]);
}

void writeNormalised (juce::RangedAudioParameter* parameter, float normalisedValue)
{
    if (parameter == nullptr)
        return;

    // Hosts use the gesture to tell where an edit starts and stops when they record automation, so
    // the set has to lie between the two calls.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
}

void writePlain (juce::RangedAudioParameter* parameter, float plainValue)
{
    // convertTo0to1 first snaps the value to the parameter's range and step, so a plain value past
    // either end lands on that end.
    if (parameter != nullptr)
        writeNormalised (parameter, parameter->convertTo0to1 (plainValue));
}

void writePlain (QuorvaneProcessor& processor, int band, BandParam p, float plainValue)
{
    writePlain (parameterOf (processor, band, p), plainValue);
}

void writePlain (QuorvaneProcessor& processor, GlobalParam p, float plainValue)
{
    writePlain (parameterOf (processor, p), plainValue);
}

// Pair each call with one endGesture on the same parameter: JUCE's debug builds assert on a second
// begin or an end without a begin.
void beginGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();
}

void setNormalised (juce::RangedAudioParameter* parameter, float normalisedValue)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (normalisedValue);
}

void setPlain (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void endGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

float limitPlain (BandParam p, float plainValue) { return limitTo (bandParamRows[p].shape, plainValue); }
float limitPlain (GlobalParam p, float plainValue) { return limitTo (globalParamRows[p].shape, plainValue); }

const juce::StringArray& choiceNames (BandParam p) { return choiceListNames (bandParamRows[p].shape.choices); }
const juce::StringArray& choiceNames (GlobalParam p) { return choiceListNames (globalParamRows[p].shape.choices); }

juce::String choiceName (BandParam p, int index)
{
    const auto& names = choiceNames (p);
    // A list of 7 names takes indexes 0 to 6; both -1 and 7 give the empty string.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}
} // namespace ui
