#pragma once

#include "support/EditorHarness.h"

#include <gtest/gtest.h>

namespace testing_support
{
// The editor's spectrum display inside a whole editor (plot 1156 x 468 at the design scale), with helpers to
// set bands, fake the engine's readouts and feed audio through the processor.
struct DisplayHarness : EditorHarness
{
    ui::SpectrumView& view() { return root().view; }

    void setBand (int band, std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [suffix, value] : values)
            processor.setParameterPlain (bandParamId (band, suffix), value);
    }

    void setGlobal (const char* id, float value) { processor.setParameterPlain (id, value); }

    // The engine's readouts, as the audio thread would publish them.
    EngineMeters& meters() { return const_cast<EngineMeters&> (processor.getEngine().meters); }

    void setProperty (const char* name, const juce::var& value)
    {
        processor.getValueTreeState().state.setProperty (name, value, nullptr);
    }

    // Runs `samples` samples of a mono signal through the processor in blocks of 512 (the same on both channels).
    template <typename Signal>
    void feed (int samples, Signal&& signal)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples; done += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float v = signal (fedSamples + i);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            fedSamples += 512;
            processor.processBlock (buffer, midi);
        }
    }

    void feedSine (int samples, double hz, float amplitude)
    {
        feed (samples, [hz, amplitude] (int n)
              { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / 48000.0); });
    }

    juce::Image snapshot() { return view().createComponentSnapshot (view().getLocalBounds(), true, 1.0f); }

    int fedSamples = 0;
};
} // namespace testing_support
