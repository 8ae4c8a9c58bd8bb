#pragma once

#include "processor/state/UntrustedFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

// Reference audio files are decoded and analysed in a process of our own, never in the host's: FFmpeg's
// demuxers and decoders can be made to abort, to take gigabytes or to work for seconds by a damaged or
// hostile file, and a process of ours can be limited, sandboxed, killed and cleaned up after without the host
// noticing. The decoder is the executable named below, built with the plug-in and installed beside its code
// library (inside the bundle). It is handed the file already open, as its standard input, with an empty
// environment and no other descriptor but its output and /dev/null; it limits itself and installs its
// system-call filter before it reads anything (decoder/DecoderSandbox.h), decodes the file and hands back the
// finished curve over a pipe (ReferenceDecoderReply.h). It is signalled and waited for through a pidfd only, so
// a process id the host has reaped and the system has given to another process is never signalled.

// The decoder's file name.
constexpr const char* referenceDecoderName = "quorvane-decoder";

// The decoder beside a code library, from the loader's own bytes for the library's path: its folder and the
// decoder's name, never decoded as text (a folder's name need not be UTF-8). Empty when the path names no folder.
std::string decoderBeside (const char* libraryPath);

// The decoder beside the code this function was linked into: the bundle's library, or a program that links our
// code library itself (the tests, the benchmarks).
const std::string& referenceDecoderBesideThisCode();

// The decoder's path as text for the user to read: bytes that are not UTF-8 show as '?'.
juce::String decoderPathForDisplay (const std::string& decoder);

enum class ReferenceDecoding
{
    analysed,          // curve holds the file's curve
    unreadable,        // the file could not be read: refused, or the decoder failed, crashed, was killed or ran out of time
    stopped,           // stop was raised; the decoder was ended
    decoderUnavailable // the decoder could not be started, or could not run here (DecoderFault says why)
};

// Why the decoder was unavailable.
enum class DecoderFault
{
    none,
    missing,   // it could not be started: missing, not executable, or the host out of processes or descriptors
    libraries, // the dynamic loader could not load FFmpeg's libraries: missing, or of another major version
    refused    // this system refused it something it needs to run (its limits, its system-call filter)
};

// The packages of FFmpeg's libraries the decoder was built against, as Debian names them ("libavformat59, ...").
juce::String ffmpegLibraryPackages();

// Wall-clock time a decoder may take before it is ended: far beyond any ordinary file (ten minutes of MP3
// take under 2 s), so only a decoder that has gone astray reaches it.
constexpr double referenceDecoderSeconds = 120.0;

// Runs decoder on the opened file (read as the format of extension, ".wav" ...) and waits for its reply; ends the
// decoder when stop is raised or after wallSeconds, and always reaps it. The wait sleeps until the decoder speaks
// or ends, or stopWake (an eventfd or pipe, when given) becomes readable, as it does once stop is raised; without
// one it looks at stop every few milliseconds. curve is written only when the result is analysed; fault, when
// given, says why a result is decoderUnavailable.
ReferenceDecoding decodeReferenceInProcess (const UntrustedFile& file, const juce::String& extension, float* curve,
                                           const std::atomic<bool>& stop, const std::string& decoder,
                                           double wallSeconds = referenceDecoderSeconds, DecoderFault* fault = nullptr,
                                           int stopWake = -1);

// The same for a file opened now, by name.
ReferenceDecoding decodeReferenceInProcess (const juce::File& file, float* curve, const std::atomic<bool>& stop,
                                           const std::string& decoder, double wallSeconds = referenceDecoderSeconds,
                                           DecoderFault* fault = nullptr);
