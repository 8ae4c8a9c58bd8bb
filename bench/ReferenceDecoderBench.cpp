// What decoding reference files in a process of our own costs: the analysis of ten minutes of WAV and of MP3
// in this process and through the decoder process side by side (the decoder must not make ordinary files
// noticeably slower; in this process they take 0.6-1.2 s and 1.7 s), and a release of the plug-in while the
// decoder works on a file (at most 100 ms).
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/reference/ReferenceDecoderProcess.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr double tenMinutes = 600.0;
constexpr double fileRate = 44100.0;

juce::File benchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvane-decoder-bench");
    folder.createDirectory();
    return folder;
}

// Ten minutes of a stereo chord with a little noise, as 16-bit WAV (written once).
juce::File tenMinuteWav()
{
    const auto file = benchFolder().getChildFile ("ten-minutes.wav");
    if (file.existsAsFile())
        return file;

    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();

    juce::Random random (3);
    juce::AudioBuffer<float> block (2, 44100);
    for (juce::int64 start = 0; start < (juce::int64) (fileRate * tenMinutes); start += block.getNumSamples())
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const double t = (double) (start + i) / fileRate;
            const float chord = 0.2f * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                                + std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t));
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, chord + 0.01f * (random.nextFloat() - 0.5f));
        }
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    return file;
}

// The WAV as a 192 kbit/s MP3, by the ffmpeg command (written once); none without the command.
juce::File tenMinuteMp3()
{
    const auto file = benchFolder().getChildFile ("ten-minutes.mp3");
    if (file.existsAsFile())
        return file;
    juce::ChildProcess ffmpeg;
    const juce::StringArray command { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i",
                                      tenMinuteWav().getFullPathName(), "-b:a", "192k", file.getFullPathName() };
    if (! ffmpeg.start (command) || ! ffmpeg.waitForProcessToFinish (600000) || ffmpeg.getExitCode() != 0)
        return {};
    return file;
}

// The ten minutes as kind ("wav" or "mp3"); none, with the benchmark marked skipped, when it cannot be written.
juce::File fileOf (benchmark::State& state, const char* kind)
{
    const auto file = juce::String (kind) == "mp3" ? tenMinuteMp3() : tenMinuteWav();
    if (! file.existsAsFile())
        state.SkipWithError ("the file could not be written (is the ffmpeg command installed?)");
    return file;
}

void analyseInThisProcess (benchmark::State& state, const char* kind)
{
    const auto file = fileOf (state, kind);
    if (! file.existsAsFile())
        return;
    float curve[numCurveBands] {};
    for (auto _ : state)
        benchmark::DoNotOptimize (analyseReferenceAudioFile (file, curve));
}

void analyseInTheDecoder (benchmark::State& state, const char* kind)
{
    const auto file = fileOf (state, kind);
    if (! file.existsAsFile())
        return;
    const std::atomic<bool> stop { false };
    const auto decoder = referenceDecoderBesideThisCode();
    float curve[numCurveBands] {};
    for (auto _ : state)
        if (decodeReferenceInProcess (file, curve, stop, decoder) != ReferenceDecoding::analysed)
            state.SkipWithError ("the decoder gave no curve");
}

// A release of the plug-in 300 ms into the analysis of ten minutes of WAV.
void releaseDuringAnalysis (benchmark::State& state)
{
    const auto file = tenMinuteWav();
    for (auto _ : state)
    {
        auto processor = std::make_unique<QuorvaneProcessor>();
        processor->loadReferenceFile (file);
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        if (! processor->isReferenceLoading())
            state.SkipWithError ("the analysis had ended before the release");

        const auto start = std::chrono::steady_clock::now();
        processor.reset();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    state.counters["budget_ms"] = 100.0;
}
} // namespace

BENCHMARK_CAPTURE (analyseInThisProcess, wav, "wav")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (analyseInTheDecoder, wav, "wav")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (analyseInThisProcess, mp3, "mp3")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (analyseInTheDecoder, mp3, "mp3")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (releaseDuringAnalysis)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
