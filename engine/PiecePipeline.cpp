#include "engine/BandEngine.h"

#include <algorithm>
#include <cmath>

// The fixed order of one piece (at most 512 samples): feeds, sidechain level, pitch tracker, motion and
// effect units, then control slices of 16 samples in which the bands run one after the other in band
// order, in place on the main signal; then harmonic generation, the pitch-follow generator, layer shaping,
// the resonance suppressor and the output stage.

namespace
{
constexpr int sliceSize = 16;

// Pattern lengths in quarter notes of the motion length choices "1 beat" to "4 bars".
constexpr double motionLengths[5] = { 1.0, 2.0, 4.0, 8.0, 16.0 };
} // namespace

void BandEngine::processPiece (float* const* channels, int numChannels, int numSamples,
                               const float* const* sidechain, double ppq, double bpm,
                               const EngineSettings& settings)
{
    PieceContext piece;
    piece.numChannels = numChannels >= 2 ? 2 : 1;
    piece.channels[0] = channels[0];
    piece.channels[1] = piece.numChannels == 2 ? channels[1] : channels[0];
    piece.numSamples = numSamples;
    piece.ppq = ppq;
    piece.bpm = bpm;

    if (sidechain != nullptr && sidechain[0] != nullptr)
    {
        piece.hasSidechain = true;
        piece.sidechain[0] = sidechain[0];
        piece.sidechain[1] = sidechain[1] != nullptr ? sidechain[1] : sidechain[0];
    }

    std::fill (std::begin (piece.delayUnitOfBand), std::end (piece.delayUnitOfBand), -1);
    std::fill (std::begin (piece.reverbUnitOfBand), std::end (piece.reverbUnitOfBand), -1);

    writeFeeds (piece);
    updateSidechainLevel (piece.hasSidechain ? piece.sidechain : nullptr, numSamples);
    runPitchTracker (piece, settings);

    for (int ch = 0; ch < 2; ++ch)
        layerBus.clear (ch, 0, numSamples);

    const int solo = settings.soloBand;
    piece.auditionBand = (solo >= 0 && solo < engineNumBands && settings.bands[solo].on) ? solo : -1;

    prepareMotion (piece, settings);
    assignEffectUnits (piece, settings);

    for (int start = 0; start < numSamples; start += sliceSize)
    {
        const int length = std::min (sliceSize, numSamples - start);
        updateMotionStep (piece, start, length, settings);
        controlBands (piece, start, length, settings);

        for (int b = 0; b < engineNumBands; ++b)
        {
            BandSlice slice;
            slice.band = b;
            slice.start = start;
            slice.length = length;

            if (! controlBand (piece, slice, settings))
                continue;

            if (slice.filtered)
                applyBandFilter (piece, slice, settings.bands[b]);
            if (! filterIsAllOfBand (slice, settings))
                runBandFilters (piece, start, length);

            processWidthStage (piece, slice, settings);
            processDelayStage (piece, slice, settings);
            processReverbStage (piece, slice, settings);
            processHarmonicCut (piece, slice, settings);
            analyseHarmonics (piece, slice, settings);
        }

        runBandFilters (piece, start, length);
    }

    generateHarmonics (piece, settings);
    runPitchFollowGenerator (piece, settings);
    shapeLayer (piece, settings);
    runResonanceSuppressor (piece, settings);
    processOutput (piece, settings);
}

void BandEngine::writeFeeds (const PieceContext& piece)
{
    const float* left = piece.channels[0];
    const float* right = piece.channels[1];
    const int n = piece.numSamples;

    // The piece's input as it arrived, for the detectors, the pitch tracker, the analysers and the dry path.
    dryCopy.copyFrom (0, 0, left, n);
    dryCopy.copyFrom (1, 0, right, n);

    for (int i = 0; i < n; ++i)
    {
        const float mono = (left[i] + right[i]) * 0.5f;
        pitchFeed[(size_t) i] = mono;
        inputFeed[(size_t) (feedWritePos + i)] = mono;
    }
}

void BandEngine::updateSidechainLevel (const float* const* sidechain, int numSamples)
{
    if (sidechain == nullptr)
    {
        meters.sidechainLevel.store (0.0f);
        return;
    }

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (sidechain[ch][i]));

    sidechainPeak = std::max (sidechainPeak * 0.97f, peak);
    meters.sidechainLevel.store (sidechainPeak);
}

void BandEngine::runPitchTracker (PieceContext& piece, const EngineSettings& settings)
{
    bool needed = settings.pfOn && settings.layerOn && settings.pfAmount > 0.0f;
    for (const auto& band : settings.bands)
        needed = needed || (band.on && band.track != 0);

    if (needed)
    {
        pitchTracker.process (pitchFeed.data(), piece.numSamples);
        meters.pitchHz.store (pitchTracker.pitch);
        meters.pitchConfidence.store (pitchTracker.confidence);
    }

    // The last detected note stays in force while the tracker rests.
    piece.pitch = pitchTracker.pitch;
    piece.followAllowed = piece.pitch > 0.0f && pitchTracker.confidence > 0.3f;
}

void BandEngine::prepareMotion (PieceContext& piece, const EngineSettings& settings) const
{
    piece.motionLength = motionLengths[juce::jlimit (0, 4, (int) settings.motRate)];
    piece.stepLength = piece.motionLength * 0.0625;
    piece.stepDuration = 60.0 * piece.stepLength / piece.bpm;
}

void BandEngine::updateMotionStep (PieceContext& piece, int sliceStart, int sliceLength, const EngineSettings& settings)
{
    const double length = piece.motionLength;
    const double position = piece.ppq + sliceStart / sampleRate * piece.bpm / 60.0;

    // A negative position (pre-roll) wraps into the pattern as well.
    const double wrapped = std::fmod (std::fmod (position, length) + length, length);
    piece.motionStep = juce::jlimit (0, engineNumSteps - 1, (int) (wrapped / piece.stepLength));

    const float tau = std::max (settings.motSmooth * (float) piece.stepDuration * 0.5f, 0.0005f);
    piece.motionCoef = 1.0f - std::exp (-(float) sliceLength / ((float) sampleRate * tau));

    meters.currentMotionStep.store (piece.motionStep);
}
