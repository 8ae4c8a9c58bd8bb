// Band control of steady EQ bands: a band whose control cannot change in a piece is controlled after it
// (the engine's shortcut). Every input its control step reads, moved while audio runs, must be heard at
// once and the same with and without the shortcut, at host block sizes.
#include "engine/core/BandChoices.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;
constexpr int length = 24000;
constexpr int changeAt = 8192;   // the first block starting here or later runs with the change

struct ControlCase
{
    const char* name;
    std::function<void (EngineSettings&)> setUp;    // before the first block
    std::function<void (EngineSettings&)> change;   // while audio runs
};

// A bell on a 1 kHz tone in bursts of 50 ms, so that the detector's level and the attack level move.
std::vector<float> bursts (int channel)
{
    auto x = makeSine (length, 1000.0 + 7.0 * channel, sr, 0.3f);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] *= (i / 2400) % 2 == 0 ? 1.0f : 0.05f;
    return x;
}

std::vector<float> render (const ControlCase& c, int blockSize, bool shortcuts, bool withChange)
{
    EngineHarness h (sr);
    h.engine.allowShortcuts (shortcuts);
    h.transport.isPlaying = true;
    auto& band = h.band (0);
    band.type = BandFilterType::bell;
    band.freq = 1000.0f;
    band.gain = 6.0f;
    band.q = 1.5f;
    h.settings.layerOn = false;
    for (int k = 0; k < engineNumSteps; ++k)
        h.settings.motionSteps[k] = k % 2 == 0 ? 1.0f : 0.25f;
    h.settings.motRate = 0;
    if (c.setUp)
        c.setUp (h.settings);

    auto left = bursts (0), right = bursts (1);
    bool changed = false;
    for (int pos = 0; pos < length; pos += blockSize)
    {
        const int n = std::min (blockSize, length - pos);
        if (withChange && ! changed && pos >= changeAt)
        {
            c.change (h.settings);
            changed = true;
        }
        float* channels[2] = { left.data() + pos, right.data() + pos };
        h.engine.process (channels, 2, n, nullptr, 0, h.settings, h.transport);
        h.transport.ppqPosition += n / sr * h.transport.bpm / 60.0;
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (BandControl, EveryInputOfASteadyBandsControlIsHeardTheSameWithAndWithoutItsShortcut)
{
    const ControlCase cases[] = {
        { "gain", nullptr, [] (EngineSettings& s) { s.bands[0].gain = -4.0f; } },
        { "dynamics", nullptr, [] (EngineSettings& s) { s.bands[0].dyn = -9.0f; s.bands[0].thr = -40.0f; } },
        { "attack target", nullptr, [] (EngineSettings& s) { s.bands[0].target = BandTarget::attack; } },
        { "sustain target", nullptr, [] (EngineSettings& s) { s.bands[0].target = BandTarget::sustain; } },
        { "motion depth", nullptr, [] (EngineSettings& s) { s.bands[0].mot = 1.0f; } },
        { "own motion steps", [] (EngineSettings& s) { s.bands[0].mot = 1.0f; std::fill_n (s.motionSteps, engineNumSteps, 1.0f); },
          [] (EngineSettings& s) {
              s.bands[0].hasCustomSteps = true;
              for (int k = 0; k < engineNumSteps; ++k)
                  s.bands[0].customSteps[k] = k % 2 == 0 ? 0.1f : 1.0f;
          } },
        { "harm with the layer on", [] (EngineSettings& s) { s.layerOn = true; },
          [] (EngineSettings& s) { s.bands[0].harm = 0.8f; } },
        { "layer on with harm", [] (EngineSettings& s) { s.bands[0].harm = 0.8f; },
          [] (EngineSettings& s) { s.layerOn = true; } },
        { "type", nullptr, [] (EngineSettings& s) { s.bands[0].type = BandFilterType::highShelf; } },
        { "frequency", nullptr, [] (EngineSettings& s) { s.bands[0].freq = 1500.0f; } },
    };

    for (const auto& c : cases)
        for (const int blockSize : { 1, 97, 512, 4096 })
        {
            const auto shortcut = render (c, blockSize, true, true);
            const auto longWay = render (c, blockSize, false, true);
            ASSERT_EQ (shortcut.size(), longWay.size());
            EXPECT_EQ (std::memcmp (shortcut.data(), longWay.data(), shortcut.size() * sizeof (float)), 0)
                << c.name << ", blocks of " << blockSize;

            // The change is heard within 20 ms of the block that brings it.
            const auto unchanged = render (c, blockSize, true, false);
            const int heardBy = std::min (length, (changeAt + blockSize - 1) / blockSize * blockSize + 960);
            float largest = 0.0f;
            for (int i = 0; i < heardBy; ++i)
                for (const size_t at : { (size_t) i, (size_t) (i + length) })
                    largest = std::max (largest, std::abs (shortcut[at] - unchanged[at]));
            EXPECT_GT (largest, 1.0e-3f) << c.name << ", blocks of " << blockSize;
        }
}
