/*
 * Turns a band's main value into display text, with the kind choosing between percent, dB and a
 * word at the bottom of the range.
 */
#include "ui/KindValueText.h"

#include "engine/BandChoices.h"

#include <cmath>

namespace ui
{
namespace
{
// Nearest integer, ties to even.
juce::String rounded (float value)
{
    return juce::String ((int) std::nearbyint (value));
}
} // namespace

juce::String formatDb (float db)
{
    return (db > 0.05f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String formatKindValue (int kind, float value)
{
    switch (kind)
    {
        case BandKind::harmonics:
        case BandKind::saturation:
            if (value < -0.05f)
                return "cut " + rounded (juce::jlimit (0.0f, 125.0f, value / -24.0f * 100.0f)) + " %";
            // 24 counts as 100 %, so 12 reads "50 %" and values from 30 up stay at "125 %".
            return rounded (juce::jlimit (0.0f, 125.0f, value / 24.0f * 100.0f)) + " %";
        case BandKind::width:
            // Decibels become an amplitude ratio: -6 gives 0.501, shown as "50 %".
            return value <= -29.9f ? juce::String ("mono") : rounded (std::pow (10.0f, value / 20.0f) * 100.0f) + " %";
        case BandKind::delay:
        case BandKind::reverb:
            return value <= -29.9f ? juce::String ("off") : formatDb (juce::jmin (value, 6.0f));
        default:
            return formatDb (value);
    }
}
} // namespace ui
