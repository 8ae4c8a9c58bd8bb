/*
 * Turns a reference recording into an average spectrum by summing the power of half-overlapping
 * frames, dividing by their number and reducing the bins to bands. The file entry point finds a
 * decoder and hands its reader to the analysis, so both return the same frame count, with 0
 * meaning that no curve was written.
 */
#include "processor/ReferenceFileAnalysis.h"

#include "processor/FfmpegAudioFormat.h"
#include "processor/FftAnalysisBlock.h"
#include "processor/SpectrumBands.h"

#include <algorithm>

namespace
{
constexpr int analysisOrder = 13;
constexpr double longestAnalysedSeconds = 600.0;
} // namespace

void registerReferenceFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
    formats.registerFormat (new FfmpegAudioFormat(), false);
}

int analyseReferenceAudio (juce::AudioFormatReader& reader, float* curve)
{
    FftAnalysisBlock analysis (analysisOrder);
    const int n = analysis.size;
    const int hop = n / 2;

    // At 48 kHz the limit is 28,800,000 samples.
    const auto length = std::min (reader.lengthInSamples, (juce::int64) (reader.sampleRate * longestAnalysedSeconds));
    const int channels = std::min ((int) reader.numChannels, 2);
    // At least one full frame is required, so the division by frames below cannot be by zero.
    if (channels < 1 || length < n)
        return 0;

    juce::AudioBuffer<float> readBuffer (channels, n);
    std::vector<float> mono ((size_t) n, 0.0f);
    std::vector<float> average ((size_t) (n / 2 + 1), 0.0f);

    int frames = 0;
    // Takes whole frames and leaves out a shorter tail: 20000 samples give frames at 0, 4096 and
    // 8192, as one at 12288 would end at 20480.
    for (juce::int64 position = 0; position + n <= length; position += hop)
    {
        reader.read (&readBuffer, 0, n, position, true, true);

        const float* left = readBuffer.getReadPointer (0);
        const float* right = readBuffer.getReadPointer (channels - 1);
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = channels < 2 ? left[i] : (left[i] + right[i]) * 0.5f;

        analysis.computePowerSpectrum (mono.data());
        for (size_t k = 0; k < average.size(); ++k)
            average[k] += analysis.bins[k];
        ++frames;
    }

    for (auto& power : average)
        power /= (float) frames;

    spectrumTo256Bands (average, n, curve, reader.sampleRate);
    return frames;
}

int analyseReferenceAudioFile (const juce::File& file, float* curve)
{
    juce::AudioFormatManager formats;
    registerReferenceFormats (formats);

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? analyseReferenceAudio (*reader, curve) : 0;
}
