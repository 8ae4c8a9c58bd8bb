#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// Small audio files made by the tests themselves: a stereo 1 kHz tone in any reference format, written by
// JUCE's own writers or, for MP3 and MPEG-4, by the ffmpeg command when it is installed.
namespace testing_support
{
inline juce::File ffmpegCommand()
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (const auto candidate = juce::File::createFileWithoutCheckingPath (dir).getChildFile ("ffmpeg");
            dir.isNotEmpty() && candidate.existsAsFile())
            return candidate;
    return {};
}

// Writes `seconds` of the tone at 44100 Hz into file, in the format its extension names. False when
// no writer is available for it (no ffmpeg for mp3 or m4a) or writing fails.
inline bool writeToneFile (const juce::File& file, double seconds)
{
    constexpr double rate = 44100.0;
    file.deleteFile();
    file.getParentDirectory().createDirectory();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (auto* format = formats.findFormatForFileExtension (file.getFileExtension()); format != nullptr && format->canDoStereo()
        && ! file.hasFileExtension ("mp3;m4a"))
    {
        const int n = (int) std::lround (rate * seconds);
        juce::AudioBuffer<float> tone (2, n);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));

        auto stream = file.createOutputStream();
        const auto depths = format->getPossibleBitDepths();
        const int bits = depths.contains (16) || depths.isEmpty() ? 16 : depths.getFirst();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, 2, bits, {}, juce::jmax (0, format->getQualityOptions().size() - 1)));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (tone, 0, n);
    }

    const auto ffmpeg = ffmpegCommand();
    if (ffmpeg == juce::File())
        return false;
    juce::ChildProcess process;
    const juce::StringArray args { ffmpeg.getFullPathName(), "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                   "-i", "sine=frequency=1000:sample_rate=44100:duration=" + juce::String (seconds),
                                   "-ac", "2", file.getFullPathName() };
    return process.start (args) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0 && file.existsAsFile();
}
} // namespace testing_support
