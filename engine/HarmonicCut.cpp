#include "engine/BandChoices.h"
#include "engine/BandEngine.h"
#include "engine/DspMath.h"
#include "engine/Placement.h"
#include "engine/SaturationShapes.h"

#include <algorithm>
#include <cmath>

// Cut mode of Harmonics and Saturation bands with a negative gain: instead of adding overtones, the band
// cuts the harmonics 2 to 6 of its frequency out of the main signal with a cascade of narrow bells, each as
// deep as the harmonic's weight.

void BandEngine::processHarmonicCut (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    const BandSettings& set = settings.bands[slice.band];
    BandState& st = bands[slice.band];
    const float gain = st.smoothedGain;

    if ((set.kind != BandKind::harmonics && set.kind != BandKind::saturation) || ! (gain < -0.05f))
        return;

    float weights[numFlavourHarmonics];
    harmonicFlavourWeights (weights, set.kind, set.hmode, set.character);

    const float sr = (float) sampleRate;
    const float q = juce::jlimit (2.0f, 16.0f, 4.0f * st.smoothedQ);
    SvfSection sections[5];
    bool anyBell = false;

    for (int j = 0; j < numFlavourHarmonics; ++j)
    {
        const int harmonic = j + 2;
        const float centre = (float) harmonic * slice.liveFreq;
        SvfSection& s = sections[j];

        if (weights[j] < 0.01f || centre > 0.45f * sr)
        {
            s.m0 = -1.0f;   // skipped
            continue;
        }

        const double fk = std::min (std::max ((double) centre, 5.0), 0.4999 * sampleRate);
        const float A = std::pow (10.0f, weights[j] * gain * 0.6f * st.motionFactor / 40.0f);
        s.g = (float) std::tan (piDouble * fk / sampleRate);
        s.k = 1.0f / (q * A);
        s.m0 = 1.0f;
        s.m1 = s.k * (A * A - 1.0f);
        s.m2 = 0.0f;
        anyBell = true;
    }

    if (! anyBell)
        return;

    float* left = piece.channels[0] + slice.start;
    float* right = piece.channels[1] + slice.start;
    const bool stereo = piece.numChannels == 2;
    auto& state = st.cutState;

    for (int i = 0; i < slice.length; ++i)
        processByPlace (set.place, stereo, left[i], right[i], [&sections, &state] (int ch, float x) {
            return processSvfCascade (sections, state, ch, x);
        });
}
