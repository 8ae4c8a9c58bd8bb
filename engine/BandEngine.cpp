/*
 * Owns the engine's set-up, its return to a known state, and the walk through each host block.
 * prepare() sizes the buffers from the sample rate, then calls setQuality() and reset(), so it
 * ends with cleared state. process() cuts the block into pieces of at most pieceSize samples and
 * hands each to processPiece() with its own musical position. That position is carried in
 * internalPpq from one block to the next.
 */
#include "engine/BandEngine.h"
#include "engine/SaturationShapes.h"

#include <algorithm>
#include <cmath>

BandEngine::BandEngine()
{
    // Bands, meters and smoothers start at their reset values through their initialisers; the pitch tracker
    // and the suppressor hold their 48 kHz placeholders until prepare().
    outputGainRamp.reset (0);
    outputGainRamp.setCurrentAndTargetValue (1.0f);
    buildFundamentalGainTable (fundamentalGainTable);
}

void BandEngine::prepare (int maxBlock, int newQuality, double newSampleRate)
{
    sampleRate = newSampleRate;
    quality = newQuality;

    // setSize leaves new memory uninitialised, so every work buffer is cleared as well.
    for (auto* buffer : { &dryCopy, &layerBus, &generatorControl })
        buffer->setSize (2, pieceSize);
    harmonicInPhase.setSize (2 * engineNumBands, pieceSize);
    harmonicEnvelope.setSize (2 * engineNumBands, pieceSize);
    for (auto* buffer : { &dryCopy, &layerBus, &generatorControl, &harmonicInPhase, &harmonicEnvelope })
        buffer->clear();

    // The extra piece leaves room for a whole piece at the last start process() may use. With
    // maxBlock 1024 the feeds hold 8192 + 512 = 8704 samples, and the last start is 8192.
    const auto feedLength = (size_t) (std::max (maxBlock, 8192) + pieceSize);
    harmonicRamp.assign ((size_t) (engineNumBands * pieceSize), 0.0f);
    pitchFeed.assign ((size_t) pieceSize, 0.0f);
    inputFeed.assign (feedLength, 0.0f);
    layerFeed.assign (feedLength, 0.0f);

    pitchTracker.prepare (sampleRate);
    resonance.prepare (sampleRate);

    // Not cleared here: reset(), called at the end, clears both rings.
    dryRing.setSize (2, ringLength);
    layerRing.setSize (2, ringLength);

    outputGainRamp.reset (sampleRate, 0.03);

    haasLength = (int32_t) (0.021 * sampleRate) + 4;
    haasLines.assign ((size_t) (engineNumBands * haasLength), 0.0f);

    // Three seconds plus four spare positions: 144004 samples per line at 48 kHz.
    delayLength = (int32_t) (3.0 * sampleRate) + 4;
    for (auto& line : delayLines)
        line.assign ((size_t) delayLength, 0.0f);

    preDelayLength = (int32_t) (0.2 * sampleRate) + 4;
    for (auto& line : preDelayLines)
        line.assign ((size_t) preDelayLength, 0.0f);

    for (auto& reverb : reverbs)
        reverb.setSampleRate (sampleRate);

    // Also replaces the raw quality stored above with its clamped value. reset() has to come last,
    // since it clears the lines at the sizes set here.
    setQuality (newQuality);
    reset();
}

// Allocates new oversamplers, so it must not overlap process(). Values outside 0 to 2 are clamped.
void BandEngine::setQuality (int newQuality)
{
    quality = juce::jlimit (0, 2, newQuality);

    for (auto& band : bands)
    {
        // The second argument is an exponent of two: quality 0, 1 and 2 give 2x, 4x and 8x.
        band.oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) (quality + 1), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        band.oversampler->initProcessing ((size_t) pieceSize);
    }
}

void BandEngine::reset()
{
    for (auto& band : bands)
        band.resetKeepingOversampler();

    pitchTracker.reset();
    resonance.reset();
    for (auto& reduction : meters.resoReduction)
        reduction.store (0.0f);

    dryRing.clear();
    layerRing.clear();
    ringWritePos = 0;
    generatorState = PitchFollowState();
    layerState = LayerShapeState();
    for (auto& channel : auditionState)
        channel[0] = channel[1] = 0.0f;
    autoGainPower[0] = autoGainPower[1] = 0.0f;
    autoGainFactor = 1.0f;
    outputGainRamp.setCurrentAndTargetValue (1.0f);
    internalPpq = 0.0;
    sidechainPeak = 0.0f;
    layerRmsState = 0.0f;
    resonanceCleared = false;

    std::fill (haasLines.begin(), haasLines.end(), 0.0f);
    for (auto* bank : { &delayLines, &preDelayLines })
        for (auto& line : *bank)
            std::fill (line.begin(), line.end(), 0.0f);

    for (int unit = 0; unit < 4; ++unit)
    {
        delayWritePos[unit] = 0;
        delaySamples[unit] = 0.0f;
        delayWrittenSinceChange[unit] = 0;
        preDelayWritePos[unit] = 0;
        // -1 marks a unit that no band holds.
        delaySlotBand[unit] = -1;
        reverbSlotBand[unit] = -1;
        reverbs[unit].reset();
        // Back to the parameters of a new reverb, unsmoothed (same rate: nothing is reallocated).
        reverbParams[unit] = juce::Reverb::Parameters();
        reverbs[unit].setParameters (reverbParams[unit]);
        // Must follow setParameters(), which only moves the targets of the reverb's smoothers;
        // this call restarts them at those targets.
        reverbs[unit].setSampleRate (sampleRate);
    }
}

void BandEngine::process (float* const* channels, int numChannels, int numSamples,
                          const float* const* sidechain, int numSidechainChannels,
                          const EngineSettings& settings, const TransportInfo& transport)
{
    // Decibels to linear gain: 6 dB gives 10^0.3, about 2.0. The ramp set in prepare() takes 30 ms
    // to get there.
    outputGainRamp.setTargetValue (std::pow (10.0f, settings.out * 0.05f));

    // A position or tempo the host cannot give (or gives as NaN or infinity) counts as missing.
    double ppq = (transport.isPlaying && std::isfinite (transport.ppqPosition)) ? transport.ppqPosition : internalPpq;
    const double bpm = (transport.bpm > 1.0 && std::isfinite (transport.bpm)) ? transport.bpm : 120.0;

    float* left = channels[0];
    // With one channel both pointers name the same samples; the channel count passed to
    // processPiece() tells the cases apart.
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
        // Keeps a full piece inside the feeds when a block is longer than they are: with 8704
        // samples, pieces from 8192 onwards all start at 8192 and overwrite each other.
        feedWritePos = std::min (m, (int) inputFeed.size() - pieceSize);

        float* pieceChannels[2] = { left + m, right + m };
        const float* pieceSidechain[2] = { scLeft != nullptr ? scLeft + m : nullptr,
                                           scRight != nullptr ? scRight + m : nullptr };

        processPiece (pieceChannels, numChannels >= 2 ? 2 : 1, n, scLeft != nullptr ? pieceSidechain : nullptr,
                      ppq, bpm, settings);

        // Samples to quarter notes: 512 samples at 48 kHz and 120 bpm advance the position by
        // about 0.0213.
        ppq += n / sampleRate * bpm / 60.0;
        m += n;
    }

    // Stored even when the host gave the position, so a stopped transport continues from where the
    // last block ended.
    internalPpq = ppq;
}
