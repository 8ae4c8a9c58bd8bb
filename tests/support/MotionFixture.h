#pragma once

#include "processor/params/ParameterLayout.h"
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

namespace testing_support
{
// An editor whose bands all start switched off, a play head the test moves, and one-block playback.
struct MotionFixture : ::testing::Test
{
    void SetUp() override
    {
        for (int band = 0; band < numBands; ++band)
            set (band, "on", 0.0f);
        h.processor.setPlayHead (&playHead);
    }

    void TearDown() override { h.processor.setPlayHead (nullptr); }

    void set (int band, const char* suffix, float value) { h.processor.setParameterPlain (bandParamId (band, suffix), value); }
    float get (int band, const char* suffix) { return h.value (bandParamId (band, suffix)); }

    // Plays one short silent block from song position `ppq` at 120 bpm with the transport running.
    void playAt (double ppq, int samples = 64)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        info.setBpm (120.0);
        playHead.position = info;

        juce::AudioBuffer<float> buffer (juce::jmax (h.processor.getTotalNumInputChannels(),
                                                     h.processor.getTotalNumOutputChannels()),
                                         samples);
        buffer.clear();
        juce::MidiBuffer midi;
        h.processor.processBlock (buffer, midi);
    }

    const EngineMeters& meters() { return h.processor.getEngine().meters; }

    EditorHarness h;
    FakePlayHead playHead;
};
} // namespace testing_support
