#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvaneProcessor;

namespace ui
{
// Writes a parameter from a plain value inside one change gesture (begin, set, end). An unknown
// identifier does nothing. Opens no undo transaction: callers open one first where the edit is to be
// undoable.
void setParameterValue (QuorvaneProcessor& processor, const juce::String& parameterId, float plainValue);

// The same for a parameter object already looked up; null does nothing.
void setParameterValue (juce::RangedAudioParameter* parameter, float plainValue);
} // namespace ui
