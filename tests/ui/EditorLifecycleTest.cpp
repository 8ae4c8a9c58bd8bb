// The editor opened and closed repeatedly while audio runs and the host automates parameters from the
// audio thread, as validators do.
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (EditorLifecycle, OpensAndClosesRepeatedlyWhileAudioAndAutomationRun)
{
    QuorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto* out = processor.getValueTreeState().getParameter ("out");
    auto* mix = processor.getValueTreeState().getParameter ("mix");

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Captures by reference, so the thread has to be joined before any of these locals go away.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (! stop.load())
        {
            // Refilled for each block because processBlock works in place; the samples lie between
            // -0.1 and 0.1.
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);
            // Normalised values from 0 to 1, set on this thread while the main thread builds and
            // destroys editors.
            out->setValueNotifyingHost (random.nextFloat());
            mix->setValueNotifyingHost (random.nextFloat());
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<QuorvaneEditor> editor (static_cast<QuorvaneEditor*> (processor.createEditor()));
        // Even rounds use the small size and odd rounds the large one.
        editor->setSize (round % 2 == 0 ? 826 : 2360, round % 2 == 0 ? 504 : 1440);
        // Rounds 0 to 8 visit tabs 0 to 8, then rounds 9 to 11 visit tabs 0 to 2.
        editor->root.selectTab (round % 9);
        for (int frame = 0; frame < 6; ++frame)
        {
            editor->root.onVBlank (1.0 + frame / 60.0);
            pumpMessages (5);
        }
    }

    stop = true;
    audio.join();
    // Shows that audio really ran alongside the editors.
    EXPECT_GT (blocks.load(), 10);
    // The last tab the user picked is what the next editor opens on.
    std::unique_ptr<QuorvaneEditor> editor (static_cast<QuorvaneEditor*> (processor.createEditor()));
    // The last round was 11, so tab 2 is expected, although the editor that selected it has been
    // destroyed.
    EXPECT_EQ (ui::tabIndex (editor->root.currentTab), 11 % 9);
}
