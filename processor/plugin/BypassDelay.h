#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <vector>

// Delays the main channels by the plug-in's reported latency while the host bypasses it, so the bypassed
// signal stays aligned with the host's delay compensation. The line hears the input of every block, processed
// or bypassed, so that engaging bypass continues from the most recent input instead of replaying the end of
// an earlier bypassed stretch.
class BypassDelay
{
public:
    static constexpr int maxChannels = 2;

    void prepare (int maxDelaySamples)
    {
        length = maxDelaySamples + 1;
        for (auto& line : lines)
            line.assign ((size_t) length, 0.0f);
        writePos = 0;
    }

    // A processed block: remembers its input, leaves the channels as they are.
    void write (const float* const* channels, int numChannels, int numSamples) noexcept
    {
        if (length <= 1)
            return;

        // In spans up to the end of the line, each sample where a sample-by-sample ring would put it.
        const int channelsToKeep = juce::jmin (numChannels, maxChannels);
        for (int done = 0; done < numSamples;)
        {
            const int span = juce::jmin (numSamples - done, length - writePos);
            for (int ch = 0; ch < channelsToKeep; ++ch)
                std::copy (channels[ch] + done, channels[ch] + done + span, lines[ch].data() + writePos);
            writePos = (writePos + span) % length;
            done += span;
        }
    }

    // A bypassed block: remembers its input and replaces it by the input of delaySamples earlier.
    void process (float* const* channels, int numChannels, int numSamples, int delaySamples) noexcept
    {
        if (length <= 1)
            return;

        delaySamples = juce::jlimit (0, length - 1, delaySamples);
        const int channelsToDelay = juce::jmin (numChannels, maxChannels);

        for (int i = 0; i < numSamples; ++i)
        {
            const int readPos = writePos >= delaySamples ? writePos - delaySamples : writePos - delaySamples + length;
            for (int ch = 0; ch < channelsToDelay; ++ch)
            {
                auto& line = lines[ch];
                line[(size_t) writePos] = channels[ch][i];
                channels[ch][i] = line[(size_t) readPos];
            }
            writePos = writePos + 1 < length ? writePos + 1 : 0;
        }
    }

private:
    std::vector<float> lines[maxChannels];
    int length = 0;
    int writePos = 0;
};
