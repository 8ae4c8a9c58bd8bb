#include "engine/core/BandChoices.h"
#include "engine/pipeline/BandControl.h"
#include "engine/pipeline/BandEngine.h"
#include "engine/detect/DetectorLanes.h"
#include "engine/core/DspMath.h"
#include "engine/stages/HarmonicGenerator.h"

#include <algorithm>
#include <cmath>

// Band control, once per band and control slice: parameter smoothing, note following, the level and
// transient detectors, the motion factor and the live gain of each band kind. BandControl takes the control
// step of every band (per slice, and after the piece for the bands that are nothing but their filter) and
// tells whether that step can change what is heard of a band in a piece; BandEngine moves frequency and
// Q, runs the detectors and works out the live values around it.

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

float BandControl::smoothing (const BandSettings& set, BandState& st, int m) const noexcept
{
    const double sr = sampleRate;
    return st.cache.smoothing.get (set.track != 0 ? 0.006f : 0.02f, m,
                                   [m, sr] (float tau) { return 1.0f - onePolePole (tau, sr, m); });
}

float BandControl::attackPole (CachedResult& cache, float ms, int m) const noexcept
{
    // The pole of an m-sample slice for a time of ms milliseconds, kept per time and slice length.
    const double sr = sampleRate;
    return ms > 0.0f ? cache.get (ms, m, [m, sr] (float t) { return onePolePole (t * 0.001f, sr, m); }) : 0.0f;
}

BandControlInputs BandControl::pieceInputs (const BandSettings& set, BandState& st, int m, bool glide) const noexcept
{
    // Every field is given (one left out does not compile); the slice's own come from withSlice.
    return { set.gain, set.harm, set.sus, smoothing (set, st, m), glide, set.mot, 0.0f, 0.0f, 0.0f,
             attackPole (st.cache.attackRise, set.tatk, m), attackPole (st.cache.attackFall, set.tdec, m) };
}

void BandControl::step (const EngineSettings& settings, const BandSettings& set, BandState& st, int m, int motionStep,
                        float motionCoef) const noexcept
{
    stepBandControl (st.control, withSlice (pieceInputs (set, st, m, st.control.glides),
                                            motionStepsOf (settings, set)[motionStep], motionCoef, st.transientTarget));
}

bool BandControl::holds (const BandControlInputs& in, const BandControlState& now, const LiveGainReads& reads,
                         const float* pattern, bool layerOn, float harmonicAmount) noexcept
{
    // Every input of the step is named here, so that one added to BandControlInputs is not left out of
    // this test: each says whether a step on it can change what is heard of the band.
    const auto& [gain, harm, sustain, smoothing, glide, motion, stepValue, motionCoef, transient, rise, fall] = in;

    // The smoothed gain is heard: it stays where it is.
    if (! sameBits (glideTowards (now.gain, gain, smoothing, glide), now.gain))
        return false;

    // The smoothed harm is heard by the harmonic layer only, which must take no harmonics from the band.
    if (layerOn && (! sameBits (glideTowards (now.harm, harm, smoothing, glide), now.harm)
                    || harmonicsHeard (true, harmonicAmount)))
        return false;

    // The smoothed sustain: an EQ band's sound does not read it.
    static_cast<void> (sustain);

    // The transient level and the attack follower's poles move the attack level, heard where the live gain
    // reads it.
    static_cast<void> (transient), static_cast<void> (rise), static_cast<void> (fall);
    if (reads.attackLevel)
        return false;

    // The motion factor 1 - motion x (1 - step) stays 1 without motion, whatever pattern value the step
    // glides to and how fast, as long as the step stays finite (0 x infinity would not be 0): every value of
    // the pattern is.
    static_cast<void> (stepValue), static_cast<void> (motionCoef);
    if (motion != 0.0f || ! std::isfinite (now.step))
        return false;
    for (int k = 0; k < engineNumSteps; ++k)
        if (! std::isfinite (pattern[k]))
            return false;
    return true;
}

bool BandControl::holdsInPiece (const EngineSettings& settings, const BandSettings& set, BandState& st,
                                int n) const noexcept
{
    // The live gain reads the detector's level beside what the step moves.
    const LiveGainReads reads = eqLiveGainReads (set);
    if (set.kind != BandKind::eq || ! st.initialised || reads.detectorLevel)
        return false;

    // The piece's slice lengths: whole slices and the shorter last one, if any. An initialised band glides
    // in every slice.
    const int lengths[2] = { std::min (n, engineSliceSize), n % engineSliceSize };
    for (const int m : lengths)
        if (m > 0
            && ! holds (pieceInputs (set, st, m, true), st.control, reads, motionStepsOf (settings, set),
                        settings.layerOn, harmonicAmountOf (set, st)))
            return false;
    return true;
}

void BandControl::stepPiece (const EngineSettings& settings, BandState* bands, const int* band, const int* lane,
                             int count, const PieceSlices& slices) const noexcept
{
    constexpr int maxBands = engineNumBands;
    jassert (count <= maxBands);
    const int n = slices.numSamples;
    const int wholeLength = std::min (n, engineSliceSize);
    const int lastStart = (n - 1) / engineSliceSize * engineSliceSize;
    const int lastLength = n - lastStart;

    // The values the steps move and the inputs of the piece's whole and last slices, one array each across
    // the bands.
    struct Lane
    {
        float &gain, &harm, &sustain, &step, &attack, &motionFactor;
    };
    alignas (32) float gain[maxBands], harm[maxBands], sustain[maxBands], step[maxBands], attack[maxBands];
    alignas (32) float motionFactor[maxBands], stepValue[maxBands], transient[maxBands];
    struct InputLanes
    {
        alignas (32) float gain[maxBands], harm[maxBands], sustain[maxBands], smoothing[maxBands];
        alignas (32) float motion[maxBands], rise[maxBands], fall[maxBands];
    } inputs[2];
    const float* patterns[maxBands];

    for (int k = 0; k < count; ++k)
    {
        const BandSettings& set = settings.bands[band[k]];
        BandState& st = bands[band[k]];
        patterns[k] = motionStepsOf (settings, set);
        gain[k] = st.control.gain;
        harm[k] = st.control.harm;
        sustain[k] = st.control.sustain;
        step[k] = st.control.step;
        attack[k] = st.control.attack;
        for (int w = 0; w < 2; ++w)
        {
            // Every field is named (one added to BandControlInputs does not compile here until it has a
            // lane); the slice's own come from the slice below.
            const auto [gainTo, harmTo, sustainTo, smoothing, glide, motion, stepValueOfSlice, motionCoefOfSlice,
                        transientOfSlice, rise, fall] = pieceInputs (set, st, w == 0 ? wholeLength : lastLength, true);
            static_cast<void> (stepValueOfSlice), static_cast<void> (motionCoefOfSlice), static_cast<void> (transientOfSlice);
            jassert (glide);   // a band controlled after its piece is initialised
            auto& lanes = inputs[w];
            lanes.gain[k] = gainTo;
            lanes.harm[k] = harmTo;
            lanes.sustain[k] = sustainTo;
            lanes.smoothing[k] = smoothing;
            lanes.motion[k] = motion;
            lanes.rise[k] = rise;
            lanes.fall[k] = fall;
        }
    }

    for (int j = 0, start = 0; start < n; ++j, start += engineSliceSize)
    {
        const auto& lanes = inputs[start == lastStart ? 1 : 0];
        const float motionCoef = slices.motionCoef[j];
        for (int k = 0; k < count; ++k)
        {
            stepValue[k] = patterns[k][slices.motionStep[j]];
            transient[k] = slices.transient[j][lane[k]];
        }

        // Every field is given (one left out does not compile).
        for (int k = 0; k < count; ++k)
            stepBandControl (Lane { gain[k], harm[k], sustain[k], step[k], attack[k], motionFactor[k] },
                             BandControlInputs { lanes.gain[k], lanes.harm[k], lanes.sustain[k], lanes.smoothing[k],
                                                 true, lanes.motion[k], stepValue[k], motionCoef, transient[k],
                                                 lanes.rise[k], lanes.fall[k] });
    }

    for (int k = 0; k < count; ++k)
    {
        BandControlState& c = bands[band[k]].control;
        c.gain = gain[k];
        c.harm = harm[k];
        c.sustain = sustain[k];
        c.step = step[k];
        c.attack = attack[k];
        c.motionFactor = motionFactor[k];
    }
}

void BandEngine::publishBandReadings (int band, const BandState& st, float liveGain, bool lastSlice) noexcept
{
    readings.motionFactor[band] = st.control.motionFactor;
    readings.liveGainDb[band] = liveGain;
    readings.liveFreqHz[band] = st.liveFreq;
    readings.attackLevel[band] = st.control.attack;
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
        st.control.glides = st.initialised;
        if (! st.initialised)
        {
            st.initialised = true;
            st.smoothedLogFreq = targetLogFreq (piece, set, st);
            st.smoothedQ = set.q;
        }
        else if (steadyLane < 0)
        {
            // A steady band's frequency and Q stay where they are (planSteadyBands made sure).
            const float c = bandControl.smoothing (set, st, m);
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

    slice.previousMotionFactor = st.control.motionFactor;
    bandControl.step (settings, set, st, m, piece.motionStep, piece.motionCoef);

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

    const float a = st.control.attack;
    const float mf = st.control.motionFactor;
    const float gain = st.control.gain;
    const float sustain = st.control.sustain;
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
