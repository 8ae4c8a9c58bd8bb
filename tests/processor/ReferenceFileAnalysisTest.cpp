#include "processor/reference/FfmpegAudioFormat.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateProperties.h"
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

// Encodes source into target with the ffmpeg command; false when that fails.
bool encodeWithFfmpeg (const juce::File& ffmpeg, const juce::File& source, const juce::File& target, const char* codec)
{
    target.deleteFile();
    juce::ChildProcess process;
    const juce::StringArray args { ffmpeg.getFullPathName(), "-hide_banner", "-loglevel", "error", "-y", "-i",
                                   source.getFullPathName(), "-c:a", codec, "-b:a", "192k", target.getFullPathName() };
    return process.start (args) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0 && target.existsAsFile();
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
