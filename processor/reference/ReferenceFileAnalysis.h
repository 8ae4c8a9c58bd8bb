#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <limits>

// Average spectrum of a reference audio file, reduced to the 256-band curve.

// Formats a reference file may have: JUCE's decoders for WAV, AIFF, FLAC and Ogg Vorbis, and the
// FFmpeg-backed readers for ".mp3" and ".m4a".
void registerReferenceFormats (juce::AudioFormatManager& formats);

// Sample rates a reference file may have; a file that claims another is unreadable.
constexpr double lowestReferenceRate = 8000.0;
constexpr double highestReferenceRate = 768000.0;

// What limits an analysis beside the length the reader announces, which a damaged or hostile file can
// make up: all of these are checked before every frame.
struct ReferenceAnalysisLimits
{
    // Samples the file can really hold for its size.
    juce::int64 mostSamples = std::numeric_limits<juce::int64>::max();
    // True once the reader has asked for bytes past the end of its file: from then on, a frame of pure
    // silence is the reader filling in audio that is not there, and the analysis ends before it.
    std::function<bool()> sourceRanOut;
    // True when the analysis is no longer wanted; it then ends at once and gives no curve.
    std::function<bool()> shouldStop;
};

// Averages the power spectra of 8192-sample frames (hop 4096) of the reader's mono mix (first two channels
// averaged) over at most its first 600 s and writes the 256 band levels into curve. A sample that is not
// finite, or too large for its power to be summed, reads as 0. Returns the number of frames analysed;
// 0 (curve untouched) when the audio is shorter than one frame, has no channels, has a sample rate
// outside 8 kHz .. 768 kHz or the analysis was stopped.
int analyseReferenceAudio (juce::AudioFormatReader& reader, float* curve, const ReferenceAnalysisLimits& limits = {});

// Opens file with the reference formats and analyses it, bounded by the file's size and by where the
// reader runs out of file; 0 when it cannot be decoded, is too short or shouldStop said so.
int analyseReferenceAudioFile (const juce::File& file, float* curve, std::function<bool()> shouldStop = {});
