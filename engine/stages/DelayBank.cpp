#include "engine/stages/DelayBank.h"
#include "engine/core/BandChoices.h"

#include <algorithm>
#include <cmath>

namespace
{
// Delay times in quarter notes of the "dtime" choices "1/32" to "1 bar".
constexpr double delayQuarterNotes[12] = { 0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5,
                                           0.75, 2.0 / 3.0, 1.0, 1.5, 2.0, 4.0 };

// -2 pi x 7000 Hz: the feedback damping pole, divided by the sample rate.
constexpr float dampingPole = -43982.297f;
} // namespace

void DelayBank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    length = (int32_t) (3.0 * sampleRate) + 4;
    for (auto& line : lines)
        line.assign ((size_t) length, 0.0f);
}

void DelayBank::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    for (int unit = 0; unit < numEffectUnits; ++unit)
    {
        writePos[unit] = 0;
        slotBand[unit] = -1;
        delaySamples[unit] = 0.0f;
        writtenSinceChange[unit] = 0;
    }
}

void DelayBank::assignUnits (PieceContext& piece, const EngineSettings& settings) noexcept
{
    // A unit that changes hands starts silent: no tail of the old band moves to the new one. Its seconds of
    // line are not cleared at once; what was written before the change simply reads as silence.
    assignEffectUnits (settings, BandKind::delay, slotBand, piece.delayUnitOfBand, [this] (int unit)
    {
        writtenSinceChange[unit] = 0;
        delaySamples[unit] = 0.0f;
    });
}

void DelayBank::process (const PieceContext& piece, const BandSlice& slice, const BandSettings& set,
                         BandState& st) noexcept
{
    const int unit = piece.delayUnitOfBand[slice.band];
    if (set.kind != BandKind::delay || unit < 0)
        return;

    const int dl = length;
    const double quarterNotes = delayQuarterNotes[juce::jlimit (0, 11, (int) set.dtime)];
    const float target = juce::jlimit (8.0f, (float) (dl - 4), (float) (quarterNotes * 60.0 / piece.bpm * sampleRate));

    float& delay = delaySamples[unit];
    if (delay <= 0.0f)
        delay = target;

    const float sg = sendGain (st.control.gain, st.control.motionFactor);
    const float fb = juce::jlimit (0.0f, 0.95f, set.dfb);
    const float damp = 1.0f - std::exp (dampingPole / (float) sampleRate);
    const SvfSection region = effectRegion (set.type, slice.liveFreq, st.smoothedQ, 0.3f, sampleRate);
    const bool stereo = piece.numChannels == 2;

    float* lineL = lines[2 * unit].data();
    float* lineR = lines[2 * unit + 1].data();
    float* left = piece.channels[0] + slice.start;
    float* right = piece.channels[1] + slice.start;
    float& zL = st.delayDampState[0];
    float& zR = st.delayDampState[1];
    int write = writePos[unit];
    int32_t& written = writtenSinceChange[unit];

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

    writePos[unit] = write;
}
