#include "processor/reference/FfmpegAudioFormat.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int ioBufferSize = 1 << 15;

// The only decoders FFmpeg may open for a reference file, while it gathers the stream information as well
// as for the decoding itself: those of the audio that WAV, AIFF, FLAC, Ogg, MP3 and MPEG-4 audio files carry.
// Nothing else is ever decoded: a cover picture (which FFmpeg would otherwise decode whole while gathering
// the stream information, 256 MB for 8000 x 8000 pixels), a video or subtitle track, or audio of another kind.
constexpr const char* audioDecoders[] = {
    // PCM as WAV (little-endian; big-endian in RIFX), AIFF (big-endian; little-endian as AIFF-C "sowt"), Ogg
    // and MPEG-4 store it, 8 to 64 bits, integer and float
    "pcm_u8", "pcm_s8", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_s32le", "pcm_s32be",
    "pcm_s64le", "pcm_s64be", "pcm_f32le", "pcm_f32be", "pcm_f64le", "pcm_f64be",
    // G.711, ADPCM and GSM, as telephony, samplers and older software write them into WAV and AIFF-C
    "pcm_alaw", "pcm_mulaw", "adpcm_ms", "adpcm_ima_wav", "adpcm_ima_qt", "g726", "gsm", "gsm_ms",
    // FLAC (also inside Ogg and MPEG-4), Apple Lossless
    "flac", "alac",
    // Ogg's Vorbis and Opus, MPEG-4's AAC, and MPEG audio in its float and fixed-point decoders: a ".mp3"
    // may hold layer I or II, and WAV and MPEG-4 files may hold MP3
    "vorbis", "opus", "aac", "mp3float", "mp3", "mp2float", "mp2", "mp1float", "mp1",
};

// The list as FFmpeg's "codec_whitelist" option takes it.
const std::string& audioDecoderList()
{
    static const std::string list = []
    {
        std::string joined;
        for (const auto* name : audioDecoders)
            joined += (joined.empty() ? "" : ",") + std::string (name);
        return joined;
    }();
    return list;
}

// How much of the file FFmpeg's stream-information pass reads, in packets, before it gives up on a stream
// whose parameters it has not found (a cover picture's, which is never decoded): FFmpeg's default, set
// here so that readAllowance stays above it.
constexpr juce::int64 streamInfoProbeBytes = 5000000;

// The file reads as ended readAllowance (FfmpegAudioFormat.h) past the last audio the decoder gave out (a
// decoded frame appended to the buffer) or, before the first, past the header; a rewind starts the count
// afresh. Junk that yields no audio ends there instead of at the end of the file: a download cut short and
// padded with zeros, which FFmpeg's FLAC and MP3 parsers keep whole while they look for a frame (600 MB of
// it made the FLAC parser abort; 20 GB took the MP3 parser 260 s and 2 GB), and which the WAV demuxer cuts
// into packets of any bytes, so that counted from packets the count would start afresh at every one of
// them while the MP3 decoder eats their zeros without giving a frame (20 GB ran until the decoder
// process's limit of processor time ended it). Ordinary files never come near it: the header and its
// tags (a cover picture of any size) are read before the count starts, after that every packet or few of
// the stream give audio, and before the first frame the stream-information pass reads at most its probe
// size of them (audio of more than 1 MB a second beside a cover picture reads that far) and keeps the
// packets the first frame is decoded from.
constexpr juce::int64 readAllowance = FfmpegAudioFormat::readAllowance;
static_assert (readAllowance > streamInfoProbeBytes + 16 * ioBufferSize, "the stream information must fit within the allowance");

// No analysis reads more than 600 s; a length the file does not tell is taken as this.
constexpr double unknownLengthSeconds = 600.0;

// Decodes the first audio stream of a file of one container format sequentially into planar float.
// Reads that start before what is still buffered rewind to the beginning and decode forward again.
class FfmpegReader : public FfmpegAudioFormat::Reader
{
public:
    FfmpegReader (juce::InputStream* source, const juce::String& nameOfFormat, const char* demuxerToUse,
                  const std::atomic<bool>* stopFlag)
        : FfmpegAudioFormat::Reader (source, nameOfFormat), demuxer (demuxerToUse), stop (stopFlag)
    {
    }

    ~FfmpegReader() override
    {
        swr_free (&converter);
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&decoder);
        avformat_close_input (&container);
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
    }

    bool open()
    {
        auto* ioBuffer = static_cast<unsigned char*> (av_malloc (ioBufferSize));
        if (ioBuffer == nullptr)
            return false;

        io = avio_alloc_context (ioBuffer, ioBufferSize, 0, this, readPacket, nullptr, seekStream);
        container = avformat_alloc_context();
        if (io == nullptr || container == nullptr)
        {
            if (io == nullptr)
                av_free (ioBuffer);
            return false;
        }

        container->pb = io;
        container->flags |= AVFMT_FLAG_CUSTOM_IO;
        container->io_open = refuseToOpen; // no external references, no other files or URLs
        container->interrupt_callback = { isStopped, this };

        // The decoder list binds the decoders the stream-information pass opens as well as ours.
        AVDictionary* options = nullptr;
        av_dict_set (&options, "enable_drefs", "0", 0);
        av_dict_set (&options, "use_absolute_path", "0", 0);
        av_dict_set (&options, "codec_whitelist", audioDecoderList().c_str(), 0);
        av_dict_set_int (&options, "probesize", streamInfoProbeBytes, 0);
        const int opened = avformat_open_input (&container, nullptr, av_find_input_format (demuxer), &options);
        av_dict_free (&options);
        if (opened < 0) // container has been freed
            return false;

        readsLeft = readAllowance; // the header has been read
        discardAllButAudio();

        if (avformat_find_stream_info (container, nullptr) < 0)
            return false;

        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream (container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || codec == nullptr || container->streams[streamIndex]->discard == AVDISCARD_ALL)
            return false;

        const auto* stream = container->streams[streamIndex];
        decoder = avcodec_alloc_context3 (codec);
        if (decoder == nullptr || avcodec_parameters_to_context (decoder, stream->codecpar) < 0)
            return false;
        decoder->thread_count = 1;
        AVDictionary* decoderOptions = nullptr;
        av_dict_set (&decoderOptions, "codec_whitelist", audioDecoderList().c_str(), 0);
        const int decoderOpened = avcodec_open2 (decoder, codec, &decoderOptions);
        av_dict_free (&decoderOptions);
        if (decoderOpened < 0)
            return false;

        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (frame == nullptr || packet == nullptr || decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0)
            return false;

        sampleRate = decoder->sample_rate;
        numChannels = (unsigned int) decoder->ch_layout.nb_channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;

        if (stream->duration != AV_NOPTS_VALUE)
            lengthInSamples = av_rescale_q (stream->duration, stream->time_base, AVRational { 1, decoder->sample_rate });
        else if (container->duration != AV_NOPTS_VALUE)
            lengthInSamples = av_rescale (container->duration, decoder->sample_rate, AV_TIME_BASE);
        else
            lengthInSamples = (juce::int64) (unknownLengthSeconds * decoder->sample_rate);

        decoded.resize (numChannels);
        return lengthInSamples > 0;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (startSampleInFile < bufferStart)
            rewind();

        const auto wantedEnd = std::min (startSampleInFile + numSamples, lengthInSamples);
        dropBefore (startSampleInFile);
        while (bufferEnd() < wantedEnd && decodeNextFrame())
            dropBefore (startSampleInFile);

        const auto offset = (size_t) (startSampleInFile - bufferStart);
        const auto end = std::min (bufferEnd(), lengthInSamples); // nothing past the announced length
        const int available = (int) juce::jlimit<juce::int64> (0, numSamples, end - startSampleInFile);

        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;

            auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;
            const auto& source = decoded[(size_t) std::min (ch, (int) numChannels - 1)];
            std::copy_n (source.data() + (available > 0 ? offset : 0), available, dest);
            std::fill (dest + available, dest + numSamples, 0.0f);
        }
        return true;
    }

private:
    // Every stream but audio is dropped before FFmpeg reads beyond the header: the demuxers skip its packets
    // rather than read them, and nothing of it reaches a parser.
    void discardAllButAudio()
    {
        for (unsigned int i = 0; i < container->nb_streams; ++i)
        {
            auto* stream = container->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
                stream->discard = AVDISCARD_ALL;
        }
    }

    static int readPacket (void* opaque, uint8_t* buffer, int size)
    {
        auto& reader = *static_cast<FfmpegReader*> (opaque);
        if (isStopped (&reader))
            return AVERROR_EXIT;
        if (reader.readsLeft <= 0)
            return AVERROR_EOF;
        const int got = reader.input->read (buffer, (int) std::min<juce::int64> (size, reader.readsLeft));
        if (got <= 0)
            return AVERROR_EOF;
        reader.readsLeft -= got;
        return got;
    }

    static int isStopped (void* opaque)
    {
        const auto* stop = static_cast<FfmpegReader*> (opaque)->stop;
        return stop != nullptr && stop->load (std::memory_order_relaxed) ? 1 : 0;
    }

    static int64_t seekStream (void* opaque, int64_t offset, int whence)
    {
        auto* stream = static_cast<FfmpegReader*> (opaque)->input;
        const auto total = stream->getTotalLength();

        switch (whence & ~AVSEEK_FORCE)
        {
            case AVSEEK_SIZE: return total >= 0 ? total : -1;
            case SEEK_CUR: offset += stream->getPosition(); break;
            case SEEK_END: if (total < 0) return -1; offset += total; break;
            case SEEK_SET: break;
            default: return -1;
        }
        return offset >= 0 && stream->setPosition (offset) ? offset : -1;
    }

    static int refuseToOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
    {
        return AVERROR (EPERM);
    }

    juce::int64 bufferEnd() const noexcept { return bufferStart + (juce::int64) decoded.front().size(); }

    void dropBefore (juce::int64 position)
    {
        const auto drop = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) decoded.front().size(), position - bufferStart);
        if (drop == 0)
            return;
        for (auto& channel : decoded)
            channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t) drop);
        bufferStart += (juce::int64) drop;
    }

    void rewind()
    {
        readsLeft = readAllowance;
        av_seek_frame (container, streamIndex, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers (decoder);
        for (auto& channel : decoded)
            channel.clear();
        bufferStart = 0;
        draining = finished = false;
    }

    // Appends the next decoded frame to the buffer; false at the end of the stream or on an error.
    bool decodeNextFrame()
    {
        while (! finished)
        {
            if (isStopped (this))
            {
                finished = true;
                break;
            }
            const int received = avcodec_receive_frame (decoder, frame);
            if (received == 0)
            {
                const bool appended = appendFrame();
                av_frame_unref (frame);
                if (appended)
                {
                    readsLeft = readAllowance;
                    return true;
                }
                finished = true;
            }
            else if (received == AVERROR (EAGAIN) && ! draining)
            {
                feedDecoder();
            }
            else
            {
                finished = true;
            }
        }
        return false;
    }

    void feedDecoder()
    {
        while (av_read_frame (container, packet) >= 0)
        {
            const int sent = packet->stream_index == streamIndex ? avcodec_send_packet (decoder, packet) : -1;
            av_packet_unref (packet);
            if (sent == 0)
                return;
        }
        draining = true;
        avcodec_send_packet (decoder, nullptr);
    }

    bool appendFrame()
    {
        if (frame->ch_layout.nb_channels != (int) numChannels || frame->sample_rate != (int) sampleRate)
            return false;

        if (converter == nullptr)
        {
            if (swr_alloc_set_opts2 (&converter, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                     &frame->ch_layout, (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr) < 0
                || swr_init (converter) < 0)
                return false;
            converterInputFormat = frame->format;
        }
        if (frame->format != converterInputFormat)
            return false;

        const size_t oldSize = decoded.front().size();
        std::vector<uint8_t*> outputs (numChannels);
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            decoded[ch].resize (oldSize + (size_t) frame->nb_samples);
            outputs[ch] = reinterpret_cast<uint8_t*> (decoded[ch].data() + oldSize);
        }

        const int converted = swr_convert (converter, outputs.data(), frame->nb_samples,
                                           const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
        for (auto& channel : decoded)
            channel.resize (oldSize + (size_t) std::max (converted, 0));
        return converted >= 0;
    }

    const char* demuxer;
    const std::atomic<bool>* stop;
    AVIOContext* io = nullptr;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    int converterInputFormat = -1;
    // What may still be read before the file reads as ended (readAllowance); the header is read unlimited.
    juce::int64 readsLeft = std::numeric_limits<juce::int64>::max();
    bool draining = false;

    std::vector<std::vector<float>> decoded; // per channel, file samples from bufferStart on
    juce::int64 bufferStart = 0;
};
} // namespace

std::unique_ptr<FfmpegAudioFormat> FfmpegAudioFormat::wav()
{
    return std::unique_ptr<FfmpegAudioFormat> (new FfmpegAudioFormat ("WAV file", { ".wav" }, "wav"));
}

std::unique_ptr<FfmpegAudioFormat> FfmpegAudioFormat::aiff()
{
    return std::unique_ptr<FfmpegAudioFormat> (new FfmpegAudioFormat ("AIFF file", { ".aiff", ".aif" }, "aiff"));
}

std::unique_ptr<FfmpegAudioFormat> FfmpegAudioFormat::flac()
{
    return std::unique_ptr<FfmpegAudioFormat> (new FfmpegAudioFormat ("FLAC file", { ".flac" }, "flac"));
}

std::unique_ptr<FfmpegAudioFormat> FfmpegAudioFormat::ogg()
{
    return std::unique_ptr<FfmpegAudioFormat> (new FfmpegAudioFormat ("Ogg file", { ".ogg" }, "ogg"));
}

std::unique_ptr<FfmpegAudioFormat> FfmpegAudioFormat::mp3()
{
    return std::unique_ptr<FfmpegAudioFormat> (new FfmpegAudioFormat ("MP3 file", { ".mp3" }, "mp3"));
}

std::unique_ptr<FfmpegAudioFormat> FfmpegAudioFormat::mpeg4()
{
    return std::unique_ptr<FfmpegAudioFormat> (new FfmpegAudioFormat ("MPEG-4 Audio", { ".m4a" }, "mp4"));
}

FfmpegAudioFormat::FfmpegAudioFormat (const char* name, const juce::StringArray& extensions, const char* demuxerToUse)
    : juce::AudioFormat (name, extensions), demuxer (demuxerToUse)
{
    // A file that cannot be read is simply not a reference; the plug-in keeps no log, so neither does FFmpeg.
    av_log_set_level (AV_LOG_QUIET);
}

std::unique_ptr<FfmpegAudioFormat::Reader> FfmpegAudioFormat::createStoppableReader (std::unique_ptr<juce::InputStream> sourceStream,
                                                                                     const std::atomic<bool>* stop)
{
    if (sourceStream == nullptr)
        return nullptr;
    auto reader = std::make_unique<FfmpegReader> (sourceStream.release(), getFormatName(), demuxer, stop);
    if (! reader->open())
        return nullptr; // the reader deletes the stream it owns
    return reader;
}

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    auto reader = std::make_unique<FfmpegReader> (sourceStream, getFormatName(), demuxer, nullptr);
    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}
