#pragma once

#include "engine/pipeline/BandEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Drives a prepared BandEngine directly with plain sample vectors, block by block.
namespace testing_support
{
inline std::vector<float> makeSine (int n, double freqHz, double sampleRate, float amplitude = 1.0f, double phase = 0.0)
{
    std::vector<float> out ((size_t) n);
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * 3.14159265358979323846 * freqHz * i / sampleRate + phase);
    return out;
}

// Level in dB of samples [from, to).
inline double rmsDb (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return 10.0 * std::log10 (std::max (sum / (to - from), 1.0e-30));
}

// Switches band b of a settings record on with the given kind, frequency and gain; returns it.
inline BandSettings& switchBandOn (EngineSettings& settings, int b, int kind, float freqHz, float gainDb)
{
    auto& band = settings.bands[b];
    band.on = true;
    band.kind = kind;
    band.freq = freqHz;
    band.gain = gainDb;
    return band;
}

struct EngineHarness
{
    explicit EngineHarness (double sampleRate = 48000.0) : rate (sampleRate) { engine.prepare (512, 1, sampleRate); }

    // Switches band b on with the given kind and returns its settings for further changes.
    BandSettings& band (int b, int kind = 0)
    {
        auto& s = settings.bands[b];
        s.on = true;
        s.kind = kind;
        return s;
    }

    // Processes the channels in place in blocks of blockSize; one channel when right is null.
    void run (std::vector<float>& left, std::vector<float>* right = nullptr, int blockSize = 512,
              const float* const* sidechain = nullptr, int numSidechainChannels = 0)
    {
        const int total = (int) left.size();
        for (int pos = 0; pos < total; pos += blockSize)
        {
            const int n = std::min (blockSize, total - pos);
            float* channels[2] = { left.data() + pos, right != nullptr ? right->data() + pos : nullptr };
            const float* keys[2] = { nullptr, nullptr };
            for (int ch = 0; ch < numSidechainChannels; ++ch)
                keys[ch] = sidechain[ch] != nullptr ? sidechain[ch] + pos : nullptr;
            engine.process (channels, right != nullptr ? 2 : 1, n, sidechain != nullptr ? keys : nullptr,
                            numSidechainChannels, settings, transport);
        }
    }

    // Runs a stereo signal that is the same on both channels and returns the left output.
    std::vector<float> runStereoCopy (const std::vector<float>& input, int blockSize = 512)
    {
        auto left = input, right = input;
        run (left, &right, blockSize);
        return left;
    }

    double rate;
    BandEngine engine;
    EngineSettings settings;
    TransportInfo transport;
};
} // namespace testing_support
