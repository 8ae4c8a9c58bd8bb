// The road of one audio block: input meter, parameter snapshot, transport, the band engine, the analyser
// feeds, the output meter and the sidechain flag.
#include "processor/plugin/QuorvaneProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
// Takes the largest absolute sample over the given channels: a block spanning -0.8 to 0.5 gives
// 0.8. Negating the minimum avoids a pass over absolute values.
float blockMagnitude (const float* const* channels, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], numSamples);
        peak = juce::jmax (peak, -range.getStart(), range.getEnd());
    }
    return peak;
}

// A louder block replaces the held peak at once; otherwise it falls by a tenth per call, so a held
// 1.0 followed by a block peaking at 0.5 becomes 0.9. The fall is counted in blocks, so shorter
// blocks make it faster.
void holdPeak (std::atomic<float>& meter, float blockPeak) noexcept
{
    meter.exchange (juce::jmax (meter.load() * 0.9f, blockPeak));
}
} // namespace

// Loads the parameter atomics once per block, so the engine works from one set of values even if
// the host moves a parameter meanwhile.
void QuorvaneProcessor::snapshotEngineSettings() noexcept
{
    auto& s = engineSettings;

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = s.bands[b];
        for (int k = 0; k < numBandParams; ++k)
            bandParamRows[k].field.store (band, bandParamPtrs[b][k]->load());

        band.hasCustomSteps = hasCustomSteps[b].load();
        if (band.hasCustomSteps)
            for (int j = 0; j < numMotionSteps; ++j)
                band.customSteps[j] = customSteps[b][j].load();
    }

    for (int g = 0; g < numGlobalParams; ++g)
        globalParamRows[g].field.store (s, globalParamPtrs[g]->load());

    // A step that is not finite is skipped and keeps the value of an earlier block.
    for (int j = 0; j < numMotionSteps; ++j)
        if (const float step = motionStepPtrs[j]->load(); std::isfinite (step))
            s.motionSteps[j] = step;
    s.soloBand = soloBand.load();
}

// Whatever the host does not report keeps TransportInfo's default. JUCE's play head may only be
// queried during the block callback.
TransportInfo QuorvaneProcessor::readTransport() const noexcept
{
    TransportInfo transport;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            transport.isPlaying = position->getIsPlaying();
            if (const auto ppq = position->getPpqPosition())
                transport.ppqPosition = *ppq;
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
        }
    }

    return transport;
}

void QuorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    stateWork.blockStarted();

    const int numSamples = buffer.getNumSamples();
    const int numMain = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    if (numSamples == 0 || numMain == 0)
        return;

    auto mainView = getBusBuffer (buffer, true, 0);
    // With a mono bus both pointers name the same channel, so the averages below return the sample
    // itself.
    float* main[2] = { mainView.getWritePointer (0), mainView.getWritePointer (numMain >= 2 ? 1 : 0) };
    const int numMainUsed = juce::jmin (numMain, 2);

    const int numSidechain = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
    const float* sidechain[2] = { nullptr, nullptr };
    if (numSidechain > 0)
    {
        auto sidechainView = getBusBuffer (buffer, true, 1);
        sidechain[0] = sidechainView.getReadPointer (0);
        sidechain[1] = sidechainView.getReadPointer (numSidechain != 1 ? 1 : 0);
    }
    const int numSidechainUsed = juce::jmin (numSidechain, 2);

    holdPeak (inputPeak, blockMagnitude (main, numMainUsed, numSamples));
    // The engine overwrites main in place, so the dry input has to be stored first.
    bypassDelay.write (main, numMainUsed, numSamples);

    snapshotEngineSettings();
    const auto transport = readTransport();

    engine.process (main, numMainUsed, numSamples, numSidechainUsed > 0 ? sidechain : nullptr, numSidechainUsed,
                    engineSettings, transport);

    // The feeds and the output peak are limited to the scratch size, at least 8192 once prepared;
    // the engine still gets the whole block.
    const int n = juce::jmin ((int) feedScratch.size(), numSamples);
    inputFifo.write (engine.getInputFeed().data(), n);
    layerFifo.write (engine.getLayerFeed().data(), n);

    float outputMax = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The output peak is taken from this average, not per channel as at the input: 0.8 left
        // and 0.2 right read 0.5.
        feedScratch[(size_t) i] = (main[0][i] + main[1][i]) * 0.5f;
        outputMax = juce::jmax (outputMax, std::abs (feedScratch[(size_t) i]));
    }
    outputFifo.write (feedScratch.data(), n);
    holdPeak (outputPeak, outputMax);

    if (numSidechainUsed > 0)
    {
        // Reuses the scratch, so it must follow the output feed's write.
        for (int i = 0; i < n; ++i)
            feedScratch[(size_t) i] = (sidechain[0][i] + sidechain[1][i]) * 0.5f;
        sidechainFifo.write (feedScratch.data(), n);
    }

    sidechainPresent.exchange (engine.meters.sidechainLevel.load() > 1.0e-5f);

    // The sidechain shares this buffer, so its channels are cleared only after their last read.
    for (int ch = numMainUsed; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

void QuorvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    stateWork.blockStarted();
    const int numMain = getBusCount (true) > 0 ? juce::jmin (getChannelCountOfBus (true, 0), 2) : 0;
    // Passing the reported latency keeps the bypassed signal aligned with the host's delay
    // compensation.
    bypassDelay.process (buffer.getArrayOfWritePointers(), numMain, buffer.getNumSamples(), getLatencySamples());

    for (int ch = numMain; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}
