// Opens the built bundle's editor through JUCE's VST3 hosting in a real window while audio runs, as a
// host does: open, resize, change parameters from the host side, close, and again several times.
// Needs a display (scripts/test.sh runs the tests under Xvfb).
#include "support/HostedBundle.h"
#include "support/RealXInput.h"
#include "support/StressRounds.h"
#include "support/TestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>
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
            EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() > 0 && editor->isShowing(); }));

            const int before = audio.blocks.load();
            editor->setSize (round % 2 == 0 ? 826 : 1770, round % 2 == 0 ? 504 : 1080);
            for (int i = 0; i < 10; ++i)
            {
                if (out != nullptr)
                    out->setValueNotifyingHost ((float) i / 10.0f);
                pumpMessages (25);
            }
            // The audio thread goes on while the editor opens and resizes (however slowly a busy machine runs it).
            EXPECT_TRUE (pumpUntil ([&] { return audio.blocks.load() - before > 5; })) << "audio stalled in round " << round;

            editor.reset();
            pumpMessages (100);
        }
        EXPECT_FALSE (audio.nonFinite.load());
    }
    instance->releaseResources();
}

// The hosted editor in a window of its own, with audio running: a preset loaded with ">" (a real click) is one
// step of the history both ways. Ctrl+Z takes it back, Ctrl+Shift+Z brings it again, and what the host hears of
// the load and of the undo (the parameters, the program) comes back to the plug-in without clearing the redo.
TEST (HostedEditorKeys, APresetArrowIsOneUndoStepBothWaysInAHost)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "no display";
    RealXInput input;
    if (! input.isOpen())
        GTEST_SKIP() << "no XTest on this display";

    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    AudioStreamer audio (*instance);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setTopLeftPosition (60, 50);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing() && editor->getWidth() == 1180; })) << editor->getWidth();

    // Every parameter's value as the plug-in saves it.
    const auto values = [&instance]
    {
        juce::MemoryBlock block;
        instance->getStateInformation (block);
        juce::StringPairArray result;
        if (auto xml = pluginXml (block))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                result.set (param->getStringAttribute ("id"), param->getStringAttribute ("value"));
        return result;
    };
    // Waits (a slow build paints slowly) until the plug-in holds the expected values, and a little longer for
    // the host's round trip and the parameter tree's flush; returns what still differs.
    const auto waitFor = [&values] (const std::function<juce::String (const juce::StringPairArray&)>& differing)
    {
        auto left = differing (values());
        for (int waited = 0; waited < 8000 && left.isNotEmpty(); waited += 100)
        {
            pumpMessages (100);
            left = differing (values());
        }
        pumpMessages (400);
        return left;
    };

    // The parameters that differ from what is expected, for the report; empty when none does.
    const auto differences = [] (const juce::StringPairArray& actual, const juce::StringPairArray& expected)
    {
        juce::StringArray found;
        for (const auto& key : expected.getAllKeys())
            if (std::abs (actual[key].getDoubleValue() - expected[key].getDoubleValue())
                > 1.0e-5 * (1.0 + std::abs (expected[key].getDoubleValue()))) // a hair of float round trip is no change
                found.add (key + " " + actual[key] + " (not " + expected[key] + ")");
        return found.joinIntoString (", ");
    };
    const auto before = values();
    const auto at = editor->getScreenPosition();
    input.move (at.x + 737, at.y + 26); // ">"
    pumpMessages (150);
    input.button (1, true);
    pumpMessages (40);
    input.button (1, false);
    ASSERT_EQ (waitFor ([&] (const juce::StringPairArray& now)
                        { return differences (now, before).isEmpty() ? juce::String ("nothing loaded") : juce::String(); }),
               juce::String()) << "the click on >";
    const auto loaded = values();

    const std::pair<bool, const juce::StringPairArray*> steps[] = {
        { false, &before }, { true, &loaded }, { false, &before }, { true, &loaded },
    };
    int step = 0;
    for (const auto& [redo, expected] : steps)
    {
        ++step;
        input.key ("z", true, redo);
        EXPECT_EQ (waitFor ([&] (const juce::StringPairArray& now) { return differences (now, *expected); }), juce::String())
            << (redo ? "redo" : "undo") << ", step " << step;
    }
    EXPECT_FALSE (audio.nonFinite.load());
    editor.reset();
    pumpMessages (100);
}
