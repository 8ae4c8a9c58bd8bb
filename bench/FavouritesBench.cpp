// What the favourites file costs the message thread at its largest accepted size (64 kB): opening
// the editor (the store reads the file, the first refresh asks for the star) should take at most 20 ms,
// building the preset menu (a look-up per preset) at most 5 ms. Each case reports its budget beside its time.
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/root/FavouritesStore.h"
#include "ui/root/QuorvaneEditor.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
constexpr int largestFavouritesFile = 64 << 10; // as FavouritesStore.cpp accepts

// A fresh HOME, so that nothing of the user's own settings or favourites is read.
juce::File useFreshHome()
{
    const auto home = juce::File::createTempFile ("quorvane-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}

// The largest file accepted, filled with different keys of keyBytes bytes, one per line ended by LF.
void writeFavourites (int keyBytes)
{
    const auto file = FavouritesStore ("Quorvane").file;
    file.getParentDirectory().createDirectory();

    juce::MemoryOutputStream out;
    out << "#onlyFavs=1\n";
    const int lines = (largestFavouritesFile - (int) out.getDataSize()) / (keyBytes + 1);
    for (int i = 0; i < lines; ++i)
    {
        char key[32] {};
        for (int k = 0, n = i; k < keyBytes; ++k, n /= 62)
            key[k] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[n % 62];
        out << key << "\n";
    }
    file.replaceWithData (out.getData(), out.getDataSize());
}

void openEditorOnFavourites (benchmark::State& state, int keyBytes)
{
    const auto home = useFreshHome();
    writeFavourites (keyBytes);
    size_t keys = 0;
    for (auto _ : state)
    {
        FavouritesStore store ("Quorvane");
        benchmark::DoNotOptimize (store.isFavourite ("Preset 19999", true));
        keys = (size_t) store.keys.size();
    }
    state.counters["keys"] = (double) keys;
    state.counters["budget_ms"] = 20.0;
    home.deleteRecursively();
}

void buildPresetMenuWithFavourites (benchmark::State& state, int keyBytes)
{
    const auto home = useFreshHome();
    writeFavourites (keyBytes);
    juce::ScopedJuceInitialiser_GUI juce;
    {
        QuorvaneProcessor processor;
        std::unique_ptr<QuorvaneEditor> editor (static_cast<QuorvaneEditor*> (processor.createEditor()));
        for (auto _ : state)
            benchmark::DoNotOptimize (editor->root.buildPresetMenu());
        state.counters["keys"] = (double) editor->root.favourites.keys.size();
        state.counters["budget_ms"] = 5.0;
    }
    home.deleteRecursively();
}
} // namespace

BENCHMARK_CAPTURE (openEditorOnFavourites, largest_file_of_3_byte_keys, 3)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (openEditorOnFavourites, largest_file_of_18_byte_keys, 18)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (buildPresetMenuWithFavourites, largest_file_of_3_byte_keys, 3)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
