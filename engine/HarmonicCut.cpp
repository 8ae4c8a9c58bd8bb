/*
 * Cuts overtones out of the main signal for harmonics and saturation bands with negative gain. For
 * each slice, processHarmonicCut has placeHarmonicCutDips design a bell per harmonic and runs the
 * samples through that cascade. The sections are rebuilt every time, while the filter state lives
 * in the band and carries over.
 */
#include "engine/BandChoices.h"
#include "engine/BandEngine.h"
#include "engine/DspMath.h"
#include "engine/HarmonicCut.h"
#include "engine/Placement.h"
#include "engine/SaturationShapes.h"

#include <algorithm>
#include <cmath>

bool bandCutsHarmonics (int kind, float gainDb) noexcept
{
    return (kind == BandKind::harmonics || kind == BandKind::saturation) && gainDb < -0.05f;
}

bool placeHarmonicCutDips (SvfSection (&bells)[numFlavourHarmonics], int kind, int hmode, int character,
                           float freqHz, float gainDb, float motionFactor, float q, double sampleRate) noexcept
{
    float weights[numFlavourHarmonics];
    harmonicFlavourWeights (weights, kind, hmode, character);

    const float sr = (float) sampleRate;
    // The dips are narrower than the band, within limits: q 1 gives 4, q 0.3 gives 2, q 5 gives
    // 16.
    const float bellQ = juce::jlimit (2.0f, 16.0f, 4.0f * q);
    bool anyBell = false;

    for (int j = 0; j < numFlavourHarmonics; ++j)
    {
        const int harmonic = j + 2;
        const float centre = (float) harmonic * freqHz;
        SvfSection& s = bells[j];

        // At 48 kHz, harmonics above 21600 Hz get no bell.
        if (weights[j] < 0.01f || centre > 0.45f * sr)
        {
            s = SvfSection();
            s.m0 = -1.0f;   // skipped
            continue;
        }

        const double fk = std::min (std::max ((double) centre, 5.0), 0.4999 * sampleRate);
        // A is the square root of the dip's linear gain, hence 40 and not 20: weight 1, gain -12
        // dB and motion 1 make -7.2 dB, so A is about 0.66 and the centre gain A x A about 0.44.
        const float A = std::pow (10.0f, weights[j] * gainDb * 0.6f * motionFactor / 40.0f);
        s.g = (float) std::tan (piDouble * fk / sampleRate);
        s.k = 1.0f / (bellQ * A);
        s.m0 = 1.0f;
        s.m1 = s.k * (A * A - 1.0f);
        s.m2 = 0.0f;
        anyBell = true;
    }
    return anyBell;
}

void BandEngine::processHarmonicCut (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    const BandSettings& set = settings.bands[slice.band];
    BandState& st = bands[slice.band];
    if (! bandCutsHarmonics (set.kind, st.control.gain))
        return;

    SvfSection sections[numFlavourHarmonics];
    if (! placeHarmonicCutDips (sections, set.kind, set.hmode, set.character, slice.liveFreq, st.control.gain,
                                st.control.motionFactor, st.smoothedQ, sampleRate))
        return;

    float* left = piece.channels[0] + slice.start;
    float* right = piece.channels[1] + slice.start;
    // With one channel, left and right point at the same samples, so the flag must go along.
    const bool stereo = piece.numChannels == 2;
    auto& state = st.cutState;

    for (int i = 0; i < slice.length; ++i)
        processByPlace (set.place, stereo, left[i], right[i], [&sections, &state] (int ch, float x) {
            return processSvfCascade (sections, state, ch, x);
        });
}
