#include "engine/core/BandChoices.h"
#include "engine/pipeline/BandEngine.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

// Steady bands: what the band control of a piece can work out once, before or after its slices, instead of
// band by band in every slice. Nothing here changes what is computed, only when.
//
// A band is steady in a piece when smoothing leaves its frequency and Q where they are in every slice of it
// (each smoothing step rounds back to the value it starts from): its detector's constants stay put, so its
// detector runs in lanes kept for the whole piece, before the slices, which take the levels from there.
//
// A steady EQ band whose live gain, filter design and harmonic analysis cannot change in the piece is
// nothing but its fixed filter there (BandControl::holdsInPiece tells whether its control can change
// anything heard): the slices only add that filter to their run, and its control steps (BandControl::
// stepPiece, the same step as in every slice of every other band) and meters run after them.

namespace
{
// True when one smoothing step of `value` towards `target` with step c leaves it where it is.
bool staysPut (float value, float target, float c) noexcept
{
    return sameBits (smoothTowards (value, target, c), value);
}
} // namespace

void BandEngine::planSteadyBands (const PieceContext& piece, const EngineSettings& settings)
{
    auto& plan = steady;
    plan.lanes.count = 0;
    for (auto& made : placedInputMade)
        made[0] = made[1] = false;

    // The slice lengths of this piece: whole slices and the shorter last one, if any.
    const int n = piece.numSamples;
    const int lengths[2] = { std::min (n, engineSliceSize), n % engineSliceSize };

    // The level detector's decibels feed dynamics and punch, and its meter after the piece's last slice.
    bool needDetectorLevel = false;
    for (const auto& set : settings.bands)
        needDetectorLevel = needDetectorLevel || (set.on && ! set.byp && (set.dyn != 0.0f || set.kind == BandKind::transient));

    for (int b = 0; b < engineNumBands; ++b)
    {
        const BandSettings& set = settings.bands[b];
        BandState& st = bands[b];
        plan.laneOfBand[b] = -1;
        plan.filterOnly[b] = plan.addsFilter[b] = false;
        if (! shortcutsAllowed || ! set.on || set.byp || ! st.initialised)
            continue;

        // Smoothing leaves its frequency and Q where they are in every slice of the piece.
        const float logTarget = targetLogFreq (piece, set, st);
        bool steadyBand = true;
        for (const int m : lengths)
            if (m > 0)
            {
                const float c = bandControl.smoothing (set, st, m);
                steadyBand = steadyBand && staysPut (st.smoothedLogFreq, logTarget, c) && staysPut (st.smoothedQ, set.q, c);
            }
        if (! steadyBand)
            continue;

        st.liveFreq = cachedExp (st.cache.liveFreq, st.smoothedLogFreq);
        st.liveG = st.cache.liveG.get (st.liveFreq, [this] (float f) { return prewarpedG (f, sampleRate); });
        plan.laneOfBand[b] = plan.lanes.count;
        addDetector (plan.lanes, piece, set, st, 0);

        plan.filterOnly[b] = isFilterOnly (piece, settings, set, st);
        plan.addsFilter[b] = plan.filterOnly[b] && (piece.numChannels == 2 || set.place != BandPlace::side);
    }

    plan.onlyFilters = true;
    for (int b = 0; b < engineNumBands; ++b)
        plan.onlyFilters = plan.onlyFilters && (plan.filterOnly[b] || ! settings.bands[b].on || settings.bands[b].byp);

    // The steady detectors, slice after slice.
    for (int j = 0, start = 0; start < n; ++j, start += engineSliceSize)
    {
        const int m = std::min (engineSliceSize, n - start);
        const bool withDetectorLevel = needDetectorLevel || start + m >= n;
        plan.withDetectorLevel[j] = withDetectorLevel;
        if (plan.lanes.count == 0)
            continue;

        auto& lanes = plan.lanes;
        lanes.run (m, withDetectorLevel, start);
        for (int l = 0; l < lanes.count; ++l)
        {
            plan.detectorEnvelope[j][l] = lanes.envelope[0][l];
            plan.detectorDb[j][l] = lanes.envelopeDb[0][l];
            plan.transientTarget[j][l] = transientLevelOfDb (lanes.envelopeDb[1][l], lanes.envelopeDb[2][l]);
        }
    }
}

bool BandEngine::isFilterOnly (const PieceContext& piece, const EngineSettings& settings, const BandSettings& set,
                               BandState& st) const noexcept
{
    // Its control changes nothing that is heard from slice to slice, and its design is the one it would
    // make in every slice.
    if (! bandControl.holdsInPiece (settings, set, st, piece.numSamples))
        return false;

    const float liveGain = eqLiveGain (set, st, 1.0f);
    return st.designValid && st.designedType == set.type && st.designedSlope == set.slope
           && sameBits (st.designedFreq, st.liveFreq) && sameBits (st.designedGainDb, liveGain)
           && sameBits (st.designedQ, st.smoothedQ);
}

void BandEngine::takeSteadyDetector (int band, int sliceIndex) noexcept
{
    const int l = steady.laneOfBand[band];
    BandState& st = bands[band];
    st.detectorEnvelope = steady.detectorEnvelope[sliceIndex][l];
    if (steady.withDetectorLevel[sliceIndex])
        st.detectorDb = steady.detectorDb[sliceIndex][l];
    st.transientTarget = steady.transientTarget[sliceIndex][l];
}

void BandEngine::addSteadyFilter (int band, int place, int length) noexcept
{
    BandState& st = bands[band];
    bandFilterRun.add (place, st.cascadeState, st.firstOrderState, st.design, st.design, true, length,
                       st.designSteps, true);
}

void BandEngine::finishSteadyBands (PieceContext& piece, const EngineSettings& settings)
{
    // The control of every slice of the bands that are nothing but their filter, on the steady detector's
    // levels: the same steps as in the slices of every other band. Their live gain and design stay what
    // they are.
    int band[engineNumBands], lane[engineNumBands];
    int count = 0;
    for (int b = 0; b < engineNumBands; ++b)
        if (steady.filterOnly[b])
        {
            band[count] = b;
            lane[count++] = steady.laneOfBand[b];
        }

    if (count > 0)
        bandControl.stepPiece (settings, bands, band, lane, count,
                               { piece.numSamples, steady.motionStep, steady.motionCoef, steady.transientTarget });

    const int n = piece.numSamples;
    const int lastStart = (n - 1) / engineSliceSize * engineSliceSize;
    const int last = lastStart / engineSliceSize;
    for (int k = 0; k < count; ++k)
    {
        const int b = band[k];
        const BandSettings& set = settings.bands[b];
        BandState& st = bands[b];
        takeSteadyDetector (b, last);   // the detector's levels after the piece, as its last slice left them

        publishBandReadings (b, st, eqLiveGain (set, st, st.control.motionFactor), true);

        // What the harmonic analysis keeps of the band (it analyses nothing).
        BandSlice slice;
        slice.band = b;
        slice.start = lastStart;
        slice.length = n - lastStart;
        slice.liveFreq = st.liveFreq;
        slice.liveG = st.liveG;
        harmonicGenerator.analyse (piece, slice, settings, st, dryCopy);
    }

    finishSteadyDetectors();
}

void BandEngine::finishSteadyDetectors() noexcept
{
    // The steady detectors' states after the piece.
    const auto& lanes = steady.lanes;
    for (int b = 0; b < engineNumBands; ++b)
    {
        const int l = steady.laneOfBand[b];
        if (l < 0)
            continue;

        takeDetectorStates (lanes, l, bands[b]);
    }
}
