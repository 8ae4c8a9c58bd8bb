#include "processor/reference/FfmpegAudioFormat.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateProperties.h"
#include "support/TestProcessor.h"
#include "support/TestAudio.h"

#include <algorithm>
#include <cmath>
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
