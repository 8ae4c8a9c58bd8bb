#pragma once

#include "processor/state/UntrustedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>

// Average spectrum of a reference audio file, reduced to the 256-band curve.

// Formats a reference file may have, every one read through FFmpeg (FfmpegAudioFormat.h): WAV, AIFF, FLAC,
// Ogg, MP3 and MPEG-4 audio.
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
    // True once the reader has given all the audio its file holds: from then on, a frame of pure silence
    // is the reader filling in audio that is not there, and the analysis ends before it.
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

// Opens file (a regular file only, UntrustedFile.h) with the reference formats and analyses it, bounded by
// the file's size and by where the decoder runs out of audio; 0 when it cannot be decoded, is too short or
// stop was raised. Once stop is raised, the analysis ends within a read of the file or a frame's work.
int analyseReferenceAudioFile (const juce::File& file, float* curve, const std::atomic<bool>* stop = nullptr);

// The same for a file opened already (the reference decoder is handed its file open), read as the format of
// extension (".wav", ".flac", ...; letter case does not count).
int analyseReferenceAudioStream (std::unique_ptr<UntrustedFileStream> stream, const juce::String& extension, float* curve,
                                 const std::atomic<bool>* stop = nullptr);
