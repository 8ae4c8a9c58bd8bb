/*
 * Sizes the engine's memory, resets its state and cuts each host block into consecutive pieces of
 * at most pieceSize samples, which processPiece works on in place. prepare has to come first,
 * since it sizes the feeds and hands the sample rate to the stages before it ends with setQuality
 * and reset. process settles tempo, start position and sidechain once per block, moves the
 * position on piece by piece and keeps where it ended for the next block.
 */
#include "engine/pipeline/BandEngine.h"

#include <algorithm>
#include <cmath>

void BandEngine::prepare (int maxBlock, int newQuality, double newSampleRate)
{
    sampleRate = newSampleRate;
    bandControl.prepare (sampleRate);
    quality = newQuality;

    // setSize leaves new memory uninitialised, so every work buffer is cleared as well.
    for (auto* buffer : { &dryCopy, &layerBus })
    {
        buffer->setSize (2, pieceSize);
        buffer->clear();
    }

    // The extra piece leaves room for a full write at the last allowed start: with maxBlock 512
    // and pieces of 512 the feeds hold 8704 samples, so a piece may start as late as 8192.
    const auto feedLength = (size_t) (std::max (maxBlock, 8192) + pieceSize);
    pitchFeed.assign ((size_t) pieceSize, 0.0f);
    inputFeed.assign (feedLength, 0.0f);
    layerFeed.assign (feedLength, 0.0f);

    forEachStage ([rate = sampleRate] (auto& stage) { stage.prepare (rate); });

    setQuality (newQuality);
    reset();
}

void BandEngine::setQuality (int newQuality)
{
    quality = juce::jlimit (0, 2, newQuality);

    for (auto& band : bands)
    {
        // The factor is a power of two, so quality 0, 1 and 2 oversample 2, 4 and 8 times. This
        // allocates and replaces band objects without a lock, so it must not overlap with process.
        band.oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) (quality + 1), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        band.oversampler->initProcessing ((size_t) pieceSize);
    }
}

void BandEngine::reset()
{
    for (auto& band : bands)
        band.resetKeepingOversampler();

    forEachStage ([] (auto& stage) { stage.reset(); });
    // This also lowers resonanceCleared, so the next piece with the suppressor off clears it once
    // more.
    run = RunState();

    // Of the readouts only the suppressor's display follows its state; the others keep their last values.
    clearResonanceReadings();
    // Readings reach the meters only at the end of a piece, so without these stores the old curves
    // would stay visible until audio runs again.
    for (int j = 0; j < resoDisplayBins; ++j)
    {
        meters.resoReduction[j].store (0.0f, std::memory_order_relaxed);
        meters.resoLift[j].store (0.0f, std::memory_order_relaxed);
    }
}

void BandEngine::clearResonanceReadings() noexcept
{
    std::fill (std::begin (readings.resoReduction), std::end (readings.resoReduction), 0.0f);
    std::fill (std::begin (readings.resoLift), std::end (readings.resoLift), 0.0f);
}

void BandEngine::process (float* const* channels, int numChannels, int numSamples,
                          const float* const* sidechain, int numSidechainChannels,
                          const EngineSettings& settings, const TransportInfo& transport)
{
    outputStage.setOutputGain (settings.out);

    // A position or tempo the host cannot give (or gives as NaN or infinity) counts as missing.
    double ppq = (transport.isPlaying && std::isfinite (transport.ppqPosition)) ? transport.ppqPosition
                                                                               : run.internalPpq;
    const double bpm = (transport.bpm > 1.0 && std::isfinite (transport.bpm)) ? transport.bpm : 120.0;

    float* left = channels[0];
    float* right = numChannels >= 2 ? channels[1] : channels[0];

    const float* scLeft = nullptr;
    const float* scRight = nullptr;
    if (sidechain != nullptr && numSidechainChannels >= 1 && sidechain[0] != nullptr)
    {
        scLeft = sidechain[0];
        scRight = (numSidechainChannels >= 2 && sidechain[1] != nullptr) ? sidechain[1] : sidechain[0];
    }

    // An engine that was never prepared has no feeds to write into: it leaves the audio untouched.
    const bool prepared = inputFeed.size() >= (size_t) pieceSize;

    for (int m = 0; prepared && m < numSamples;)
    {
        const int n = std::min (numSamples - m, (int) pieceSize);
        // In a block longer than the feeds, the pieces past the last allowed start overwrite one
        // another in the final pieceSize samples.
        feedWritePos = std::min (m, (int) inputFeed.size() - pieceSize);

        float* pieceChannels[2] = { left + m, right + m };
        const float* pieceSidechain[2] = { scLeft != nullptr ? scLeft + m : nullptr,
                                           scRight != nullptr ? scRight + m : nullptr };

        processPiece (pieceChannels, numChannels >= 2 ? 2 : 1, n, scLeft != nullptr ? pieceSidechain : nullptr,
                      ppq, bpm, settings);

        // Counted in quarter notes: 512 samples at 48000 Hz and 120 bpm add 512 / 48000 * 2, about
        // 0.0213.
        ppq += n / sampleRate * bpm / 60.0;
        m += n;
    }

    run.internalPpq = ppq;
}
