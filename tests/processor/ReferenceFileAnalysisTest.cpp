#include "processor/reference/FfmpegAudioFormat.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateProperties.h"
#include "processor/state/UntrustedFile.h"
#include "support/TestProcessor.h"
#include "support/TestAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace testing_support;

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

int loudestBand (const float* curve)
{
    return (int) (std::max_element (curve, curve + numCurveBands) - curve);
}

bool isNear1kHz (int band) { return band == 144 || band == 145; }

juce::File testFolder()
{
    // Inside this test process's own temporary HOME, so parallel runs never share files.
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("reference-files");
    folder.createDirectory();
    return folder;
}

bool writeSine (const juce::File& file, double rate, double seconds, int channels = 1, double hz = 1000.0)
{
    return writeTone (file, rate, seconds, channels, hz);
}

juce::File findFfmpeg()
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (auto candidate = juce::File::createFileWithoutCheckingPath (dir).getChildFile ("ffmpeg"); dir.isNotEmpty() && candidate.existsAsFile())
            return candidate;
    return {};
}

// Runs the ffmpeg command with these arguments, writing target (the last argument); false when that fails.
bool runFfmpeg (const juce::File& ffmpeg, const juce::StringArray& arguments, const juce::File& target)
{
    target.deleteFile();
    juce::StringArray args { ffmpeg.getFullPathName(), "-hide_banner", "-loglevel", "error", "-y" };
    args.addArray (arguments);
    args.add (target.getFullPathName());
    juce::ChildProcess process;
    return process.start (args) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0 && target.existsAsFile();
}

// Encodes source into target with the ffmpeg command; false when that fails.
bool encodeWithFfmpeg (const juce::File& ffmpeg, const juce::File& source, const juce::File& target, const char* codec)
{
    return runFfmpeg (ffmpeg, { "-i", source.getFullPathName(), "-c:a", codec, "-b:a", "192k" }, target);
}

// What a FLAC encoder writing to a pipe leaves in STREAMINFO, as it cannot seek back to the start once the
// stream is done: no frame sizes, no count of samples, no MD5. False when data is not a FLAC stream whose first
// metadata block is STREAMINFO.
bool forgetFlacLength (juce::MemoryBlock& data)
{
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    constexpr int streamInfo = 8; // after "fLaC" and the block's 4-byte header
    if (data.getSize() < streamInfo + 34 || std::memcmp (bytes, "fLaC", 4) != 0 || (bytes[4] & 0x7f) != 0
        || (bytes[5] << 16 | bytes[6] << 8 | bytes[7]) != 34)
        return false;

    std::fill (bytes + streamInfo + 4, bytes + streamInfo + 10, 0);  // smallest and largest frame sizes
    bytes[streamInfo + 13] &= 0xf0;                                  // the 36-bit sample count: its top 4 bits,
    std::fill (bytes + streamInfo + 14, bytes + streamInfo + 18, 0); // and its lower 32
    std::fill (bytes + streamInfo + 18, bytes + streamInfo + 34, 0); // the MD5 of the audio
    return true;
}

// The length the FFmpeg reader announces for file; -1 when it cannot open it.
juce::int64 announcedLength (const juce::File& file)
{
    auto reader = FfmpegAudioFormat::flac()->createStoppableReader (file.createInputStream(), nullptr);
    return reader != nullptr ? reader->lengthInSamples : -1;
}

juce::MemoryBlock bigEndian32 (juce::uint32 value)
{
    const char bytes[] { (char) (value >> 24), (char) (value >> 16), (char) (value >> 8), (char) value };
    return { bytes, 4 };
}

// A cover picture as a FLAC PICTURE block would hold it, or an ID3v2 APIC frame: PNG, front cover,
// pictureBytes of picture data (never decoded, so zeros do).
juce::MemoryBlock flacPictureBlock (size_t pictureBytes, bool last)
{
    juce::MemoryOutputStream body;
    const juce::String mime ("image/png");
    body << bigEndian32 (3) << bigEndian32 ((juce::uint32) mime.length());
    body.write (mime.toRawUTF8(), (size_t) mime.length());
    body << bigEndian32 (0) << bigEndian32 (600) << bigEndian32 (600) << bigEndian32 (24) << bigEndian32 (0)
         << bigEndian32 ((juce::uint32) pictureBytes);
    body.writeRepeatedByte (0, pictureBytes);

    juce::MemoryOutputStream block;
    block << bigEndian32 ((juce::uint32) body.getDataSize() | ((last ? 0x80u : 0u) | 6u) << 24);
    block << body.getMemoryBlock();
    return block.getMemoryBlock();
}

juce::MemoryBlock id3Tag (size_t pictureBytes)
{
    juce::MemoryOutputStream frame;
    frame.writeByte (0); // text encoding
    frame.write ("image/png", 10);
    frame.writeByte (3); // front cover
    frame.writeByte (0); // no description
    frame.writeRepeatedByte (0, pictureBytes);

    const auto frameBytes = (juce::uint32) frame.getDataSize();
    const auto tagBytes = frameBytes + 10;
    juce::MemoryOutputStream tag;
    tag.write ("ID3\x03\x00\x00", 6);
    for (const int shift : { 21, 14, 7, 0 }) // the size in 7-bit bytes
        tag.writeByte ((char) ((tagBytes >> shift) & 0x7f));
    tag.write ("APIC", 4);
    tag << bigEndian32 (frameBytes);
    tag.writeShort (0);
    tag << frame.getMemoryBlock();
    return tag.getMemoryBlock();
}

// The file with a cover picture of pictureBytes added where its format keeps one, before the audio: a
// PICTURE block after a FLAC file's stream info, an ID3v2 tag in front of an MP3, an "id3 " chunk before a
// WAV file's data.
bool writeWithCoverPicture (const juce::File& source, const juce::File& target, size_t pictureBytes)
{
    juce::MemoryBlock bytes;
    if (! source.loadFileAsData (bytes) || bytes.getSize() < 12)
        return false;
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    juce::MemoryOutputStream out;
    const auto extension = source.getFileExtension();

    if (extension == ".flac")
    {
        constexpr size_t streamInfoEnd = 4 + 4 + 34;
        const bool streamInfoWasLast = (data[4] & 0x80) != 0;
        out.write (data, 4);
        out.writeByte ((char) (data[4] & 0x7f));
        out.write (data + 5, streamInfoEnd - 5);
        out << flacPictureBlock (pictureBytes, streamInfoWasLast);
        out.write (data + streamInfoEnd, bytes.getSize() - streamInfoEnd);
    }
    else if (extension == ".mp3")
    {
        out << id3Tag (pictureBytes) << bytes;
    }
    else if (extension == ".wav")
    {
        const auto tag = id3Tag (pictureBytes);
        juce::MemoryOutputStream chunks;
        for (size_t position = 12; position + 8 <= bytes.getSize();)
        {
            const auto size = (size_t) juce::ByteOrder::littleEndianInt (data + position + 4);
            if (std::memcmp (data + position, "data", 4) == 0)
            {
                chunks.write ("id3 ", 4);
                chunks.writeInt ((int) tag.getSize());
                chunks << tag;
                if (tag.getSize() % 2 != 0)
                    chunks.writeByte (0);
            }
            const auto next = std::min (bytes.getSize(), position + 8 + size + size % 2);
            chunks.write (data + position, next - position);
            position = next;
        }
        out.write ("RIFF", 4);
        out.writeInt ((int) chunks.getDataSize() + 4);
        out.write ("WAVE", 4);
        out << chunks.getMemoryBlock();
    }
    else
    {
        return false;
    }
    return target.replaceWithData (out.getData(), out.getDataSize());
}

// A file as a stream that counts the bytes read from it.
struct CountingStream : juce::InputStream
{
    CountingStream (const juce::File& file, juce::int64& countToUse) : source (file), count (countToUse) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const int got = source.read (destination, bytes);
        count += std::max (got, 0);
        return got;
    }

    UntrustedFileStream source;
    juce::int64& count;
};

// A reference file through the processor: drop, wait for the job, pick the curve up. A file that fails
// at once may clear the loading flag before the caller can look, so only a long analysis is checked for it.
void analyseThroughProcessor (QuorvaneProcessor& processor, const juce::File& file, bool expectLoadingFlag = false)
{
    processor.loadReferenceFile (file);
    if (expectLoadingFlag)
    {
        EXPECT_TRUE (processor.isReferenceLoading());
    }
    EXPECT_TRUE (waitForReferenceAnalysis (processor, [&] { processor.updateReferenceAnalysis(); }));
}
} // namespace

TEST (ReferenceFileAnalysis, ThreeSecondsAt44kHzAreThirtyOneFramesInEveryLosslessFormat)
{
    for (const auto* extension : { ".wav", ".aif", ".aiff", ".flac" })
    {
        const auto file = testFolder().getChildFile (juce::String ("tone") + extension);
        ASSERT_TRUE (writeSine (file, 44100.0, 3.0)) << extension;

        float curve[numCurveBands] {};
        EXPECT_EQ (analyseReferenceAudioFile (file, curve), 31) << extension; // positions 0, 4096 .. 122880
        EXPECT_TRUE (isNear1kHz (loudestBand (curve))) << extension << " " << loudestBand (curve);
        file.deleteFile();
    }
}

TEST (ReferenceFileAnalysis, CompressedFormatsDecodeToTheirTone)
{
    const auto wav = testFolder().getChildFile ("source.wav");
    ASSERT_TRUE (writeSine (wav, 44100.0, 3.0, 2));

    const auto ogg = testFolder().getChildFile ("tone.ogg");
    ASSERT_TRUE (writeSine (ogg, 44100.0, 3.0, 2));
    std::vector<juce::File> files { ogg };

    const auto ffmpeg = findFfmpeg();
    if (ffmpeg != juce::File())
    {
        for (const auto& [extension, codec] : { std::pair { ".mp3", "libmp3lame" }, std::pair { ".m4a", "aac" } })
        {
            const auto target = testFolder().getChildFile (juce::String ("tone") + extension);
            ASSERT_TRUE (encodeWithFfmpeg (ffmpeg, wav, target, codec)) << extension;
            files.push_back (target);
        }
    }

    for (const auto& file : files)
    {
        float curve[numCurveBands] {};
        const int frames = analyseReferenceAudioFile (file, curve);
        EXPECT_TRUE (frames == 31 || frames == 32) << file.getFileName() << ": encoder padding adds at most a frame, got " << frames;
        EXPECT_TRUE (isNear1kHz (loudestBand (curve))) << file.getFileName();
        EXPECT_NEAR (curve[loudestBand (curve)], -13.8f, 0.5f) << file.getFileName(); // -6 dBFS in a band 7.8 dB wider
        file.deleteFile();
    }
    wav.deleteFile();

    if (ffmpeg == juce::File())
        GTEST_SKIP() << "ffmpeg is not installed: mp3 and m4a were not tried";
}

TEST (ReferenceFileAnalysis, M4aReaderSeeksBackAndRefusesOtherContainers)
{
    const auto ffmpeg = findFfmpeg();
    if (ffmpeg == juce::File())
        GTEST_SKIP() << "ffmpeg is not installed";

    const auto wav = testFolder().getChildFile ("source.wav");
    const auto m4a = testFolder().getChildFile ("reader.m4a");
    ASSERT_TRUE (writeSine (wav, 48000.0, 1.0, 2, 750.0));
    ASSERT_TRUE (encodeWithFfmpeg (ffmpeg, wav, m4a, "aac"));

    const auto mpeg4 = FfmpegAudioFormat::mpeg4();
    auto& format = *mpeg4;
    EXPECT_TRUE (format.canHandleFile (m4a));
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (m4a.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_NEAR ((double) reader->lengthInSamples, 48000.0, 1024.0);

    // A later read, then an earlier one (which rewinds), give the same samples as reading in order.
    juce::AudioBuffer<float> inOrder (2, 2000), late (2, 500), early (2, 500);
    reader->read (&inOrder, 0, 2000, 20000, true, true);
    reader->read (&late, 0, 500, 21500, true, true);
    reader->read (&early, 0, 500, 20000, true, true);
    for (int i = 0; i < 500; ++i)
    {
        EXPECT_EQ (late.getSample (0, i), inOrder.getSample (0, 1500 + i));
        EXPECT_EQ (early.getSample (1, i), inOrder.getSample (1, i));
    }
    EXPECT_NEAR (inOrder.getMagnitude (0, 0, 2000), 0.5f, 0.05f);

    // Beyond the end the reader gives silence.
    juce::AudioBuffer<float> tail (2, 4096);
    reader->read (&tail, 0, 4096, reader->lengthInSamples + 10, true, true);
    EXPECT_EQ (tail.getMagnitude (0, 4096), 0.0f);

    // Only MPEG-4 is demuxed: a playlist or concat script named .m4a is refused rather than followed.
    const auto script = testFolder().getChildFile ("script.m4a");
    for (const auto* text : { "ffconcat version 1.0\nfile 'source.wav'\n", "#EXTM3U\n#EXTINF:1,\nsource.wav\n" })
    {
        ASSERT_TRUE (script.replaceWithText (text));
        std::unique_ptr<juce::AudioFormatReader> refused (format.createReaderFor (script.createInputStream().release(), true));
        EXPECT_EQ (refused, nullptr) << text;
    }

    script.deleteFile();
    m4a.deleteFile();
    wav.deleteFile();
}

TEST (ReferenceFileAnalysis, AnalysesTheFirst600SecondsOfTheMixOfTheFirstTwoChannels)
{
    // 20 minutes at 8 kHz: the frames stop at 600 s.
    FormulaReader longFile (8000.0, 1, 20 * 60 * 8000, [] (int, juce::int64 i) { return (float) ((i % 16) - 8) / 8.0f; });
    float curve[numCurveBands] {};
    EXPECT_EQ (analyseReferenceAudio (longFile, curve), 1170); // (4 800 000 - 8192) / 4096 + 1
    EXPECT_LE (longFile.furthestRead, 600 * 8000);

    // Channels 0 and 1 cancel, channel 2 is loud and ignored: nothing is left.
    FormulaReader cancelling (48000.0, 3, 48000, [] (int ch, juce::int64 i) {
        const auto s = (float) std::sin (twoPi * 1000.0 * (double) i / 48000.0);
        return ch == 0 ? s : ch == 1 ? -s : 1.0f;
    });
    EXPECT_EQ (analyseReferenceAudio (cancelling, curve), 10);
    EXPECT_LT (*std::max_element (curve, curve + numCurveBands), -120.0f);

    // A mono reader is analysed as it is.
    FormulaReader mono (48000.0, 1, 48000, [] (int, juce::int64 i) { return 0.1f * (float) std::sin (twoPi * 1000.0 * (double) i / 48000.0); });
    EXPECT_EQ (analyseReferenceAudio (mono, curve), 10);
    EXPECT_NEAR (curve[loudestBand (curve)], -27.39f, 0.1f);

    FormulaReader tooShort (44100.0, 2, 8191, [] (int, juce::int64) { return 0.5f; });
    std::fill (curve, curve + numCurveBands, 3.0f);
    EXPECT_EQ (analyseReferenceAudio (tooShort, curve), 0);
    EXPECT_EQ (curve[100], 3.0f);
}

TEST (ReferenceFileAnalysis, DroppedFileBecomesTheReferenceOnTheNextLearningStep)
{
    QuorvaneProcessor processor;
    const auto file = testFolder().getChildFile ("Drop Me.wav");
    ASSERT_TRUE (writeSine (file, 44100.0, 3.0, 2));

    analyseThroughProcessor (processor, file, true);
    ASSERT_TRUE (processor.hasMatchReference());
    const auto& state = processor.getValueTreeState().state;
    EXPECT_EQ (state["matchRefName"].toString(), "Drop Me.wav");
    EXPECT_EQ (state["matchRef"].toString(), formatCurve256 (processor.getReferenceCurve()));
    EXPECT_TRUE (isNear1kHz (loudestBand (processor.getReferenceCurve())));
    const auto kept = state["matchRef"].toString();

    // Too short, undecodable or of another format: the loading flag clears and the reference stays.
    const auto shortFile = testFolder().getChildFile ("short.wav");
    ASSERT_TRUE (writeSine (shortFile, 44100.0, 0.1));
    const auto damaged = testFolder().getChildFile ("damaged.flac");
    ASSERT_TRUE (damaged.replaceWithText ("not audio at all"));
    const auto other = testFolder().getChildFile ("notes.txt");
    ASSERT_TRUE (other.replaceWithText ("hello"));

    for (const auto& failing : { shortFile, damaged, other, testFolder().getChildFile ("missing.wav") })
    {
        analyseThroughProcessor (processor, failing);
        EXPECT_TRUE (processor.hasMatchReference()) << failing.getFileName();
        EXPECT_EQ (state["matchRefName"].toString(), "Drop Me.wav") << failing.getFileName();
        EXPECT_EQ (state["matchRef"].toString(), kept) << failing.getFileName();
    }

    for (const auto& f : { file, shortFile, damaged, other })
        f.deleteFile();
}

TEST (ReferenceFileAnalysis, CoverPicturesBeforeTheAudioLeaveTheCurveAsItIs)
{
    // The tags before the audio are read whole, however large their picture (12 MB here, more than the
    // decoder lets the file run on past its audio), and the picture is never decoded: the same frames and
    // the same curve as without it. The WAV holds 12 s of 3 channels at 192 kHz (14 MB, 1.15 MB a second):
    // FFmpeg's gathering of the stream information reads the most it ever reads of the audio (5 MB) before
    // the first packet is handed out, and the decoding reads far past the allowance it gives the file beyond
    // each packet. (A file cut short there would split a 6-byte sample frame and shift the rest.)
    struct Case
    {
        const char* extension;
        double rate;
        double seconds;
        int channels;
        size_t pictureBytes;
        int frames;
    };
    const Case cases[] = {
        { ".flac", 44100.0, 3.0, 2, (size_t) 12 << 20, 31 },
        { ".wav", 192000.0, 12.0, 3, (size_t) 100 << 10, 561 },
        { ".mp3", 44100.0, 3.0, 2, (size_t) 12 << 20, 0 },
    };

    const auto ffmpeg = findFfmpeg();
    for (const auto& c : cases)
    {
        auto plain = testFolder().getChildFile (juce::String ("plain") + c.extension);
        if (juce::String (c.extension) == ".mp3")
        {
            if (ffmpeg == juce::File())
                continue;
            const auto wav = testFolder().getChildFile ("plain-source.wav");
            ASSERT_TRUE (writeSine (wav, c.rate, c.seconds, c.channels));
            ASSERT_TRUE (encodeWithFfmpeg (ffmpeg, wav, plain, "libmp3lame"));
            wav.deleteFile();
        }
        else
        {
            ASSERT_TRUE (writeSine (plain, c.rate, c.seconds, c.channels)) << c.extension;
        }
        const auto covered = testFolder().getChildFile (juce::String ("covered") + c.extension);
        ASSERT_TRUE (writeWithCoverPicture (plain, covered, c.pictureBytes)) << c.extension;
        ASSERT_GT (covered.getSize(), plain.getSize() + (juce::int64) c.pictureBytes) << c.extension;

        float plainCurve[numCurveBands] {};
        float coveredCurve[numCurveBands] {};
        const int frames = analyseReferenceAudioFile (plain, plainCurve);
        if (c.frames > 0)
        {
            EXPECT_EQ (frames, c.frames) << c.extension;
        }
        EXPECT_GT (frames, 0) << c.extension;
        EXPECT_EQ (analyseReferenceAudioFile (covered, coveredCurve), frames) << c.extension;
        EXPECT_TRUE (std::equal (plainCurve, plainCurve + numCurveBands, coveredCurve)) << c.extension;
        EXPECT_TRUE (isNear1kHz (loudestBand (coveredCurve))) << c.extension;
        plain.deleteFile();
        covered.deleteFile();
    }

    if (ffmpeg == juce::File())
        GTEST_SKIP() << "ffmpeg is not installed: the MP3 was not tried";
}

TEST (ReferenceFileAnalysis, EveryCodecOfTheSixFormatsIsDecodedAndNoOther)
{
    // Each audio codec the six containers commonly carry, written by the ffmpeg command into its container,
    // decodes to its tone; audio of other kinds (AC-3, Windows Media) in the same containers is not decoded.
    const auto ffmpeg = findFfmpeg();
    if (ffmpeg == juce::File())
        GTEST_SKIP() << "ffmpeg is not installed";

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        bool decoded;
    };
    const Case cases[] = {
        { "u8.wav", { "-c:a", "pcm_u8" }, true },
        { "s24.wav", { "-c:a", "pcm_s24le" }, true },
        { "s32.wav", { "-c:a", "pcm_s32le" }, true },
        { "s64.wav", { "-c:a", "pcm_s64le" }, true },
        { "f32.wav", { "-c:a", "pcm_f32le" }, true },
        { "f64.wav", { "-c:a", "pcm_f64le" }, true },
        { "alaw.wav", { "-c:a", "pcm_alaw" }, true },
        { "mulaw.wav", { "-c:a", "pcm_mulaw" }, true },
        { "adpcm-ms.wav", { "-c:a", "adpcm_ms" }, true },
        { "adpcm-ima.wav", { "-c:a", "adpcm_ima_wav" }, true },
        { "g726.wav", { "-c:a", "g726", "-ar", "8000", "-ac", "1" }, true },
        { "gsm.wav", { "-c:a", "libgsm_ms", "-ar", "8000", "-ac", "1" }, true },
        { "mp3.wav", { "-c:a", "libmp3lame" }, true },
        { "s8.aiff", { "-c:a", "pcm_s8" }, true },
        { "s16.aiff", { "-c:a", "pcm_s16be" }, true },
        { "sowt.aiff", { "-c:a", "pcm_s16le" }, true },
        { "s24.aiff", { "-c:a", "pcm_s24be" }, true },
        { "f32.aiff", { "-c:a", "pcm_f32be" }, true },
        { "ima4.aiff", { "-c:a", "adpcm_ima_qt" }, true },
        { "alaw.aiff", { "-c:a", "pcm_alaw" }, true },
        { "flac.flac", { "-c:a", "flac" }, true },
        { "vorbis.ogg", { "-c:a", "libvorbis" }, true },
        { "opus.ogg", { "-c:a", "libopus" }, true },
        { "flac.ogg", { "-c:a", "flac" }, true },
        { "mp3.mp3", { "-c:a", "libmp3lame" }, true },
        { "mp2.mp3", { "-c:a", "mp2", "-f", "mp2" }, true },
        { "aac.m4a", { "-c:a", "aac" }, true },
        { "alac.m4a", { "-c:a", "alac" }, true },
        { "mp3.m4a", { "-c:a", "libmp3lame", "-f", "mp4" }, true },
        { "opus.m4a", { "-c:a", "libopus", "-f", "mp4" }, true },
        { "flac.m4a", { "-c:a", "flac", "-strict", "-2", "-f", "mp4" }, true },
        { "ac3.wav", { "-c:a", "ac3" }, false },
        { "wma.wav", { "-c:a", "wmav2" }, false },
        { "ac3.m4a", { "-c:a", "ac3" }, false },
    };

    // One run of the command writes every file: each output's options stand before its name.
    const auto fileOf = [] (const Case& c) { return testFolder().getChildFile (juce::String ("codec-") + c.name); };
    juce::StringArray arguments { "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1.5" };
    const auto& last = cases[std::size (cases) - 1];
    for (const auto& c : cases)
    {
        arguments.addArray (c.arguments);
        if (&c != &last)
            arguments.add (fileOf (c).getFullPathName());
    }
    ASSERT_TRUE (runFfmpeg (ffmpeg, arguments, fileOf (last)));

    for (const auto& c : cases)
    {
        const auto file = fileOf (c);
        float curve[numCurveBands] {};
        const int frames = analyseReferenceAudioFile (file, curve);
        EXPECT_EQ (frames > 0, c.decoded) << c.name << ": " << frames << " frames";
        if (c.decoded)
        {
            EXPECT_TRUE (isNear1kHz (loudestBand (curve))) << c.name << " " << loudestBand (curve);
        }
        file.deleteFile();
    }
}

TEST (ReferenceFileAnalysis, AVideoTrackBesideTheAudioIsNeverRead)
{
    // An MPEG-4 file of 2 s of a tone beside 2 s of video in large frames: the video is skipped, not read
    // (the decoder reads some 32 kB around each stretch of audio), and the tone is analysed.
    const auto ffmpeg = findFfmpeg();
    if (ffmpeg == juce::File())
        GTEST_SKIP() << "ffmpeg is not installed";

    const auto file = testFolder().getChildFile ("with-video.m4a");
    ASSERT_TRUE (runFfmpeg (ffmpeg, { "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=2",
                                      "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=5:d=2,noise=alls=60:allf=t",
                                      "-c:v", "mjpeg", "-q:v", "2", "-c:a", "aac", "-f", "mp4" }, file));
    ASSERT_GT (file.getSize(), 4 << 20) << "the video should be large";

    juce::int64 bytesRead = 0;
    auto reader = FfmpegAudioFormat::mpeg4()->createStoppableReader (std::make_unique<CountingStream> (file, bytesRead), nullptr);
    ASSERT_NE (reader, nullptr);
    float curve[numCurveBands] {};
    EXPECT_GE (analyseReferenceAudio (*reader, curve), 19);
    EXPECT_TRUE (isNear1kHz (loudestBand (curve)));
    EXPECT_LT (bytesRead, file.getSize() / 5) << "of " << file.getSize();
    reader.reset();
    file.deleteFile();
}

// A FLAC written to a pipe tells no length. It is analysed up to 600 s like any other file: here 120 s, of which
// the first half is a 100 Hz tone and the second a 5 kHz one, must give the frames of 120 s and both tones, as the
// same audio does from a file that tells its length.
TEST (ReferenceFileAnalysis, FileThatTellsNoLengthIsAnalysedToItsEnd)
{
    constexpr double rate = 16000.0; // low, to keep the test quick; 5 kHz is still below half of it
    constexpr int half = 60 * 16000, length = 2 * half;
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, 0.5f * (float) std::sin (twoPi * (i < half ? 100.0 : 5000.0) * i / rate));

    const auto told = testFolder().getChildFile ("told.flac");
    {
        told.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (told.createOutputStream().release());
        ASSERT_NE (stream, nullptr);
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release(); // the writer owns it now
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, length));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (told.loadFileAsData (bytes));
    ASSERT_TRUE (forgetFlacLength (bytes));
    const auto untold = testFolder().getChildFile ("untold.flac");
    ASSERT_TRUE (untold.replaceWithData (bytes.getData(), bytes.getSize()));

    // FFmpeg finds the length in the written file, and none in the one whose STREAMINFO forgot it: the reader
    // then announces a length of its own.
    EXPECT_EQ (announcedLength (told), length);
    EXPECT_NE (announcedLength (untold), length);
    EXPECT_GT (announcedLength (untold), 0);

    float toldCurve[numCurveBands] {}, curve[numCurveBands] {};
    constexpr int frames = (length - 8192) / 4096 + 1;
    ASSERT_EQ (analyseReferenceAudioFile (told, toldCurve), frames);
    // Where the reader runs out of audio, the last frames start within the file and end in silence.
    const int untoldFrames = analyseReferenceAudioFile (untold, curve);
    EXPECT_GE (untoldFrames, frames);
    EXPECT_LE (untoldFrames, frames + 2);

    const auto nearestBand = [] (float hz)
    {
        int nearest = 0;
        for (int band = 1; band < numCurveBands; ++band)
            if (std::abs (std::log (curveBandHz (band) / hz)) < std::abs (std::log (curveBandHz (nearest) / hz)))
                nearest = band;
        return nearest;
    };
    // Each tone, at -6 dBFS over half of the frames, reads some -12 dB in the band nearest 100 Hz and -28 dB in
    // the wider one nearest 5 kHz; a tone the analysis never reached leaves its band near -130 dB.
    for (const float hz : { 100.0f, 5000.0f })
    {
        const int band = nearestBand (hz);
        EXPECT_GT (curve[band], -45.0f) << hz << " Hz";
        EXPECT_NEAR (curve[band], toldCurve[band], 0.5f) << hz << " Hz";
    }

    told.deleteFile();
    untold.deleteFile();
}
