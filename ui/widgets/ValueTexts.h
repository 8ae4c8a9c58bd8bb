#pragma once

#include <juce_core/juce_core.h>

// The editor's value texts: dB, frequency, note names, a band's main value by kind, and the lines of the
// node info box. Free functions of plain values, so the band card, the motion card, the root painting and
// the display all word a value the same way.
namespace ui
{
// A band's number as shown on its node, lane and list entry: "1" to "24" for bands 0 to 23 (held at the ends),
// built once.
const juce::String& bandNumberText (int band);

// "+" above 0.05, one decimal, " dB": 0.04 gives "0.0 dB", 0.06 "+0.1 dB", -3.2 "-3.2 dB".
juce::String formatDb (float db);

// "42.0 Hz", "440 Hz", "1.25 kHz", "12.5 kHz".
juce::String formatFrequency (float hz);

// Nearest equal-tempered note with its octave ("A4", "C#2"), optionally with the cents off it ("A4 +0",
// "A4 -12"); "-" for 0 Hz, negative or non-finite frequencies.
juce::String formatNote (float hz, bool withCents);

// A band's main value ("gain") in the words of its kind: percent of drive or amount, width or "mono",
// an echo or reverb level or "off", or plain dB for EQ and Transient bands.
juce::String formatKindValue (int kind, float value);

// Names of the filter types 0 to 7 and of the delay times 0 to 11; an index outside gives "".
juce::String filterTypeName (int type);
juce::String delayTimeName (int index);

// The caption of a band's main value by kind: "GAIN", "AMOUNT", "ATTACK", "DRIVE", "WIDTH", "ECHO", "REVERB".
juce::String kindValueCaption (int kind);

// Everything the info box's text lines read of one band.
struct NodeTextValues
{
    int kind = 0, type = 0, dtime = 0;
    float gain = 0.0f, q = 1.0f, sus = 0.0f, tdec = 0.0f, haas = 0.0f, dfb = 0.0f, dpp = 0.0f, rsize = 0.0f,
          rdamp = 0.0f, rpre = 0.0f;
};

// Third line of the info box: the type name of an EQ cut, notch or band-pass, otherwise the kind's caption in
// lower case, two spaces and formatKindValue ("drive  45 %").
juce::String nodeValueLine (const NodeTextValues&);

// Fourth line: Q or width and the kind's own details ("1/8   fb 35 %   ping-pong").
juce::String nodeDetailLine (const NodeTextValues&);

// Nearest integer, ties to even; 0 for a non-finite value, limited to the int range.
int roundedInt (double value) noexcept;
} // namespace ui
