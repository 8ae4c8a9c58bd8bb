#include "engine/core/BandChoices.h"
#include "engine/pipeline/BandEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The fixed order of one piece (at most 512 samples): feeds, sidechain level, pitch tracker, motion and
// effect units, then control slices of 16 samples in which the bands run one after the other in band
// order, in place on the main signal; then harmonic generation, the pitch-follow generator, layer shaping,
// the resonance suppressor and the output stage (which delays the dry input and the layer by the
// suppressor's latency).

namespace
{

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
    delayBank.assignUnits (piece, settings);
    reverbBank.assignUnits (piece, settings);
    planSteadyBands (piece, settings);

    for (int start = 0; start < numSamples; start += engineSliceSize)
    {
        const int length = std::min (engineSliceSize, numSamples - start);
        updateMotionStep (piece, start, length, settings);
        steady.motionStep[start / engineSliceSize] = piece.motionStep;
        steady.motionCoef[start / engineSliceSize] = piece.motionCoef;

        // While every band that runs is a fixed filter, the control of any later slice would repeat what
        // the first slice's did (resets of bands that are off, flags of bypassed ones).
        if (! steady.onlyFilters || start == 0)
            controlBands (piece, start, length, settings);

        // Where every band that runs is a fixed filter, they run once for the whole piece (below).
        if (steady.onlyFilters)
            continue;

        for (int k = 0; k < numControlledBands; ++k)
        {
            const int b = controlledBands[k];
            if (steady.filterOnly[b])
            {
                if (steady.addsFilter[b])
                    addSteadyFilter (b, settings.bands[b].place, length);
                continue;
            }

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

            // The stage of the band's kind, then the harmonic analysis, which every band passes through.
            const BandSettings& set = settings.bands[b];
            BandState& st = bands[b];
            switch (set.kind)
            {
                case BandKind::width:      haasWidener.process (piece, slice, set, st); break;
                case BandKind::delay:      delayBank.process (piece, slice, set, st); break;
                case BandKind::reverb:     reverbBank.process (piece, slice, set, st); break;
                case BandKind::harmonics:
                case BandKind::saturation: processHarmonicCut (piece, slice, settings); break;
                default:                   break;
            }
            harmonicGenerator.analyse (piece, slice, settings, st, dryCopy);
        }

        bandFilterRun.endSlice (piece.channels[0] + start, piece.channels[1] + start, piece.numChannels == 2, length);
    }

    // The same fixed filters in every slice, run as one run gives each sample what a run per slice would.
    if (steady.onlyFilters)
    {
        for (int b = 0; b < engineNumBands; ++b)
            if (steady.addsFilter[b])
                addSteadyFilter (b, settings.bands[b].place, numSamples);
        bandFilterRun.endSlice (piece.channels[0], piece.channels[1], piece.numChannels == 2, numSamples);
    }
    bandFilterRun.flush();
    finishSteadyBands (piece, settings);

    harmonicGenerator.generate (piece, settings, bands, layerBus, readings.harmonicRms);
    pitchFollowGenerator.process (piece, settings, dryCopy, layerBus);
    layerShaper.process (piece, settings, layerBus, pitchFeed.data(), layerFeed.data() + feedWritePos,
                         readings.layerRms);
    runResonanceSuppressor (piece, settings);

    const int latency = settings.resoOn ? getResonanceFftSize() : 0;
    const BandState* auditioned = piece.auditionBand >= 0 ? &bands[piece.auditionBand] : nullptr;
    outputStage.process (piece, settings, auditioned, dryCopy, layerBus, latency, readings.autoGainDb);

    publishMeters();
}

void BandEngine::publishMeters() noexcept
{
    // The audio thread is the meters' only writer, so a value equal to the one a meter holds is not stored
    // again: readers see the same value, and the store is saved.
    readings.forEachPairedWith (meters, [] (auto value, auto& meter) noexcept {
        const auto held = meter.load (std::memory_order_relaxed);
        if (std::memcmp (&held, &value, sizeof (value)) != 0)
            meter.store (value, std::memory_order_relaxed);
    });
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
        readings.sidechainLevel = 0.0f;
        return;
    }

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (sidechain[ch][i]));

    run.sidechainPeak = std::max (run.sidechainPeak * 0.97f, peak);
    readings.sidechainLevel = run.sidechainPeak;
}

void BandEngine::runPitchTracker (PieceContext& piece, const EngineSettings& settings)
{
    bool needed = settings.pfOn && settings.layerOn && settings.pfAmount > 0.0f;
    for (const auto& band : settings.bands)
        needed = needed || (band.on && band.track != 0);

    if (needed)
    {
        pitchTracker.process (pitchFeed.data(), piece.numSamples);
        readings.pitchHz = pitchTracker.getPitch();
        readings.pitchConfidence = pitchTracker.getConfidence();
    }

    // The last detected note stays in force while the tracker rests.
    piece.pitch = pitchTracker.getPitch();
    piece.pitchConfidence = pitchTracker.getConfidence();
    piece.followAllowed = piece.pitch > 0.0f && piece.pitchConfidence > 0.3f;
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

    // A negative position (pre-roll) wraps into the pattern as well. After a piece's first slice the step
    // is worked out from that slice's exact place in the pattern where it cannot differ: the position has
    // moved on inside the pattern and stays clear of every step boundary by far more than the rounding of
    // either way.
    const double moved = piece.motionAnchorWrapped + (position - piece.motionAnchorPosition);
    const double steps = moved / piece.stepLength;
    const double margin = 1.0e-6;
    if (shortcutsAllowed && sliceStart > 0 && moved > margin && moved < length - margin
        && steps - std::floor (steps) > margin && std::ceil (steps) - steps > margin)
    {
        piece.motionStep = juce::jlimit (0, engineNumSteps - 1, (int) steps);
    }
    else
    {
        const double wrapped = std::fmod (std::fmod (position, length) + length, length);
        piece.motionStep = juce::jlimit (0, engineNumSteps - 1, (int) (wrapped / piece.stepLength));
        piece.motionAnchorWrapped = wrapped;
        piece.motionAnchorPosition = position;
    }

    const float tau = std::max (settings.motSmooth * (float) piece.stepDuration * 0.5f, 0.0005f);
    piece.motionCoef = 1.0f - cachedExp (motionCoefExp, -(float) sliceLength / ((float) sampleRate * tau));

    readings.currentMotionStep = piece.motionStep;
}

void BandEngine::runResonanceSuppressor (const PieceContext& piece, const EngineSettings& settings)
{
    if (settings.resoOn)
    {
        const ResonanceParams params { settings.resoDepth, settings.resoSharp, settings.resoSelect,
                                       settings.resoLo,    settings.resoHi,    settings.resoAtt,
                                       settings.resoRel,   settings.resoListen, settings.resoLift };
        float* channels[2] = { piece.channels[0], piece.channels[1] };
        resonance.process (channels, piece.numChannels, piece.numSamples, params, readings);
        run.resonanceCleared = false;
        return;
    }

    // Off: the main signal passes undelayed. Once after it switches off, the suppressor forgets what its
    // rings hold, so switching it on again never replays old audio, and its readouts fall to 0.
    if (run.resonanceCleared)
        return;

    resonance.reset();
    clearResonanceReadings();
    readings.resoActivity = 0.0f;
    run.resonanceCleared = true;
}
