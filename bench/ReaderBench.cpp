// What the readers of bytes from outside take on the largest hostile inputs the tests hand them
// (tests/support/HostileInputs.h): a state restored by a host, the same text loaded as a user preset, a
// settings file read by a new instance, and motion steps and a curve of 10 MB. Reported per call, with the
// most heap memory the call holds beyond what was in use before it ("peakMB").
//
// The figures a reader is held to on a quiet machine: 0.5 s and 50 MB for a state or a preset, 50 ms and
// 50 MB for the settings file (every new instance reads it while the host waits), 0.5 s and 50 MB for a
// value reader, 0.25 s and 50 MB for the hostile reference files the tests decode in their own process (a
// cover picture that is not decoded, the start of a FLAC or MP3 file padded with zeros). The tests only tell
// a bounded reader from a runaway one (tests/support/CostBudget.h).
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateProperties.h"
#include "tests/support/CallCost.h"
#include "tests/support/HostileInputs.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
using namespace testing_support;

// Nothing of the user's own settings, presets or favourites is read or written.
void useScratchHome()
{
    static const auto home = []
    {
        auto folder = juce::File::createTempFile ("quorvane-bench-home");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    juce::ignoreUnused (home);
}

// Runs `call` once per iteration and reports the largest heap it held.
template <typename Call>
void measure (benchmark::State& state, Call&& call)
{
    double peak = 0.0;
    for (auto _ : state)
    {
        const auto cost = measureCost (call);
        peak = std::max (peak, cost.extraMegabytes);
    }
    state.counters["peakMB"] = peak;
}

enum class Reader { hostState, userPreset, settingsFile };

void readHostile (benchmark::State& state, Reader reader, std::string text)
{
    useScratchHome();
    juce::ScopedJuceInitialiser_GUI juce;
    {
        QuorvaneProcessor processor;
        processor.loadFactoryPreset (9);
        const auto file = reader == Reader::userPreset ? juce::File::createTempFile (".qvpreset")
                                                       : QuorvaneProcessor::settingsFile();
        if (reader != Reader::hostState)
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithData (text.data(), text.size());
        }
        const auto bytes = hostStateBytes (text);
        measure (state, [&]
        {
            switch (reader)
            {
                case Reader::hostState: processor.setStateInformation (bytes.data(), (int) bytes.size()); break;
                case Reader::userPreset: processor.loadUserPreset (file); break;
                case Reader::settingsFile: processor.loadSettings(); break;
            }
        });
        file.deleteFile();
    }
}

void readValues (benchmark::State& state, bool steps, const char* piece)
{
    useScratchHome();
    juce::ScopedJuceInitialiser_GUI juce;
    {
        QuorvaneProcessor processor;
        const juce::String text (repeated (piece, tenMegabytes / std::strlen (piece)));
        float curve[numCurveBands] {};
        measure (state, [&]
        {
            if (steps)
            {
                processor.getValueTreeState().state.setProperty (stepsPropertyName (0), text, nullptr);
                processor.loadMotionPatterns();
            }
            else
            {
                benchmark::DoNotOptimize (parseCurve256 (text, curve));
            }
        });
    }
}

// A reference file of tests/data/untrusted, made `size` bytes long with zeros (sparse) when size is not 0,
// decoded and analysed in this process.
void analyseHostileReference (benchmark::State& state, const char* name, juce::int64 size)
{
    const auto source = juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR).getChildFile (name);
    const auto file = juce::File::createTempFile (source.getFileExtension());
    if (! source.copyFileTo (file) || (size > 0 && ::truncate (file.getFullPathName().toRawUTF8(), size) != 0))
    {
        state.SkipWithError ("the file could not be made");
        return;
    }
    float curve[numCurveBands] {};
    measure (state, [&] { benchmark::DoNotOptimize (analyseReferenceAudioFile (file, curve)); });
    file.deleteFile();
}

const bool registered = []
{
    for (const auto& [what, text] : largeHostileStates())
    {
        benchmark::RegisterBenchmark (("ReadHostile/state/" + what).c_str(), readHostile, Reader::hostState, text)
            ->Unit (benchmark::kMillisecond)->Iterations (3);
        benchmark::RegisterBenchmark (("ReadHostile/preset/" + what).c_str(), readHostile, Reader::userPreset, text)
            ->Unit (benchmark::kMillisecond)->Iterations (3);
    }
    for (const auto& [what, text] : largeHostileSettings())
        benchmark::RegisterBenchmark (("ReadHostile/settings/" + what).c_str(), readHostile, Reader::settingsFile, text)
            ->Unit (benchmark::kMillisecond)->Iterations (3);
    benchmark::RegisterBenchmark ("ReadValues/steps/10 MB of commas", readValues, true, ",")->Unit (benchmark::kMillisecond)->Iterations (3);
    benchmark::RegisterBenchmark ("ReadValues/curve/10 MB of numbers", readValues, false, "1 ")->Unit (benchmark::kMillisecond)->Iterations (3);
    const std::pair<const char*, juce::int64> references[] = {
        { "reference-cover-picture-8000px.mp3", 0 },
        { "reference-flac-head-64kib.flac", (juce::int64) 600 << 20 },
        { "reference-mp3-head-4kib.mp3", (juce::int64) 20 << 30 },
        { "reference-wav-mp3-head-4kib.wav", (juce::int64) 20 << 30 },
    };
    for (const auto& [name, size] : references)
        benchmark::RegisterBenchmark ((std::string ("ReadHostile/reference/") + name).c_str(), analyseHostileReference, name, size)
            ->Unit (benchmark::kMillisecond)->Iterations (3);
    return true;
}();
} // namespace
