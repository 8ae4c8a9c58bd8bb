#include "fuzz/FuzzSession.h"

#include "processor/reference/SpectrumBands.h"

extern "C"
{
#include <libavutil/mem.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int learnedFrames = 10;

// The largest single block FFmpeg may allocate in a fuzzer or in the test run that replays the corpus. No
// ordinary audio file needs a tenth of it; a file that describes more (an MPEG-4 sample table of 50 million
// entries asks for 1.2 GB in one block while it is opened) is then refused at once instead of taking the
// memory and seconds. The limit holds for the whole process, which is why only our own processes set it:
// inside a host it would bound the host's own FFmpeg.
constexpr size_t largestFfmpegBlock = (size_t) 256 << 20;

// Never destroyed at exit: JUCE's own statics may be gone by then. The test executable ends it itself.
FuzzSession*& sessionSlot()
{
    static FuzzSession* session = nullptr;
    return session;
}

// The session's scratch folder goes when the process ends, however it ends normally: a fuzzer leaves through
// exit() and never destroys the session. Plain file system calls, since JUCE's statics may be gone by then.
struct ScratchFolderAtExit
{
    std::filesystem::path folder;

    ~ScratchFolderAtExit()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
};

void removeAtExit (const juce::File& folder)
{
    static ScratchFolderAtExit remover;
    remover.folder = folder.getFullPathName().toStdString();
}

juce::AudioProcessor::BusesLayout stereoWithSidechain()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}
} // namespace

void failFuzzInput (const char* what)
{
    std::fprintf (stderr, "fuzz input not handled soundly: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

FuzzSession& FuzzSession::get()
{
    auto& session = sessionSlot();
    if (session == nullptr)
        session = new FuzzSession();
    return *session;
}

void FuzzSession::end()
{
    delete sessionSlot();
    sessionSlot() = nullptr;
}

FuzzSession::FuzzSession()
    : plugin (std::make_unique<QuorvaneProcessor>()),
      scratchFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("quorvane-fuzz", {}, false))
{
    av_max_alloc (largestFfmpegBlock);
    scratchFolder.createDirectory();
    removeAtExit (scratchFolder);

    if (! plugin->setBusesLayout (stereoWithSidechain()))
        failFuzzInput ("the session's bus layout was refused");
    plugin->prepareToPlay (sampleRate, blockSize);
    block.setSize (4, blockSize);

    // A learned track of noise: one whole analysis frame, then a frame per hop.
    processBlocks (8192 / blockSize, 0.3f);
    for (int frame = 0; frame < learnedFrames; ++frame)
    {
        processBlocks (4096 / blockSize, 0.3f);
        plugin->updateReferenceAnalysis();
    }
    if (plugin->learnedTrackFrames() < learnedFrames)
        failFuzzInput ("the session could not learn its track");

    plugin->getStateInformation (firstState);
}

FuzzSession::~FuzzSession()
{
    plugin.reset();
    scratchFolder.deleteRecursively();
}

void FuzzSession::beginInput()
{
    inputStart = std::chrono::steady_clock::now();
    plugin->setStateInformation (firstState.getData(), (int) firstState.getSize());
}

void FuzzSession::processBlocks (int count, float level)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < count; ++b)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, level * (2.0f * noise.nextFloat() - 1.0f));
        plugin->processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (block.getSample (ch, i)))
                    failFuzzInput ("an output sample is not finite");
    }
}

void FuzzSession::checkAfterInput()
{
    auto& p = *plugin;
    p.updateReferenceAnalysis(); // picks up a finished reference analysis, if any
    if (p.hasMatchReference() && ! isFiniteCurve (p.getReferenceCurve()))
        failFuzzInput ("the reference curve is not finite");

    p.matchToReference (8, 1.0f);
    p.timerCallback(); // an oversampling change takes effect now rather than on a message loop

    for (auto* parameter : p.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (! std::isfinite (parameter->getValue()) || ranged == nullptr
            || ! std::isfinite (p.rawParameterValue (ranged->getParameterID())))
            failFuzzInput ("a parameter's value is not finite");
    }

    for (int band = 0; band < numBands; ++band)
        for (int step = 0; step < numMotionSteps; ++step)
            if (! std::isfinite (p.motionStep (band, step)))
                failFuzzInput ("a motion step is not finite");

    processBlocks (4, 0.3f);

    if (std::chrono::steady_clock::now() - inputStart > longestFuzzInput)
        failFuzzInput ("the input took too long");
}

namespace
{
void writeInputFile (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size) && size > 0)
        failFuzzInput ("the input could not be written to its file");
}
} // namespace

juce::File FuzzSession::writeScratchFile (const juce::String& name, const uint8_t* data, size_t size) const
{
    const auto file = scratchFolder.getChildFile (name);
    writeInputFile (file, data, size);
    return file;
}

void FuzzSession::readAsOwnFile (const juce::File& file, const uint8_t* data, size_t size, void (*read) (QuorvaneProcessor&))
{
    beginInput();
    writeInputFile (file, data, size);
    read (*plugin);
    file.deleteFile();
    checkAfterInput();
}
