// Real-time load of the band engine: CPU seconds spent per second of audio processed.
#include "engine/BandEngine.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

// Runs the engine on 48 kHz stereo noise in 512-sample blocks with the given settings.
void runEngine (benchmark::State& state, const EngineSettings& settings)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    BandEngine engine;
    engine.prepare (blockSize, 1, sampleRate);

    std::vector<float> left (blockSize), right (blockSize);
    juce::Random random (1);
    TransportInfo transport;
    transport.isPlaying = true;

    double audioSeconds = 0.0;
    const double cpuStart = cpuSeconds();

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = random.nextFloat() * 0.5f - 0.25f;
            right[(size_t) i] = random.nextFloat() * 0.5f - 0.25f;
        }

        float* channels[2] = { left.data(), right.data() };
        engine.process (channels, 2, blockSize, nullptr, 0, settings, transport);
        transport.ppqPosition += blockSize / sampleRate * 2.0;
        audioSeconds += blockSize / sampleRate;
        benchmark::DoNotOptimize (left.data());
    }

    state.counters["rt_load"] = (cpuSeconds() - cpuStart) / audioSeconds;
}

void defaultSettings (benchmark::State& state)
{
    runEngine (state, EngineSettings {});
}

// Every band on as an EQ bell spread over the spectrum, with dynamics on half of them.
void twentyFourBells (benchmark::State& state)
{
    EngineSettings settings;
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = settings.bands[b];
        band.on = true;
        band.freq = 30.0f * std::pow (2.0f, (float) b * 0.4f);
        band.gain = (b % 2 == 0) ? 3.0f : -3.0f;
        band.dyn = (b % 2 == 0) ? 0.0f : -6.0f;
    }
    runEngine (state, settings);
}

void resonanceSuppressor (benchmark::State& state)
{
    EngineSettings settings;
    settings.resoOn = true;
    runEngine (state, settings);
}
} // namespace

BENCHMARK (defaultSettings)->Name ("BandEngine/defaults")->Unit (benchmark::kMicrosecond);
BENCHMARK (twentyFourBells)->Name ("BandEngine/24 bells")->Unit (benchmark::kMicrosecond);
BENCHMARK (resonanceSuppressor)->Name ("BandEngine/resonance")->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
