// Opens the built bundle's editor through JUCE's VST3 hosting in a real window while audio runs, as a
// host does: open, resize, change parameters from the host side, close, and again several times.
// Needs a display (scripts/test.sh runs the tests under Xvfb).
#include "support/StressRounds.h"
#include "support/TestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace testing_support;

namespace
{
// Streams a sine through the instance on its own thread, about as fast as real time.
struct AudioStreamer
{
    explicit AudioStreamer (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (! stop.load())
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto s = (float) (0.3 * std::sin (phase));
                    phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                plugin.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    if (! std::isfinite (buffer.getMagnitude (ch, 0, buffer.getNumSamples())))
                        nonFinite = true;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });
    }

    ~AudioStreamer()
    {
        stop = true;
        thread.join();
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false }, nonFinite { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace

TEST (HostedEditor, OpensResizesAndClosesRepeatedlyWhileAudioRuns)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, QUORVANE_VST3_BUNDLE);
    ASSERT_FALSE (found.isEmpty());
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    instance->prepareToPlay (48000.0, 512);
    juce::AudioProcessorParameter* out = nullptr;
    for (auto* p : instance->getParameters())
        if (p->getName (100) == "Output")
            out = p;

    {
        AudioStreamer audio (*instance);
        // Even rounds open the editor small, odd rounds large.
        const int rounds = roundsFromEnvironment ("QUORVANE_EDITOR_ROUNDS", 4);
        for (int round = 0; round < rounds; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr) << "round " << round;
            editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
            editor->setVisible (true);
            pumpMessages (250);
            EXPECT_GT (editor->getWidth(), 0);

            const int before = audio.blocks.load();
            editor->setSize (round % 2 == 0 ? 826 : 1770, round % 2 == 0 ? 504 : 1080);
            for (int i = 0; i < 10; ++i)
            {
                if (out != nullptr)
                    out->setValueNotifyingHost ((float) i / 10.0f);
                pumpMessages (25);
            }
            EXPECT_GT (audio.blocks.load() - before, 5) << "audio stalled in round " << round;

            editor.reset();
            pumpMessages (100);
        }
        EXPECT_FALSE (audio.nonFinite.load());
    }
    instance->releaseResources();
}
