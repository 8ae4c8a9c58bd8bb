#include "processor/plugin/QuorvaneProcessor.h"

#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateProperties.h"
#include "processor/state/UntrustedFile.h"
#include "processor/state/UntrustedText.h"

#include <cmath>
#include <memory>

namespace
{
constexpr double learnGateDb = -70.0;  // a frame whose loudest band is not above this is not learned
constexpr double framesForCurve = 8.0; // an average curve exists from this many learned frames
constexpr juce::int64 largestCapturedReferenceFile = 64 << 10;

struct LearnedSpectrum
{
    float* frameDb;
    double* powerSum;
    double& frames;
    int64_t& lastCount;
};

// Reads the ring's newest frame when it has been written since the last look and adds it to the average
// when it is loud enough. Returns the seconds of audio written since the last look when the frame
// counted, else 0.
double learnNewestFrame (const AnalyserFifo& ring, LearnedSpectrum learned, FftAnalysisBlock& analysis,
                         std::vector<float>& frame, double sampleRate)
{
    const int64_t count = ring.count();
    if (count == learned.lastCount)
        return 0.0;

    const double secondsSinceLast = (double) (count - learned.lastCount) / sampleRate;
    learned.lastCount = count;

    ring.readNewest (frame.data(), analysis.size);
    analysis.computePowerSpectrum (frame.data());
    spectrumTo256Bands (analysis.bins, analysis.size, learned.frameDb, sampleRate);
    if (! isFiniteCurve (learned.frameDb)) // audio that was not finite teaches nothing
        return 0.0;

    float loudest = -200.0f;
    for (int i = 0; i < numCurveBands; ++i)
        loudest = std::max (loudest, learned.frameDb[i]);

    if (loudest <= learnGateDb)
        return 0.0;

    for (int i = 0; i < numCurveBands; ++i)
        learned.powerSum[i] += std::pow (10.0, learned.frameDb[i] / 10.0);
    learned.frames += 1.0;
    return secondsSinceLast;
}

void averageCurve (const double* powerSum, double frames, float* curve)
{
    for (int i = 0; i < numCurveBands; ++i)
        curve[i] = (float) (10.0 * std::log10 (powerSum[i] / std::max (frames, 1.0) + 1e-14));
}
} // namespace

juce::File QuorvaneProcessor::capturedReferenceFile()
{
    return settingsFile().getSiblingFile ("captured-reference.txt");
}

void QuorvaneProcessor::updateReferenceAnalysis()
{
    if (pendingReferenceReady.exchange (false))
    {
        const juce::ScopedLock handOver (pendingReferenceLock);
        keepReference (pendingReferenceCurve, pendingReferenceName);
        referenceLoading.store (false);
    }

    trackSeconds += learnNewestFrame (inputFifo, { trackFrameDb, trackPowerSum, trackFrames, lastInputCount },
                                      captureAnalysis, captureFrame, currentSampleRate);
    if (trackFrames >= framesForCurve)
        averageCurve (trackPowerSum, trackFrames, trackCurve);

    learnNewestFrame (sidechainFifo, { sidechainFrameDb, sidechainPowerSum, sidechainFrames, lastSidechainCount },
                      captureAnalysis, captureFrame, currentSampleRate);
}

void QuorvaneProcessor::resetTrackLearning() noexcept
{
    std::fill (std::begin (trackPowerSum), std::end (trackPowerSum), 0.0);
    trackFrames = 0.0;
    trackSeconds = 0.0;
}

bool QuorvaneProcessor::useSidechainAsReference()
{
    if (sidechainFrames < framesForCurve)
        return false;

    float curve[numCurveBands] {};
    averageCurve (sidechainPowerSum, sidechainFrames, curve);
    return keepReference (curve, "Sidechain");
}

bool QuorvaneProcessor::saveCapturedReference()
{
    if (trackFrames < framesForCurve)
        return false;

    float curve[numCurveBands] {};
    averageCurve (trackPowerSum, trackFrames, curve);
    if (! isFiniteCurve (curve))
        return false;

    const auto file = capturedReferenceFile();
    file.getParentDirectory().createDirectory();
    return file.replaceWithText (formatCurve256 (curve), false, false, "\r\n");
}

bool QuorvaneProcessor::loadCapturedReference()
{
    // The curve text takes about 2 kB; a file many times larger is no curve of ours.
    const auto text = textFromUntrustedFile (capturedReferenceFile(), largestCapturedReferenceFile);
    float curve[numCurveBands] {};
    return text.has_value() && parseCurve256 (*text, curve) && keepReference (curve, "Captured track");
}

bool QuorvaneProcessor::keepReference (const float* curve, const juce::String& name)
{
    if (! isFiniteCurve (curve))
        return false;

    const juce::ScopedLock hold (stateWork.lock());
    std::copy_n (curve, numCurveBands, referenceCurve);
    hasReference = true;
    valueTreeState.state.setProperty ("matchRefName", name, nullptr);
    valueTreeState.state.setProperty ("matchRef", formatCurve256 (referenceCurve), nullptr);
    return true;
}

void QuorvaneProcessor::loadReferenceFile (const juce::File& file)
{
    stopReferenceAnalysis();
    referenceLoading.store (true);
    // Opened now, at the drop: a drag source may remove its temporary file as soon as the drop is done. The
    // decoder is handed the open file and never opens anything by name.
    referenceThread = std::thread ([this, opened = std::make_unique<UntrustedFile> (file), file, decoder = referenceDecoder]
                                   { analyseReferenceFile (*opened, file, decoder); });
}

void QuorvaneProcessor::stopReferenceAnalysis()
{
    // The analysis ends its decoder as soon as the flag and the wake-up arrive, whatever the decoder is doing.
    referenceStop.store (true);
    referenceWake.raise();
    if (referenceThread.joinable())
        referenceThread.join();
    referenceWake.clear();
    referenceStop.store (false);
}

void QuorvaneProcessor::analyseReferenceFile (const UntrustedFile& opened, const juce::File& file, const std::string& decoder)
{
    // The file is decoded in a process of our own: a file that makes the decoder crash, or take too much
    // memory or time, costs that process only, and reads here as any file that cannot be read.
    float curve[numCurveBands] {};
    DecoderFault fault = DecoderFault::none;
    const auto decoding = decodeReferenceInProcess (opened, file.getFileExtension(), curve, referenceStop, decoder,
                                                    referenceDecoderSeconds, &fault, referenceWake.descriptor());
    if (decoding == ReferenceDecoding::decoderUnavailable)
    {
        lastFault.store (fault);
        decoderMissingCount.fetch_add (1);
    }

    if (decoding != ReferenceDecoding::analysed) // an analysed curve has had every value checked
    {
        lastDecoding.store (decoding);
        referenceLoading.store (false);
        return;
    }

    const juce::ScopedLock handOver (pendingReferenceLock);
    std::copy_n (curve, numCurveBands, pendingReferenceCurve);
    pendingReferenceName = file.getFileName();
    lastDecoding.store (ReferenceDecoding::analysed);
    pendingReferenceReady.store (true);
}
