#pragma once

// How the reference decoder process ends, as its exit status: the one table both sides read. A decoder that could
// not run at all (bad usage, limits or sandbox refused here, or the dynamic loader failing to find or bind FFmpeg's
// libraries) says so apart from a file that could not be read, which is always a whole reply of no frames.
namespace decoder_exit
{
constexpr int replied = 0;          // a whole reply was written (of no frames when the file could not be read)
constexpr int badUsage = 2;         // started with arguments the plug-in never gives
constexpr int limitsRefused = 3;    // a resource limit could not be set
constexpr int replyNotWritten = 4;  // the reply could not be written (the plug-in has stopped listening)
constexpr int sandboxRefused = 5;   // the system-call filter could not be installed
constexpr int hostGone = 6;         // the process that started it is no longer its parent
constexpr int loaderCannotRun = 126; // the dynamic loader's: a library was found but cannot be run
constexpr int loaderMissing = 127;   // the dynamic loader's: a library is missing or lacks a symbol of ours

// True when the decoder could not run here at all (its arguments, limits or filter refused, or the dynamic loader
// failing): nothing it said is about the file.
constexpr bool couldNotRun (int exitStatus) noexcept
{
    return exitStatus == badUsage || exitStatus == limitsRefused || exitStatus == sandboxRefused
           || exitStatus == loaderCannotRun || exitStatus == loaderMissing;
}
} // namespace decoder_exit
