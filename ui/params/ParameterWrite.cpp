/*
 * Writes one parameter as a complete host edit; the identifier overload only looks the object up,
 * so an unknown identifier arrives as null at the check in the other.
 */
#include "ui/params/ParameterWrite.h"

#include "processor/plugin/QuorvaneProcessor.h"

namespace ui
{
void setParameterValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

void setParameterValue (QuorvaneProcessor& processor, const juce::String& parameterId, float plainValue)
{
    setParameterValue (processor.getValueTreeState().getParameter (parameterId), plainValue);
}
} // namespace ui
