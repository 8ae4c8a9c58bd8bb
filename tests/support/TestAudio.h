#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// Audio for the reference analysis: files written through JUCE, and readers whose audio is a formula.
namespace testing_support
{
// Audio that exists only as a formula: sample i of channel ch is signal (ch, i). Remembers how far it was
// read. Past realSamples it reads silence, as a reader does past the end of a file whose header claims more.
struct FormulaReader : juce::AudioFormatReader
{
    FormulaReader (double rate, int channels, juce::int64 length, std::function<float (int, juce::int64)> signalToUse)
        : juce::AudioFormatReader (nullptr, "formula"), signal (std::move (signalToUse))
    {
        sampleRate = rate;
        numChannels = (unsigned int) channels;
        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        furthestRead = std::max (furthestRead, start + n);
        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                for (int i = 0; i < n; ++i)
                    reinterpret_cast<float*> (dest[ch])[offset + i] = start + i < realSamples ? signal (ch, start + i) : 0.0f;
        return true;
    }

    std::function<float (int, juce::int64)> signal;
    juce::int64 realSamples = std::numeric_limits<juce::int64>::max();
    juce::int64 furthestRead = 0;
};

// Writes a sine of amplitude 0.5 through JUCE's writer for the file's extension, after silentSeconds of
// digital silence. False when there is no writer for the extension or the write fails.
inline bool writeTone (const juce::File& file, double rate, double seconds, int channels = 1, double hz = 1000.0,
                       double silentSeconds = 0.0)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return false;

    const int n = (int) std::lround (rate * seconds);
    const int silent = (int) std::lround (rate * silentSeconds);
    juce::AudioBuffer<float> buffer (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, i < silent ? 0.0f : 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));

    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    const int bits = format->getPossibleBitDepths().isEmpty() || format->getPossibleBitDepths().contains (16)
                         ? 16 : format->getPossibleBitDepths().getFirst();
    const int quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, n);
}
} // namespace testing_support
