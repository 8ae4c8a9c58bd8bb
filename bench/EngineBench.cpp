// Real-time load of the band engine: CPU seconds spent per second of audio processed.
#include "engine/core/BandChoices.h"
#include "engine/pipeline/BandEngine.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

// Two seconds of stereo pink noise (Paul Kellett's economy filter over white noise) at about -20 dB RMS,
// made once so the measured loop only runs the engine.
const std::vector<float>& pinkNoise (int channel)
{
    static const auto make = [] (int seed) {
        std::vector<float> out ((size_t) (2 * sampleRate));
        juce::Random random (seed);
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        for (auto& x : out)
        {
            const float white = random.nextFloat() * 2.0f - 1.0f;
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            x = 0.05f * (b0 + b1 + b2 + white * 0.1848f);
        }
        return out;
    };
    static const std::vector<float> noise[2] = { make (1), make (2) };
    return noise[channel];
}

// The same noise twice as loud under a level that swells and falls once over the two seconds (between
// -20 dB and +0.5 dB of the loud noise), so that band dynamics keep moving their filters.
const std::vector<float>& swellingPinkNoise (int channel)
{
    static const auto make = [] (int c) {
        std::vector<float> out = pinkNoise (c);
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * (double) i / (double) out.size();
            out[i] *= (float) (2.0 * (0.5 + 0.45 * std::sin (phase)));
        }
        return out;
    };
    static const std::vector<float> noise[2] = { make (0), make (1) };
    return noise[channel];
}

// Runs the engine on 48 kHz stereo pink noise (steady, or swelling) in 512-sample blocks with the given
// settings.
void runEngine (benchmark::State& state, const EngineSettings& settings, int quality = 1, bool swelling = false)
{
    BandEngine engine;
    engine.prepare (blockSize, quality, sampleRate);

    const auto& noiseLeft = swelling ? swellingPinkNoise (0) : pinkNoise (0);
    const auto& noiseRight = swelling ? swellingPinkNoise (1) : pinkNoise (1);
    std::vector<float> left (blockSize), right (blockSize);
    TransportInfo transport;
    transport.isPlaying = true;
    size_t pos = 0;

    double audioSeconds = 0.0;
    const double cpuStart = cpuSeconds();

    for (auto _ : state)
    {
        if (pos + blockSize > noiseLeft.size())
            pos = 0;
        std::copy (noiseLeft.begin() + (long) pos, noiseLeft.begin() + (long) (pos + blockSize), left.begin());
        std::copy (noiseRight.begin() + (long) pos, noiseRight.begin() + (long) (pos + blockSize), right.begin());
        pos += blockSize;

        float* channels[2] = { left.data(), right.data() };
        engine.process (channels, 2, blockSize, nullptr, 0, settings, transport);
        transport.ppqPosition += blockSize / sampleRate * 2.0;
        audioSeconds += blockSize / sampleRate;
        benchmark::DoNotOptimize (left.data());
    }

    state.counters["rt_load"] = (cpuSeconds() - cpuStart) / audioSeconds;
}

// Band b of 24 spread evenly in log frequency from 30 Hz to 18 kHz.
float spreadFrequency (int b)
{
    return 30.0f * std::pow (600.0f, (float) b / (float) (engineNumBands - 1));
}

// 24 EQ bells from 30 Hz to 18 kHz, +2 dB, Q 1.5: the plain-EQ case.
EngineSettings staticBells()
{
    EngineSettings settings;
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = settings.bands[b];
        band.on = true;
        band.freq = spreadFrequency (b);
        band.gain = 2.0f;
        band.q = 1.5f;
    }
    return settings;
}

void defaultSettings (benchmark::State& state)
{
    runEngine (state, EngineSettings {});
}

void twentyFourStaticBells (benchmark::State& state)
{
    runEngine (state, staticBells());
}

// The same bells with dynamics: range -6 dB from a threshold of -30 dB, no sidechain.
EngineSettings dynamicBells()
{
    auto settings = staticBells();
    for (auto& band : settings.bands)
    {
        band.dyn = -6.0f;
        band.thr = -30.0f;
    }
    return settings;
}

void twentyFourDynamicBells (benchmark::State& state)
{
    runEngine (state, dynamicBells());
}

// The dynamic bells on swelling noise: most bands cross their threshold and their filters glide.
void twentyFourDynamicBellsSwelling (benchmark::State& state)
{
    runEngine (state, dynamicBells(), 1, true);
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

// The heaviest setting: 24 Saturation bands at 8x oversampling, the resonance suppressor and the
// pitch-follow generator.
void worstCase (benchmark::State& state)
{
    auto settings = staticBells();
    for (auto& band : settings.bands)
    {
        band.kind = BandKind::saturation;
        band.gain = 12.0f;
    }
    settings.resoOn = true;
    settings.pfOn = true;
    runEngine (state, settings, 2);
}
} // namespace

BENCHMARK (defaultSettings)->Name ("BandEngine/defaults")->Unit (benchmark::kMicrosecond);
BENCHMARK (twentyFourStaticBells)->Name ("BandEngine/24 static bells")->Unit (benchmark::kMicrosecond);
BENCHMARK (twentyFourDynamicBells)->Name ("BandEngine/24 dynamic bells")->Unit (benchmark::kMicrosecond);
BENCHMARK (twentyFourDynamicBellsSwelling)->Name ("BandEngine/24 dynamic bells, swelling")->Unit (benchmark::kMicrosecond);
BENCHMARK (twentyFourBells)->Name ("BandEngine/24 bells")->Unit (benchmark::kMicrosecond);
BENCHMARK (resonanceSuppressor)->Name ("BandEngine/resonance")->Unit (benchmark::kMicrosecond);
BENCHMARK (worstCase)->Name ("BandEngine/worst case")->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
