#pragma once

#include <juce_core/juce_core.h>

// The texts hosts show for the float parameters' values.

using ValueTextFunction = juce::String (*) (float value, int maximumStringLength);

juce::String hzText (float value, int maximumStringLength);      // "999 Hz", "1.00 kHz", "10.0 kHz"
juce::String dbText (float value, int maximumStringLength);      // "+3.0 dB", "0.0 dB", "-6.0 dB"
juce::String plainText2 (float value, int maximumStringLength);  // "1.00"
juce::String msText (float value, int maximumStringLength);      // "9.5 ms", "10 ms"
juce::String percentText (float value, int maximumStringLength); // "35 %"
