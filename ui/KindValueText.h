#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// A level in dB with one decimal: "+3.2 dB", "0.0 dB", "-3.2 dB" ("+" only above 0.05).
juce::String formatDb (float db);

// The text of a band's main value ("gain") by kind: percent of drive for Harmonics and Saturation (with
// "cut" below 0), percent of side level or "mono" for Width, dB up to +6 or "off" for Delay and Reverb,
// dB for EQ and Transient.
juce::String formatKindValue (int kind, float value);
} // namespace ui
