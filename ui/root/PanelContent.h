#pragma once

#include "ui/params/EditorTab.h"
#include <juce_core/juce_core.h>

class QuorvaneProcessor;

namespace ui
{
class ParameterCache;
}

// What the left and right bottom panels show, read from the processor: the painter draws these, and the
// tests check them without reading pixels.
namespace ui::panel
{
// The left panel's title for a tab ("MATCH EQ", "HARMONIC LAYER", ...).
juce::String title (EditorTab);

// A line of text and whether it is drawn in cream (else muted grey).
struct Line
{
    juce::String text;
    bool cream = false;

    bool operator== (const Line& other) const { return text == other.text && cream == other.cream; }
};

// EQ tab: the reference line (while a file is analysed, with or without an earlier reference loaded) and
// the learnt-seconds line.
Line referenceLine (bool analysing, bool hasReference, const juce::String& referenceName);
juce::String learntText (double capturedSeconds);

// HARMONICS tab: the layer level ("-18.2 dB" or "silent") and the pitch line beside FOLLOW PITCH.
juce::String layerLevelText (float layerRms);
Line pitchLine (bool followOn, float pitchHz, float confidence);

// RESONANCE tab: the line beside LISTEN.
juce::String resonanceText (bool resonanceOn, float activityDb);

// The auto-gain readout of the right panel; empty while AUTO GAIN is off.
juce::String autoGainText (QuorvaneProcessor&);

// One entry of the band list of the TRANSIENT to REVERB tabs: the band and its level bar, 0 to 1.
struct BandEntry
{
    int band = 0;
    float level = 0.0f;
    float freq = 0.0f; // the band's "freq", which its label shows

    bool operator== (const BandEntry& other) const { return band == other.band && level == other.level && freq == other.freq; }
};

constexpr int maxListedBands = 8;

// The bands of the tab's kind that are on, lowest numbers first, at most eight, with their levels.
juce::Array<BandEntry> bandList (QuorvaneProcessor&, const ParameterCache&, EditorTab);

// The hint shown when the tab's list is empty (TRANSIENT to REVERB), else "".
juce::String emptyListHint (EditorTab);

// Everything of the panels that follows the engine or the parameters, for one tab: the left panel's two
// lines (EQ: the reference and learnt lines; HARMONICS: the layer level and the pitch line; RESONANCE: the
// line beside LISTEN) and band list, and the right panel's auto-gain readout. The root repaints a panel
// only when its part changed.
struct Readouts
{
    int tab = -1; // the tab's index; -1 before the first reading
    Line first, second;
    juce::Array<BandEntry> bands;
    juce::String autoGain;

    bool sameLeft (const Readouts& other) const
    {
        return tab == other.tab && first == other.first && second == other.second && bands == other.bands;
    }
    bool sameRight (const Readouts& other) const { return autoGain == other.autoGain; }
};
} // namespace ui::panel
