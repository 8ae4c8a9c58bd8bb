#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Average spectrum of a reference audio file, reduced to the 256-band curve.

// Formats a reference file may have: JUCE's own decoders plus the FFmpeg-backed ".m4a" reader.
void registerReferenceFormats (juce::AudioFormatManager& formats);

// Averages the power spectra of 8192-sample frames (hop 4096) of the reader's mono mix (first two channels
// averaged) over at most its first 600 s and writes the 256 band levels into curve. Returns the number of
// frames analysed; 0 (curve untouched) when the audio is shorter than one frame or has no channels.
int analyseReferenceAudio (juce::AudioFormatReader& reader, float* curve);

// Opens file with the reference formats and analyses it; 0 when it cannot be decoded or is too short.
int analyseReferenceAudioFile (const juce::File& file, float* curve);
