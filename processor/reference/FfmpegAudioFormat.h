#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Reads reference files through FFmpeg: ".m4a" (AAC, ALAC or any audio codec FFmpeg decodes inside an
// MPEG-4 container), which JUCE cannot decode on this platform, and ".mp3", which FFmpeg decodes more
// robustly than JUCE's own decoder. Read-only: each format demuxes only its own container, from the
// stream it is given, and refuses every attempt to open another file or URL.
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    static std::unique_ptr<FfmpegAudioFormat> mpeg4();
    static std::unique_ptr<FfmpegAudioFormat> mp3();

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

private:
    FfmpegAudioFormat (const char* name, const char* extension, const char* demuxerToUse);

    const char* demuxer; // FFmpeg's short name of the one container this format opens
};
