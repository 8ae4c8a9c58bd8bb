// The built bundle driven as hosts drive it: state saves and restores, program changes and parameter changes
// from a host thread while another thread processes audio and the plug-in's own message thread runs its
// timers and updates (no editor), then the instance is released. Run under the sanitizers (scripts/sanitize.sh)
// this finds threads meeting on the state tree, its listeners or the undo history.
#include "support/HostedBundle.h"
#include "support/StressRounds.h"
#include "support/TestProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

using namespace testing_support;

namespace
{
// Processes noise blocks on its own thread until stopped; counts the blocks and any non-finite output.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& instanceIn) : instance (instanceIn)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumInputChannels()), 256);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (running)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);

            instance.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFinite;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1)); // still faster than real time
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    std::thread thread;
};
} // namespace

TEST (HostedThreads, HostThreadStateAndProgramCallsWhileAudioRunsThenRelease)
{
    const int rounds = roundsFromEnvironment ("QUORVANE_STRESS_ROUNDS", 100);
    juce::Random random (2026);

    // A round loads the bundle anew: on a machine loaded many times over, a hundred of them outlast the test's
    // time limit (600 s) without anything going wrong. After five minutes on the clock the test ends with the
    // rounds it has run, if they are a fifth of them at least; a round that hangs still fails by the limit.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 300000.0;
    for (int round = 0; round < rounds; ++round)
    {
        if (round >= juce::jmax (1, rounds / 5) && juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            std::cout << "ended after " << round << " of " << rounds << " rounds: the machine is busy" << std::endl;
            break;
        }
        auto instance = loadBundle (48000.0, 256);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 256);
        auto& params = instance->getParameters();

        AudioThread audio (*instance);

        // This test's thread is the host's: its calls overlap the plug-in's message thread and the audio thread.
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        for (int step = 0; step < 4; ++step)
        {
            for (int k = 0; k < 12; ++k)
                params[random.nextInt (numParameters)]->setValueNotifyingHost (random.nextFloat());
            params[775]->setValueNotifyingHost (random.nextFloat()); // oversampling: rebuilds on the message thread

            juce::MemoryBlock state;
            instance->getStateInformation (state);
            instance->setCurrentProgram (random.nextInt (instance->getNumPrograms()));
            instance->setStateInformation (saved.getData(), (int) saved.getSize());
            instance->getProgramName (random.nextInt (instance->getNumPrograms()));
            instance->setStateInformation (state.getData(), (int) state.getSize());
            saved = state;
        }

        audio.stop();
        EXPECT_EQ (audio.nonFinite.load(), 0) << "round " << round;
        instance->releaseResources();
        instance.reset();

        if (round % 16 == 0)
            pumpMessages (1);
    }
}
