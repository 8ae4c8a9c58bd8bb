#pragma once

#include "processor/params/ParameterLayout.h"

class QuorvaneProcessor;

// The editor's one door to the plug-in's parameters. Everything the editor reads, writes or holds in a
// gesture it names by the parameter table's enums (a band and a BandParam, or a GlobalParam); ranges and
// choice names come from the table the parameters are built from. Controls bound by an attachment keep
// JUCE's route; every other write of the editor comes through here.
namespace ui
{
// The parameter object; null for a band out of range.
juce::RangedAudioParameter* parameterOf (QuorvaneProcessor&, int band, BandParam);
juce::RangedAudioParameter* parameterOf (QuorvaneProcessor&, GlobalParam);

// The plain value; 0 for a band out of range.
float plainValue (const QuorvaneProcessor&, int band, BandParam);
float plainValue (const QuorvaneProcessor&, GlobalParam);

// One complete edit inside its own change gesture (begin, set, end). A null parameter or a band out of
// range does nothing. Opens no undo transaction: callers open one first where the edit is to be undoable.
void writePlain (juce::RangedAudioParameter*, float plainValue);
void writePlain (QuorvaneProcessor&, int band, BandParam, float plainValue);
void writePlain (QuorvaneProcessor&, GlobalParam, float plainValue);
void writeNormalised (juce::RangedAudioParameter*, float normalisedValue);

// A gesture held across several sets, as a drag holds it from the press to the release: begin once, set
// while it moves, end once. Null does nothing.
void beginGesture (juce::RangedAudioParameter*);
void endGesture (juce::RangedAudioParameter*);

// A set that opens no gesture of its own: inside a gesture the caller holds, or a reset the host is not
// to see as an edit of its own. Null does nothing.
void setPlain (juce::RangedAudioParameter*, float plainValue);
void setNormalised (juce::RangedAudioParameter*, float normalisedValue);

// A plain value held to the range of a ranged (not choice or toggle) parameter.
float limitPlain (BandParam, float plainValue);
float limitPlain (GlobalParam, float plainValue);

// The names of a choice parameter's items, as the host shows them.
const juce::StringArray& choiceNames (BandParam);
const juce::StringArray& choiceNames (GlobalParam);

// The name of one item; "" for an index outside the list.
juce::String choiceName (BandParam, int index);
} // namespace ui
