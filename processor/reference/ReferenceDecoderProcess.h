#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Reference audio files are decoded and analysed in a process of our own, never in the host's: FFmpeg's
// demuxers and decoders can be made to abort, to take gigabytes or to work for seconds by a damaged or
// hostile file, and a process of ours can be limited, killed and cleaned up after without the host noticing.
// The decoder is the executable named below, built with the plug-in and installed beside its code library
// (inside the bundle); it limits itself before it reads anything, decodes the file and hands back the finished
// curve over a pipe (ReferenceDecoderReply.h).

// The decoder's file name.
constexpr const char* referenceDecoderName = "quorvane-decoder";

// The decoder beside the code this function was linked into: the bundle's library, or a program that links our
// code library itself (the tests, the benchmarks).
juce::File referenceDecoderBesideThisCode();

enum class ReferenceDecoding
{
    analysed,          // curve holds the file's curve
    unreadable,        // the file could not be read: refused, or the decoder failed, crashed, was killed or ran out of time
    stopped,           // stop was raised; the decoder was ended
    decoderUnavailable // the decoder could not be started
};

// Wall-clock time a decoder may take before it is ended: far beyond any ordinary file (ten minutes of MP3
// take under 2 s), so only a decoder that has gone astray reaches it.
constexpr double referenceDecoderSeconds = 120.0;

// Runs decoder on file and waits for its reply, looking at stop every few milliseconds; ends the decoder when
// stop is raised or after wallSeconds, and always reaps it. curve is written only when the result is analysed.
ReferenceDecoding decodeReferenceInProcess (const juce::File& file, float* curve, const std::atomic<bool>& stop,
                                           const juce::File& decoder, double wallSeconds = referenceDecoderSeconds);
