#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Names and number texts of the state-tree properties that live beside the parameters.

// "steps" + band: the band's own motion pattern, e.g. "steps7".
juce::Identifier stepsPropertyName (int band);

// The number at the start of text (leading white space skipped). Text that does not start with a
// number, and a number that is not finite as a float ("nan", "inf", 1e39), read as 0.
float readFiniteFloat (const juce::String& text);

// The integer part of the number at the start of text, limited to -1e9 .. 1e9; 0 when the text does not
// start with a finite number. (JUCE's getIntValue wraps long digit runs around and can overflow.)
int readWholeNumber (const juce::String& text);

// Removes every "AB" child: the A/B slots travel only beside the state in a host save, never inside it.
void removeAbSlots (juce::ValueTree& tree);

// Rewrites every PARAM child whose "value" is not a finite number as 0, the value any text that is no
// number gives: nothing non-finite may reach a parameter and from there the audio. A value read as text
// becomes the number it reads as (the float the parameter tree and the processor take from it), as the
// values the parameters write are numbers: a program's load compares each value it writes with the one
// there, and a text would be compared as text, the written number turned into text first, every time the
// value stays the same (a restored state's loads took twice as long). Our own texts of floats read back as
// the same float and are written again as the same text.
void storeParameterValuesAsNumbers (juce::ValueTree& tree);

// The 256-band reference curve as text: 2 decimals per value, single spaces between them.
juce::String formatCurve256 (const float* curve);

// Splits at single spaces and drops empty or blank tokens; exactly 256 tokens fill curve and give
// true, any other count gives false and leaves curve unchanged. One pass over the text, whatever it holds.
bool parseCurve256 (const juce::String& text, float* curve);
