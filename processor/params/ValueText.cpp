/*
 * Formats parameter values as display text from the value alone; the length limit passed in is
 * ignored.
 */
#include "processor/params/ValueText.h"

juce::String hzText (float value, int)
{
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, value < 10000.0f ? 2 : 1) + " kHz";

    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String dbText (float value, int)
{
    // Only the plus is added here, since negative numbers bring their own minus.
    return (value > 0.0f ? "+" : "") + juce::String (value, 1) + " dB";
}

juce::String plainText2 (float value, int)
{
    return juce::String (value, 2);
}

juce::String msText (float value, int)
{
    return (value < 10.0f ? juce::String (value, 1) : juce::String (juce::roundToInt (value))) + " ms";
}

juce::String percentText (float value, int)
{
    // The value is a fraction: 0.5 becomes "50 %".
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}
