#pragma once

#include "processor/plugin/QuorvaneProcessor.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// The processor every fuzz target feeds its inputs to. It is made once per process: stereo with a stereo
// sidechain, prepared for 48 kHz and 512-sample blocks, with a learned track so that MATCH has something
// to fit against. Before each input it is put back into the state it started with. The session also bounds
// the largest block FFmpeg may allocate in this process (FuzzSession.cpp).
class FuzzSession
{
public:
    static FuzzSession& get();
    static void end(); // destroys the session, e.g. before the test executable shuts JUCE down

    QuorvaneProcessor& processor() noexcept { return *plugin; }

    // Starts an input: the processor returns to its first state and the input's clock starts.
    void beginInput();

    // Ends an input: runs MATCH, processes a few blocks with a sidechain and aborts unless every parameter,
    // every custom motion step, the reference curve and every output sample are finite, and unless the
    // input was handled in bounded time.
    void checkAfterInput();

    // A scratch file in the session's own folder, holding exactly the given bytes.
    juce::File writeScratchFile (const juce::String& name, const uint8_t* data, size_t size) const;

    // One input as one of the plug-in's own files: written where the plug-in looks for it, handed to
    // read (the processor's operation that reads it), removed again and checked.
    void readAsOwnFile (const juce::File& file, const uint8_t* data, size_t size, void (*read) (QuorvaneProcessor&));

    ~FuzzSession();

private:
    FuzzSession();

    void processBlocks (int count, float level);

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QuorvaneProcessor> plugin;
    juce::MemoryBlock firstState;
    juce::File scratchFolder;
    juce::AudioBuffer<float> block;
    juce::Random noise { 1 };
    std::chrono::steady_clock::time_point inputStart;
};

// Writes what went wrong and aborts, so that the fuzzer (or the replay test) reports the input.
[[noreturn]] void failFuzzInput (const char* what);

// The longest an input may take; a reference file's analysis is held to it under each of the six extensions.
constexpr std::chrono::seconds longestFuzzInput { 20 };
