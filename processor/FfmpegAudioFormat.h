#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads ".m4a" files (AAC, ALAC or any audio codec FFmpeg decodes inside an MPEG-4 container) for the
// reference analysis, which JUCE cannot decode on this platform. Read-only: it demuxes only the MPEG-4
// family, from the stream it is given, and refuses every attempt to open another file or URL.
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};
