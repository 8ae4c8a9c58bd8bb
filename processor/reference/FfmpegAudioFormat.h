#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

// Reads reference files through FFmpeg, whatever their format: WAV, AIFF, FLAC, Ogg, MP3 and MPEG-4 audio
// (AAC, ALAC or any audio codec FFmpeg decodes inside it). FFmpeg's demuxers and decoders are hardened
// against damaged and hostile files; JUCE's own readers are not (a chunk running past the end of a WAV
// file, or a FLAC file whose frames have fewer channels than its stream info says, hang or crash them).
// Read-only: each format demuxes only its own container, from the stream it is given, and refuses every
// attempt to open another file or URL. Only audio is decoded, by the decoders of the audio these six
// containers carry: every other stream (a cover picture, video, subtitles) is dropped unread and never
// decoded. Past the header, the stream reads as ended a few MB after the last audio the decoder gave out,
// so junk that yields no audio ends there rather than at the end of the file.
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    static std::unique_ptr<FfmpegAudioFormat> wav();
    static std::unique_ptr<FfmpegAudioFormat> aiff();
    static std::unique_ptr<FfmpegAudioFormat> flac();
    static std::unique_ptr<FfmpegAudioFormat> ogg();
    static std::unique_ptr<FfmpegAudioFormat> mp3();
    static std::unique_ptr<FfmpegAudioFormat> mpeg4();

    // How many bytes of the stream a reader reads past the last audio it decoded (or, before the first, past
    // the header) before the stream reads as ended. Junk after only a little audio may be read up to twice
    // that: the stream-information pass may read one allowance of it before the first audio is decoded
    // (from the packets that pass kept), and the count starts afresh there.
    static constexpr juce::int64 readAllowance = 8 << 20;

    // What the reader of this format gives beside the samples.
    class Reader : public juce::AudioFormatReader
    {
    public:
        using juce::AudioFormatReader::AudioFormatReader;

        // True once the decoder has given everything the file holds (or stopped at an error or when asked
        // to): a read beyond what it gave is silence that the file does not hold.
        bool decodedEverything() const noexcept { return finished; }

    protected:
        bool finished = false;
    };

    // A reader of sourceStream, which it then owns; nullptr (the stream deleted) when it cannot be read.
    // Once stop (when given) is raised, the reader's reads of the stream and FFmpeg's own waits end at once.
    std::unique_ptr<Reader> createStoppableReader (std::unique_ptr<juce::InputStream> sourceStream,
                                                   const std::atomic<bool>* stop);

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
    FfmpegAudioFormat (const char* name, const juce::StringArray& extensions, const char* demuxerToUse);

    const char* demuxer; // FFmpeg's short name of the one container this format opens
};
