/*
 * Turns a reference file into one averaged spectrum curve. The extension picks a reader, which is
 * stepped through in half-overlapping frames whose mono power spectra are summed, divided by the
 * frame count and reduced to bands. The file's size and the reader's own report of running out
 * bound the work beside the announced length, and a single stop flag reaches the stream, the
 * reader and the frame loop. The curve is written as the last step, so each return of 0 leaves it
 * untouched.
 */
#include "processor/reference/ReferenceFileAnalysis.h"

#include "processor/reference/FfmpegAudioFormat.h"
#include "processor/reference/FftAnalysisBlock.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/UntrustedFile.h"

#include <algorithm>
#include <cmath>

namespace
{
// 2^13 = 8192 samples a frame; at 48 kHz the bins lie about 5.86 Hz apart.
constexpr int analysisOrder = 13;
// ReferenceDecoderReply.cpp refuses frame counts above a bound built from the same 600 s and the
// hop of 4096, so a longer limit or a smaller hop here needs that bound raised too.
constexpr double longestAnalysedSeconds = 600.0;

// About +120 dBFS: far beyond any recording, yet small enough that the power of 600 s of such samples
// still sums to a finite number. A sample beyond it (or not a number at all) reads as 0.
constexpr float largestUsableSample = 1.0e6f;

// No codec packs more than this many samples (all channels) into one byte of file; FLAC's constant
// blocks come closest, at some 6000. A reader that gives more is making samples up.
constexpr double mostCompressedSamplesPerByte = 8192.0;

// Samples per channel that fileBytes can hold, for any codec.
juce::int64 mostSamplesIn (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    // A count of 0 channels is taken as 1, so the division holds. A stereo file of 1000 bytes
    // gives 1000 * 8192 / 2 = 4096000 samples.
    const double channels = std::max (1u, reader.numChannels);
    // The cap keeps the double below the int64 maximum of about 9.22e18, beyond which the cast
    // would be undefined.
    return (juce::int64) std::min ((double) fileBytes * mostCompressedSamplesPerByte / channels, 9.0e18);
}

// Reads out-of-range samples as 0; true when the block holds nothing but zeros.
bool makeUsableAndCheckSilent (juce::AudioBuffer<float>& buffer)
{
    bool silent = true;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Negated so that NaN, which fails every comparison, is zeroed as well.
            if (! (std::abs (samples[i]) <= largestUsableSample))
                samples[i] = 0.0f;
            // Tested after the replacement, so a block of nothing but unusable samples counts as
            // silent.
            silent = silent && samples[i] == 0.0f;
        }
    }
    return silent;
}
} // namespace

void registerReferenceFormats (juce::AudioFormatManager& formats)
{
    std::unique_ptr<FfmpegAudioFormat> all[] { FfmpegAudioFormat::wav(), FfmpegAudioFormat::aiff(), FfmpegAudioFormat::flac(),
                                               FfmpegAudioFormat::ogg(), FfmpegAudioFormat::mp3(), FfmpegAudioFormat::mpeg4() };
    // The manager takes ownership of each released format; false means that none is made the
    // default.
    for (auto& format : all)
        formats.registerFormat (format.release(), false);
}

int analyseReferenceAudio (juce::AudioFormatReader& reader, float* curve, const ReferenceAnalysisLimits& limits)
{
    // A NaN rate fails this form of the test too, before anything is allocated.
    if (! (reader.sampleRate >= lowestReferenceRate && reader.sampleRate <= highestReferenceRate))
        return 0;

    FftAnalysisBlock analysis (analysisOrder);
    const int n = analysis.size;
    const int hop = n / 2;

    // The smallest of three bounds wins. At 48 kHz the time limit is 28800000 samples, which gives
    // 7030 frames.
    const auto length = std::min ({ reader.lengthInSamples, (juce::int64) (reader.sampleRate * longestAnalysedSeconds),
                                    limits.mostSamples });
    const int channels = std::min ((int) reader.numChannels, 2);
    if (channels < 1 || length < n)
        return 0;

    juce::AudioBuffer<float> readBuffer (channels, n);
    std::vector<float> mono ((size_t) n, 0.0f);
    std::vector<float> average ((size_t) (n / 2 + 1), 0.0f);

    int frames = 0;
    for (juce::int64 position = 0; position + n <= length; position += hop)
    {
        if (limits.shouldStop && limits.shouldStop())
            return 0;

        reader.read (&readBuffer, 0, n, position, true, true);
        const bool silent = makeUsableAndCheckSilent (readBuffer);
        // Silence alone doesn't end the loop, since a recording may hold pauses; such frames count
        // towards the average. A last frame that is partly audio isn't silent and counts as well.
        if (silent && limits.sourceRanOut && limits.sourceRanOut())
            break;

        const float* left = readBuffer.getReadPointer (0);
        // For mono this is channel 0 again, so the pointer is valid though unused.
        const float* right = readBuffer.getReadPointer (channels - 1);
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = channels < 2 ? left[i] : (left[i] + right[i]) * 0.5f;

        analysis.computePowerSpectrum (mono.data());
        for (size_t k = 0; k < average.size(); ++k)
            average[k] += analysis.bins[k];
        ++frames;
    }

    // Reached with 0 when the very first frame was silent and the source had run out; it also
    // guards the division below.
    if (frames == 0)
        return 0;

    for (auto& power : average)
        power /= (float) frames;

    spectrumTo256Bands (average, n, curve, reader.sampleRate);
    return frames;
}

int analyseReferenceAudioFile (const juce::File& file, float* curve, const std::atomic<bool>* stop)
{
    return analyseReferenceAudioStream (std::make_unique<UntrustedFileStream> (file, stop), file.getFileExtension(), curve, stop);
}

// The first registered format that lists the extension decides: if it can't open the stream, no
// other is tried, as the stream has been moved into it.
int analyseReferenceAudioStream (std::unique_ptr<UntrustedFileStream> stream, const juce::String& extension, float* curve,
                                 const std::atomic<bool>* stop)
{
    if (stream == nullptr || ! stream->openedOk())
        return 0;

    juce::AudioFormatManager formats;
    registerReferenceFormats (formats);

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = dynamic_cast<FfmpegAudioFormat*> (formats.getKnownFormat (i));
        if (format == nullptr || ! format->getFileExtensions().contains (extension, true))
            continue;

        // Read before the move below, which leaves stream empty.
        const auto fileBytes = stream->getTotalLength();
        const auto reader = format->createStoppableReader (std::move (stream), stop);
        if (reader == nullptr)
            return 0;

        // The lambda holds reader by reference, so these limits must not outlive this block.
        const ReferenceAnalysisLimits limits { mostSamplesIn (*reader, fileBytes),
                                               [&reader] { return reader->decodedEverything(); },
                                               [stop] { return stop != nullptr && stop->load(); } };
        return analyseReferenceAudio (*reader, curve, limits);
    }
    return 0;
}
