#include "engine/core/BandChoices.h"
#include "engine/pipeline/BandControlStep.h"
#include "engine/pipeline/BandEngine.h"
#include "engine/detect/DetectorLanes.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

// Band control, once per band and control slice: parameter smoothing, note following, the level and
// transient detectors, the motion factor and the live gain of each band kind.

namespace
{
// Per-sample one-pole coefficient for a time of `scale` x `time` seconds; a time of 0 follows at once. Kept
// per time (the sample rate stays put while the cache lives), so a time that stays put costs no division.
float envelopeCoef (CachedResult& cache, float time, float scale, double sr) noexcept
{
    return cache.get (time, [scale, sr] (float t) { return onePolePole (t * scale, sr); });
}

// Attack and release times in seconds of the level, fast and slow envelope followers.
constexpr float fastTimes[2] = { 0.0003f, 0.025f };
constexpr float slowTimes[2] = { 0.012f, 0.18f };
} // namespace

float BandEngine::sliceSmoothing (const BandSettings& set, BandState& st, int m) const noexcept
{
    // Kept per time constant and slice length.
    const double sr = sampleRate;
    return st.cache.smoothing.get (set.track != 0 ? 0.006f : 0.02f, m,
                                   [m, sr] (float tau) { return 1.0f - onePolePole (tau, sr, m); });
}

float BandEngine::attackPole (CachedResult& cache, float ms, int m) const noexcept
{
    // The pole of an m-sample slice for a time of ms milliseconds, kept per time and slice length.
    const double sr = sampleRate;
    return ms > 0.0f ? cache.get (ms, m, [m, sr] (float t) { return onePolePole (t * 0.001f, sr, m); }) : 0.0f;
}

SliceControl BandEngine::sliceControl (const BandSettings& set, BandState& st, int m, float motionCoef,
                                       float stepValue) const noexcept
{
    SliceControl in;
    in.smoothing = sliceSmoothing (set, st, m);
    in.motionCoef = motionCoef;
    in.stepValue = stepValue;
    in.rise = attackPole (st.cache.attackRise, set.tatk, m);
    in.fall = attackPole (st.cache.attackFall, set.tdec, m);
    return in;
}

void BandEngine::publishBandReadings (int band, const BandState& st, float liveGain, bool lastSlice) noexcept
{
    readings.motionFactor[band] = st.motionFactor;
    readings.liveGainDb[band] = liveGain;
    readings.liveFreqHz[band] = st.liveFreq;
    readings.attackLevel[band] = st.attackLevel;
    if (lastSlice)
        readings.detectorDb[band] = st.detectorDb;
}

void BandEngine::takeDetectorStates (const DetectorLanes& lanes, int lane, BandState& st) noexcept
{
    st.detectorState[0] = lanes.ic1eq[lane];
    st.detectorState[1] = lanes.ic2eq[lane];
    st.detectorEnvelope = lanes.envelope[0][lane];
    st.fastEnvelope = lanes.envelope[1][lane];
    st.slowEnvelope = lanes.envelope[2][lane];
}

const float* BandEngine::placedInput (const PieceContext& piece, int source, int place) noexcept
{
    const float* left = source == 1 ? piece.sidechain[0] : dryCopy.getReadPointer (0);
    const float* right = source == 1 ? piece.sidechain[1] : dryCopy.getReadPointer (1);
    if (place == BandPlace::left)
        return left;
    if (place == BandPlace::right)
        return right;

    const int kind = place == BandPlace::side ? 1 : 0;
    float* out = placedInputs[source][kind];
    if (! placedInputMade[source][kind])
    {
        for (int i = 0; i < piece.numSamples; ++i)
            out[i] = placeInput (place, left[i], right[i]);
        placedInputMade[source][kind] = true;
    }
    return out;
}

float BandEngine::targetLogFreq (const PieceContext& piece, const BandSettings& set, BandState& st) const noexcept
{
    // The followed note's multiple while a note is held, else the set frequency.
    float freq = set.freq;
    if (set.track != 0 && piece.followAllowed)
        freq = juce::jlimit (20.0f, 20000.0f, (float) set.track * piece.pitch);
    freq = std::max (10.0f, std::min ((float) (0.49 * sampleRate), freq));
    return st.cache.logFreq.get (freq, [] (float f) { return std::log (f); });
}

void BandEngine::addDetector (DetectorLanes& lanes, const PieceContext& piece, const BandSettings& set,
                              BandState& st, int offset) noexcept
{
    auto& cache = st.cache;
    const float times[3][2] = { { set.att, set.rel }, { fastTimes[0], fastTimes[1] }, { slowTimes[0], slowTimes[1] } };
    const float scales[3] = { 0.001f, 1.0f, 1.0f };   // the level follower's times are in ms
    float attack[3], release[3];
    for (int f = 0; f < 3; ++f)
    {
        attack[f] = envelopeCoef (cache.followers[f][0], times[f][0], scales[f], sampleRate);
        release[f] = envelopeCoef (cache.followers[f][1], times[f][1], scales[f], sampleRate);
    }

    const float envelopes[3] = { st.detectorEnvelope, st.fastEnvelope, st.slowEnvelope };
    auto& detector = cache.detector;
    if (! detector.valid || detector.type != set.type || ! sameBits (detector.g, st.liveG)
        || ! sameBits (detector.q, st.smoothedQ))
    {
        detector = { true, set.type, st.liveG, st.smoothedQ,
                     svfStepCoefs (regionSectionPrewarped (set.type, st.liveG, st.smoothedQ, 0.5f)) };
    }

    // Detectors listen to the unprocessed input (or the sidechain), never to what earlier bands made.
    const bool keyed = set.sc && piece.hasSidechain;
    lanes.add (detector.coefs, st.detectorState, envelopes, attack, release,
               placedInput (piece, keyed ? 1 : 0, set.place) + offset);
}

void BandEngine::controlBands (const PieceContext& piece, int start, int length, const EngineSettings& settings)
{
    const int m = length;
    const int sliceIndex = start / engineSliceSize;

    DetectorLanes lanes;
    int laneOfBand[engineNumBands];
    jassert (m <= DetectorLanes::maxSamples);
    numControlledBands = 0;

    for (int b = 0; b < engineNumBands; ++b)
    {
        const BandSettings& set = settings.bands[b];
        BandState& st = bands[b];
        laneOfBand[b] = -1;

        if (! set.on)
        {
            if (st.initialised)
            {
                bandFilterRun.flush();   // the band's held samples run on its states before they are cleared
                st.resetKeepingOversampler();
            }
            st.controlled = false;
            continue;
        }

        if (set.byp)
        {
            st.designValid = false;
            readings.liveGainDb[b] = 0.0f;
            st.controlled = false;
            continue;
        }

        st.controlled = true;
        controlledBands[numControlledBands++] = b;

        // A band that is nothing but its fixed filter is controlled after the piece (SteadyBands.cpp).
        if (steady.filterOnly[b])
            continue;

        const int steadyLane = steady.laneOfBand[b];

        // Frequency and Q move before the detector runs; the rest of the band's values glide in its
        // control step (controlBand). In the band's first slice nothing glides.
        st.glides = st.initialised;
        if (! st.initialised)
        {
            st.initialised = true;
            st.smoothedLogFreq = targetLogFreq (piece, set, st);
            st.smoothedQ = set.q;
        }
        else if (steadyLane < 0)
        {
            // A steady band's frequency and Q stay where they are (planSteadyBands made sure).
            const float c = sliceSmoothing (set, st, m);
            st.smoothedLogFreq = smoothTowards (st.smoothedLogFreq, targetLogFreq (piece, set, st), c);
            st.smoothedQ = smoothTowards (st.smoothedQ, set.q, c);
        }

        // A steady band's live frequency was worked out and its detector run for the whole piece.
        if (steadyLane >= 0)
        {
            takeSteadyDetector (b, sliceIndex);
            continue;
        }

        st.liveFreq = cachedExp (st.cache.liveFreq, st.smoothedLogFreq);
        st.liveG = st.cache.liveG.get (st.liveFreq, [this] (float f) { return prewarpedG (f, sampleRate); });
        laneOfBand[b] = lanes.count;
        addDetector (lanes, piece, set, st, start);
    }

    if (lanes.count == 0)
        return;

    // The level detector's decibels feed dynamics and punch, and its meter after the piece's last slice.
    const bool withDetectorLevel = steady.withDetectorLevel[sliceIndex];
    lanes.run (m, withDetectorLevel);

    for (int b = 0; b < engineNumBands; ++b)
    {
        const int l = laneOfBand[b];
        if (l < 0)
            continue;

        BandState& st = bands[b];
        takeDetectorStates (lanes, l, st);
        if (withDetectorLevel)
            st.detectorDb = lanes.envelopeDb[0][l];
        st.transientTarget = transientLevelOfDb (lanes.envelopeDb[1][l], lanes.envelopeDb[2][l]);
    }
}

bool BandEngine::controlBand (const PieceContext& piece, BandSlice& slice, const EngineSettings& settings)
{
    const int b = slice.band;
    const BandSettings& set = settings.bands[b];
    BandState& st = bands[b];
    const int m = slice.length;

    if (! st.controlled)
        return false;

    slice.liveFreq = st.liveFreq;
    slice.liveG = st.liveG;

    slice.previousMotionFactor = st.motionFactor;
    const float stepValue = motionStepsOf (settings, set)[piece.motionStep];
    stepBandControl (set, st, sliceControl (set, st, m, piece.motionCoef, stepValue), st.glides);

    // Effective shape and place: width and transient bands shape with shelves or a bell, width works on
    // the side signal.
    const int kind = set.kind;
    const bool shelf = set.type == BandFilterType::lowShelf || set.type == BandFilterType::highShelf;
    slice.effectivePlace = kind == BandKind::width ? (int) BandPlace::side : set.place;
    slice.effectiveType = (kind == BandKind::width || kind == BandKind::transient)
                              ? (shelf ? set.type : (int) BandFilterType::bell)
                              : set.type;
    slice.filtered = kind == BandKind::eq || kind == BandKind::transient
                     || (kind == BandKind::width && piece.numChannels == 2);
    if (! slice.filtered)
        st.designValid = false;

    const float a = st.attackLevel;
    const float mf = st.motionFactor;
    const float gain = st.smoothedGain;
    const float sustain = st.smoothedSustain;
    float liveGain = 0.0f;

    switch (kind)
    {
        case BandKind::eq: liveGain = eqLiveGain (set, st, mf); break;

        case BandKind::transient:
            if (set.tmode == TransientMode::punch)
            {
                // Punch: lift attacks, lower the sustain after them, then remove the power-weighted mean
                // so the band keeps its overall loudness.
                const double sr = sampleRate;
                const auto slicePole = [m, sr] (float seconds) { return onePolePole (seconds, sr, m); };
                const float c1 = 1.0f - st.cache.punchSlow.get (0.35f, m, slicePole);
                const float c2 = 1.0f - st.cache.punchWeight.get (0.6f, m, slicePole);
                if (st.punchSlowLevel < -150.0f)
                    st.punchSlowLevel = st.detectorDb;
                st.punchSlowLevel += (st.detectorDb - st.punchSlowLevel) * c1;

                const float x = std::min (0.75f * std::max (0.0f, st.detectorDb - st.punchSlowLevel + 4.0f),
                                          std::max (0.0f, -sustain));
                const float g = a * gain - (1.0f - a) * x;
                const float p = std::pow (10.0f, g * 0.1f) * st.detectorEnvelope * st.detectorEnvelope;
                st.punchWeightedGain += (g * p - st.punchWeightedGain) * c2;
                st.punchWeight += (p - st.punchWeight) * c2;
                if (st.punchWeight > 1.0e-12f)
                    st.punchMean = st.punchWeightedGain / st.punchWeight;

                liveGain = (g - st.punchMean) * mf;
            }
            else
            {
                liveGain = (a * gain + (1.0f - a) * sustain) * mf;
            }
            break;

        case BandKind::width:  liveGain = gain * mf; break;
        case BandKind::delay:
        case BandKind::reverb: liveGain = gain; break; // the send applies the motion factor itself
        default:               break;                 // harmonic kinds do not shape the main signal
    }

    slice.liveGainDb = liveGain;
    publishBandReadings (b, st, liveGain, slice.start + m >= piece.numSamples);
    return true;
}
