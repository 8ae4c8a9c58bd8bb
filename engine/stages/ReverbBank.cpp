/*
 * Adds reverberation of a band's filtered region to the signal it came from. For a piece,
 * assignUnits settles which band owns which reverb and updates its parameters; process then looks
 * the unit up and runs region filter, pre-delay and reverb before adding the result. Delay lines,
 * write positions and unit ownership carry over between calls, so prepare and then reset must come
 * before any audio.
 */
#include "engine/stages/ReverbBank.h"
#include "engine/core/BandChoices.h"

#include <algorithm>

void ReverbBank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // At 48 kHz this gives 9600 + 4 = 9604 samples. Write positions are not touched here, so
    // without a following reset one could lie outside a line that has become shorter.
    preDelayLength = (int32_t) (0.2 * sampleRate) + 4;
    for (auto& line : preDelayLines)
        line.assign ((size_t) preDelayLength, 0.0f);

    for (auto& reverb : reverbs)
        reverb.setSampleRate (sampleRate);
}

void ReverbBank::reset() noexcept
{
    for (auto& line : preDelayLines)
        std::fill (line.begin(), line.end(), 0.0f);

    for (int unit = 0; unit < numEffectUnits; ++unit)
    {
        preDelayWritePos[unit] = 0;
        slotBand[unit] = -1;
        reverbs[unit].reset();
        // Back to the parameters of a new reverb, unsmoothed (same rate: nothing is reallocated).
        params[unit] = juce::Reverb::Parameters();
        reverbs[unit].setParameters (params[unit]);
        // Has to follow setParameters, because setting the rate ends the parameter ramps at their
        // targets.
        reverbs[unit].setSampleRate (sampleRate);
    }
}

void ReverbBank::assignUnits (PieceContext& piece, const EngineSettings& settings) noexcept
{
    // A unit that changes hands starts silent: no tail of the old band moves to the new one.
    assignEffectUnits (settings, BandKind::reverb, slotBand, piece.reverbUnitOfBand, [this] (int unit)
    {
        reverbs[unit].reset();
        // The write position can stay where it is, since the whole line is now zero.
        std::fill (preDelayLines[2 * unit].begin(), preDelayLines[2 * unit].end(), 0.0f);
        std::fill (preDelayLines[2 * unit + 1].begin(), preDelayLines[2 * unit + 1].end(), 0.0f);
    });

    // Parameters reach a reverb only when they change.
    for (int unit = 0; unit < numEffectUnits; ++unit)
    {
        if (slotBand[unit] < 0)
            continue;

        const auto& band = settings.bands[slotBand[unit]];
        juce::Reverb::Parameters p;
        p.roomSize = juce::jlimit (0.0f, 0.97f, band.rsize);
        p.damping = juce::jlimit (0.0f, 1.0f, band.rdamp);
        p.wetLevel = 0.3333333f;
        // No dry signal from the reverb: process adds its output to audio that still holds the dry
        // sound.
        p.dryLevel = 0.0f;
        p.width = 1.0f;
        p.freezeMode = 0.0f;

        auto& cached = params[unit];
        // Width and freezeMode are constants equal to JUCE's defaults, so they need no comparison.
        // After a reset the default dry level of 0.4 differs from 0, which forces the first
        // update.
        if (p.roomSize != cached.roomSize || p.damping != cached.damping
            || p.wetLevel != cached.wetLevel || p.dryLevel != cached.dryLevel)
        {
            reverbs[unit].setParameters (p);
            cached = p;
        }
    }
}

void ReverbBank::process (const PieceContext& piece, const BandSlice& slice, const BandSettings& set,
                          BandState& st) noexcept
{
    const int unit = piece.reverbUnitOfBand[slice.band];
    if (set.kind != BandKind::reverb || unit < 0)
        return;

    const int rl = preDelayLength;
    const int pd = juce::jlimit (0, rl - 2, (int) (sampleRate * set.rpre * 0.001));
    const float sg = sendGain (st.control.gain, st.control.motionFactor);
    const SvfSection region = effectRegion (set.type, slice.liveFreq, st.smoothedQ, 0.3f, sampleRate);
    const bool stereo = piece.numChannels == 2;
    // The send buffers hold 64 samples, so callers must keep slices within that length.
    const int m = std::min (slice.length, maxSlice);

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
        sendLeft[i] = lineL[read];
        sendRight[i] = lineR[read];
        write = (write + 1) % rl;
    }

    preDelayWritePos[unit] = write;
    reverbs[unit].processStereo (sendLeft, sendRight, m);

    for (int i = 0; i < m; ++i)
    {
        if (stereo)
        {
            // The gain scales the reverb's output rather than its input, so a change also acts on
            // a tail already ringing.
            left[i] += sendLeft[i] * sg;
            right[i] += sendRight[i] * sg;
        }
        else
        {
            left[i] += (sendLeft[i] + sendRight[i]) * 0.5f * sg;
        }
    }
}
