#pragma once

#include "engine/pipeline/BandEngine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Renders a stereo signal through a fresh engine in host blocks of one size, with settings that may move
// while it plays: for the tests that hear settings changed mid-run and compare host block sizes.
namespace testing_support
{
struct Stereo
{
    std::vector<float> left, right;
};

// Pink-ish noise under a 220 Hz note with overtones, in bursts: the level jumps every 120 ms, so that
// detectors cross their thresholds and transients have onsets. The right channel differs.
inline Stereo noteBursts (int n, double rate)
{
    Stereo x { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    unsigned seed = 2024u;
    float lowPassed[2] {};
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double burst = std::fmod (t, 0.12);
        const double level = (((int) (t / 0.12)) % 2 == 0 ? 0.5 : 0.12) * (0.3 + 0.7 * std::exp (-burst * 25.0));
        double tone = 0.0;
        for (int h = 1; h <= 5; ++h)
            tone += 0.3 / h * std::sin (2.0 * 3.14159265358979323846 * 220.0 * h * t);
        for (int ch = 0; ch < 2; ++ch)
        {
            seed = seed * 1664525u + 1013904223u;
            const float white = (float) (seed >> 8) / 16777216.0f - 0.5f;
            lowPassed[ch] += (white - lowPassed[ch]) * (ch == 0 ? 0.08f : 0.12f);
            auto& out = ch == 0 ? x.left : x.right;
            out[(size_t) i] = (float) (level * (tone + 0.3 * white + 2.0 * lowPassed[ch]));
        }
    }
    return x;
}

// The engine's output for `input` in host blocks of the sizes blockAt gives for each block's first sample.
// setUp makes the settings; change, when given, may move them before each block (it is told the block's
// first sample).
inline Stereo renderInBlocks (const Stereo& input, const std::function<int (int)>& blockAt,
                              const std::function<void (EngineSettings&)>& setUp,
                              const std::function<void (EngineSettings&, int)>& change = {}, double rate = 48000.0)
{
    BandEngine engine;
    engine.prepare (4096, 1, rate);
    EngineSettings settings;
    setUp (settings);
    TransportInfo transport;
    transport.isPlaying = true;
    transport.bpm = 120.0;

    Stereo out = input;
    const int total = (int) input.left.size();
    for (int pos = 0, n = 0; pos < total; pos += n)
    {
        n = std::min (blockAt (pos), total - pos);
        if (change)
            change (settings, pos);
        transport.ppqPosition = pos / rate * transport.bpm / 60.0;
        float* channels[2] = { out.left.data() + pos, out.right.data() + pos };
        engine.process (channels, 2, n, nullptr, 0, settings, transport);
    }
    return out;
}

// The same in blocks of one size (at most 4096).
inline Stereo renderInBlocks (const Stereo& input, int blockSize, const std::function<void (EngineSettings&)>& setUp,
                              const std::function<void (EngineSettings&, int)>& change = {}, double rate = 48000.0)
{
    return renderInBlocks (input, [blockSize] (int) { return blockSize; }, setUp, change, rate);
}

// The RMS of a - b over samples [from, to) of both channels.
inline double rmsOfDifference (const Stereo& a, const Stereo& b, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double l = (double) a.left[(size_t) i] - b.left[(size_t) i];
        const double r = (double) a.right[(size_t) i] - b.right[(size_t) i];
        sum += l * l + r * r;
    }
    return std::sqrt (sum / (2.0 * (to - from)));
}

inline double rmsOf (const Stereo& a, int from, int to)
{
    const Stereo silence { std::vector<float> (a.left.size()), std::vector<float> (a.right.size()) };
    return rmsOfDifference (a, silence, from, to);
}
} // namespace testing_support
