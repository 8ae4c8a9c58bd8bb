#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The state-tree properties that hold the index of one entry of a fixed list (the analyser's range and
// speed, the display's refresh rate, the editor's tab) and the analyser's tilt. The settings file, user
// presets and host states may hand over any number or text for them, so the choices are brought into
// range where those are read (bringChoicesIntoRange), and the editor reads all of them only through
// here, never casting a stored number to int unchecked.
enum class StateChoice
{
    analyserRange, // "anaRange": +-6, 12, 18 or 30 dB
    analyserSpeed, // "anaSpeed": slow, medium, fast
    refreshRate,   // "fps": 60, 120 or 30 frames per second
    editorTab      // "uiTab": the editor's nine tabs
};

// The number of entries of the choice's list.
int choiceCount (StateChoice choice);

// The entry the property stands for: its default when it is missing or not a finite number; otherwise
// its integer part, and outside the list the range and the tab take the nearest end, the speed is fast
// and the refresh rate 60 frames per second.
int readChoice (const juce::ValueTree& state, StateChoice choice);

// "anaTilt" in dB per octave, limited to the ends of the tilt box, 0 .. 6 (so a stored 1e300 draws no
// infinite curve); 4.5 when it is missing or not a finite number. A stored tilt is a number, not an
// index, and is kept as it is.
double readAnalyserTilt (const juce::ValueTree& state);

// Rewrites each choice that the tree holds but that does not already read as itself (an index outside
// its list, a number with a fraction, text that is not a finite number) with the entry readChoice gives
// it, so that it travels on into host projects and the settings file in range.
void bringChoicesIntoRange (juce::ValueTree& state);
