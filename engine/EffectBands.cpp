#include "engine/BandChoices.h"
#include "engine/BandEngine.h"

#include <algorithm>
#include <cmath>

// Width, delay and reverb bands: a Haas delay on the right channel inside the band's region, and sends
// from the band's region into four shared tempo-synced delay units and four reverb units.

namespace
{
constexpr int numEffectUnits = 4;

// Delay times in quarter notes of the "dtime" choices "1/32" to "1 bar".
constexpr double delayQuarterNotes[12] = { 0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5,
                                           0.75, 2.0 / 3.0, 1.0, 1.5, 2.0, 4.0 };

// -2 pi x 7000 Hz: the feedback damping pole, divided by the sample rate.
constexpr float dampingPole = -43982.297f;

// Region filter of the effect sends: shelves pick the low or high part, every other type a unity-peak
// band-pass with its Q floored at minQ.
SvfSection effectRegion (int type, float freqHz, float q, float minQ, double sampleRate) noexcept
{
    const bool shelf = type == BandFilterType::lowShelf || type == BandFilterType::highShelf;
    return regionSection (shelf ? type : (int) BandFilterType::bell, freqHz, q, minQ, sampleRate);
}

float regionStep (const SvfSection& s, float x, float (&state)[2]) noexcept
{
    return svfSectionStep (s, x, state[0], state[1]);
}

// Gain of what a send returns: nothing at -29.9 dB and below, the band gain (at most +6 dB) otherwise.
float sendGain (float gainDb, float motionFactor) noexcept
{
    if (gainDb <= -29.9f)
        return 0.0f;
    return std::pow (10.0f, std::min (gainDb, 6.0f) * 0.05f) * motionFactor;
}

// Hands the units, in band order, to the first bands of the given kind that are on (bypassed ones too).
// onNewBand runs for each unit whose band changes; units left over are freed.
template <typename OnNewBand>
void assignUnits (const EngineSettings& settings, int kind, int32_t (&slotBand)[numEffectUnits],
                  int (&unitOfBand)[engineNumBands], OnNewBand&& onNewBand)
{
    int unit = 0;
    for (int b = 0; b < engineNumBands && unit < numEffectUnits; ++b)
    {
        const auto& band = settings.bands[b];
        if (! band.on || band.kind != kind)
            continue;

        if (slotBand[unit] != b)
        {
            onNewBand (unit);
            slotBand[unit] = b;
        }

        unitOfBand[b] = unit++;
    }

    for (; unit < numEffectUnits; ++unit)
        slotBand[unit] = -1;
}
} // namespace

void BandEngine::assignEffectUnits (PieceContext& piece, const EngineSettings& settings)
{
    // A unit that changes hands starts silent: no tail of the old band moves to the new one. Its seconds of
    // line are not cleared at once; what was written before the change simply reads as silence.
    assignUnits (settings, BandKind::delay, delaySlotBand, piece.delayUnitOfBand, [this] (int unit)
    {
        delayWrittenSinceChange[unit] = 0;
        delaySamples[unit] = 0.0f;
    });

    assignUnits (settings, BandKind::reverb, reverbSlotBand, piece.reverbUnitOfBand, [this] (int unit)
    {
        reverbs[unit].reset();
        std::fill (preDelayLines[2 * unit].begin(), preDelayLines[2 * unit].end(), 0.0f);
        std::fill (preDelayLines[2 * unit + 1].begin(), preDelayLines[2 * unit + 1].end(), 0.0f);
    });

    // Parameters reach a reverb only when they change.
    for (int unit = 0; unit < numEffectUnits; ++unit)
    {
        if (reverbSlotBand[unit] < 0)
            continue;

        const auto& band = settings.bands[reverbSlotBand[unit]];
        juce::Reverb::Parameters params;
        params.roomSize = juce::jlimit (0.0f, 0.97f, band.rsize);
        params.damping = juce::jlimit (0.0f, 1.0f, band.rdamp);
        params.wetLevel = 0.3333333f;
        params.dryLevel = 0.0f;
        params.width = 1.0f;
        params.freezeMode = 0.0f;

        auto& cached = reverbParams[unit];
        if (params.roomSize != cached.roomSize || params.damping != cached.damping
            || params.wetLevel != cached.wetLevel || params.dryLevel != cached.dryLevel)
        {
            reverbs[unit].setParameters (params);
            cached = params;
        }
    }
}

void BandEngine::processWidthStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    const auto& set = settings.bands[slice.band];
    if (set.kind != BandKind::width || piece.numChannels != 2 || ! (set.haas > 0.05f))
        return;

    BandState& st = bands[slice.band];
    const int hl = haasLength;
    const int d = juce::jlimit (1, hl - 2, (int) (sampleRate * set.haas * 0.001));
    const float w = juce::jlimit (0.0f, 1.0f, st.motionFactor);
    const SvfSection region = effectRegion (set.type, slice.liveFreq, st.smoothedQ, 0.4f, sampleRate);

    // Only the right channel's region is delayed; the left channel stays as the band filter left it.
    float* line = haasLines.data() + (size_t) slice.band * (size_t) hl;
    float* right = piece.channels[1] + slice.start;
    int index = st.haasWriteIndex;

    for (int i = 0; i < slice.length; ++i)
    {
        const float y = regionStep (region, right[i], st.haasFilterState);
        line[index] = y;
        const float r = line[(index + hl - d) % hl];
        index = (index + 1) % hl;
        right[i] += (r - y) * w;
    }

    st.haasWriteIndex = index;
}

void BandEngine::processDelayStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    const auto& set = settings.bands[slice.band];
    const int unit = piece.delayUnitOfBand[slice.band];
    if (set.kind != BandKind::delay || unit < 0)
        return;

    BandState& st = bands[slice.band];
    const int dl = delayLength;
    const double quarterNotes = delayQuarterNotes[juce::jlimit (0, 11, (int) set.dtime)];
    const float target = juce::jlimit (8.0f, (float) (dl - 4), (float) (quarterNotes * 60.0 / piece.bpm * sampleRate));

    float& delay = delaySamples[unit];
    if (delay <= 0.0f)
        delay = target;

    const float sg = sendGain (st.smoothedGain, st.motionFactor);
    const float fb = juce::jlimit (0.0f, 0.95f, set.dfb);
    const float damp = 1.0f - std::exp (dampingPole / (float) sampleRate);
    const SvfSection region = effectRegion (set.type, slice.liveFreq, st.smoothedQ, 0.3f, sampleRate);
    const bool stereo = piece.numChannels == 2;

    float* lineL = delayLines[2 * unit].data();
    float* lineR = delayLines[2 * unit + 1].data();
    float* left = piece.channels[0] + slice.start;
    float* right = piece.channels[1] + slice.start;
    float& zL = st.delayDampState[0];
    float& zR = st.delayDampState[1];
    int write = delayWritePos[unit];
    int32_t& written = delayWrittenSinceChange[unit];

    // Whether line position `index` was written since the unit changed hands: the last `written` positions
    // before `write` were (the position at `write` itself only once the whole line was).
    auto current = [&write, &written, dl] (int index) noexcept {
        const int age = write - index;
        return (age > 0 ? age : age + dl) <= written;
    };

    for (int i = 0; i < slice.length; ++i)
    {
        // A tempo change glides the delay instead of jumping.
        delay += (target - delay) * 0.0005f;

        double p = write - (double) delay;
        if (p < 0.0)
            p += dl;
        const int i0 = (int) p;
        const int i1 = i0 + 1 < dl ? i0 + 1 : 0;
        const float frac = (float) (p - i0);
        const bool whole = written >= dl;
        const float l0 = whole || current (i0) ? lineL[i0] : 0.0f;
        const float l1 = whole || current (i1) ? lineL[i1] : 0.0f;
        const float r0 = whole || current (i0) ? lineR[i0] : 0.0f;
        const float r1 = whole || current (i1) ? lineR[i1] : 0.0f;
        const float dL = l0 + (l1 - l0) * frac;
        const float dR = r0 + (r1 - r0) * frac;

        const float sL = regionStep (region, left[i], st.delaySendState[0]);
        const float sR = stereo ? regionStep (region, right[i], st.delaySendState[1]) : sL;

        // Damping darkens the repeats only: what is heard is read before it.
        zL += (dL - zL) * damp;
        zR += (dR - zR) * damp;

        if (set.dpp)
        {
            lineL[write] = (sL + sR) * 0.5f + zR * fb;
            lineR[write] = zL * fb;
        }
        else
        {
            lineL[write] = sL + zL * fb;
            lineR[write] = sR + zR * fb;
        }

        write = write + 1 < dl ? write + 1 : 0;
        if (! whole)
            ++written;

        // The lines always take the full send; the band gain sets only what is heard.
        left[i] += sg * dL;
        if (stereo)
            right[i] += sg * dR;
    }

    delayWritePos[unit] = write;
}

void BandEngine::processReverbStage (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    const auto& set = settings.bands[slice.band];
    const int unit = piece.reverbUnitOfBand[slice.band];
    if (set.kind != BandKind::reverb || unit < 0)
        return;

    BandState& st = bands[slice.band];
    const int rl = preDelayLength;
    const int pd = juce::jlimit (0, rl - 2, (int) (sampleRate * set.rpre * 0.001));
    const float sg = sendGain (st.smoothedGain, st.motionFactor);
    const SvfSection region = effectRegion (set.type, slice.liveFreq, st.smoothedQ, 0.3f, sampleRate);
    const bool stereo = piece.numChannels == 2;
    const int m = slice.length;

    float* lineL = preDelayLines[2 * unit].data();
    float* lineR = preDelayLines[2 * unit + 1].data();
    float* left = piece.channels[0] + slice.start;
    float* right = piece.channels[1] + slice.start;
    int write = preDelayWritePos[unit];

    for (int i = 0; i < m; ++i)
    {
        const float sL = regionStep (region, left[i], st.reverbSendState[0]);
        const float sR = stereo ? regionStep (region, right[i], st.reverbSendState[1]) : sL;
        lineL[write] = sL;
        lineR[write] = sR;

        // A pre-delay of 0 passes the sample just written.
        const int read = (write - pd + rl) % rl;
        reverbSendLeft[i] = lineL[read];
        reverbSendRight[i] = lineR[read];
        write = (write + 1) % rl;
    }

    preDelayWritePos[unit] = write;
    reverbs[unit].processStereo (reverbSendLeft, reverbSendRight, m);

    for (int i = 0; i < m; ++i)
    {
        if (stereo)
        {
            left[i] += reverbSendLeft[i] * sg;
            right[i] += reverbSendRight[i] * sg;
        }
        else
        {
            left[i] += (reverbSendLeft[i] + reverbSendRight[i]) * 0.5f * sg;
        }
    }
}
