#pragma once

#include "ui/params/EditorTab.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvaneProcessor;

// Band editing commands on the processor's band parameters: add, delete, duplicate and convert bands.
// They know nothing of the display: the display turns a click into an AddRequest, keeps the selection
// and reports the texts these return. Each command that changes something opens exactly one named undo
// transaction and records its own writes into it before it returns; a command that can do nothing
// opens none.
namespace ui
{
constexpr int numBandKinds = 7;  // EQ, Harmonics, Transient, Saturation, Width, Delay, Reverb

// "EQ", "Harmonics", ... for kinds 0..6; other kinds are limited to that range.
juce::String bandKindName (int kind);

// Records the parameter changes not yet in the undo history into the transaction they belong to. The
// parameter tree does this on its own timer, up to half a second later; a command that opens its
// transaction before that would otherwise collect the previous edit too.
void recordPendingChanges (QuorvaneProcessor&);
void recordPendingChanges (juce::AudioProcessorValueTreeState&);

// Records what is pending into the previous transaction, then opens a new one (empty name: unnamed).
void beginBandTransaction (QuorvaneProcessor&, const juce::String& name);

// Ends the audition of a single band, if one is auditioned.
void clearAuditionedBand (QuorvaneProcessor&);

// Whether a band has a node on the given display tab: on, and of the tab's kind (any kind on MOTION,
// none on RESONANCE).
bool isBandShownOnTab (const QuorvaneProcessor&, int band, EditorTab);

// Every band shown on a tab, in index order.
juce::Array<int> shownBands (const QuorvaneProcessor&, EditorTab);

// Starting values of a band that becomes `kind`: from a click (fromClick, freq and gain of the click)
// or converted from another kind (the band's frequency and its gain from before the conversion).
void applyKindDefaults (QuorvaneProcessor&, int band, int kind, bool fromClick, float freq, float gain);

// A band to add, as the display reads it from a click.
struct AddRequest
{
    int kind = -1;          // 0..6, or -1 for the kind of `tab`
    EditorTab tab = EditorTab::eq; // the display tab the click was on
    float freq = 1000.0f;          // Hz at the click, already limited to 20..20000
    float gain = 0.0f;             // dB at the click, not limited
    float xFraction = 0.5f;        // horizontal position in the plot, 0 at the left edge, 1 at the right
};

// Adds a band with the kind's defaults in the first free band; -1 (and nothing changed) when all 24
// are in use.
int addBand (QuorvaneProcessor&, const AddRequest&);

// Switches the bands off, in list order, in one transaction of the given name; ends their custom
// patterns and their audition. Every other parameter of theirs stays.
void deleteBands (QuorvaneProcessor&, const juce::Array<int>& bands, const juce::String& transactionName);

// Converts a band to another kind; false (and nothing changed) for an invalid band or its own kind.
bool changeBandKind (QuorvaneProcessor&, int band, int kind);

// The outcome of a duplicate: the new band, or -1 and the status text that says why not.
struct DuplicateResult
{
    int band = -1;
    juce::String failure;
};

// Copies a band that is on into the first free band a third of an octave higher, with its custom
// pattern when it has one.
DuplicateResult duplicateBand (QuorvaneProcessor&, int source);

// Status texts.
juce::String allBandsInUseText();                       // "All 24 bands are in use"
juce::String bandIsNowText (int band, int kind);        // "Band 3 is now SATURATION"
juce::String bandsSelectedText (int count);             // "3 bands selected - drag one ..."
} // namespace ui
