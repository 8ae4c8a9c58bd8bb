/*
 * Cuts harmonics of a band by running a cascade of filter sections over one control slice of the
 * main signal, in place. The sections are placed anew for every slice from the band's live values,
 * while the filter memory stays in the band.
 */
#include "engine/core/BandChoices.h"
#include "engine/pipeline/BandEngine.h"
#include "engine/core/DspMath.h"
#include "engine/stages/HarmonicCut.h"
#include "engine/core/Placement.h"
#include "engine/stages/SaturationShapes.h"

#include <algorithm>
#include <cmath>

void BandEngine::processHarmonicCut (const PieceContext& piece, const BandSlice& slice, const EngineSettings& settings)
{
    const BandSettings& set = settings.bands[slice.band];
    BandState& st = bands[slice.band];
    if (! bandCutsHarmonics (set.kind, st.control.gain))
        return;

    SvfSection sections[numFlavourHarmonics];
    // A false result means there is nothing to filter, and the slice passes unchanged.
    if (! placeHarmonicCutDips (sections, set.kind, set.hmode, set.character, slice.liveFreq, st.control.gain,
                                st.control.motionFactor, st.smoothedQ, sampleRate))
        return;

    float* left = piece.channels[0] + slice.start;
    float* right = piece.channels[1] + slice.start;
    const bool stereo = piece.numChannels == 2;
    // Held by reference so the memory carries on into the next slice; a local copy would restart
    // the filters at each slice boundary.
    auto& state = st.cutState;

    for (int i = 0; i < slice.length; ++i)
        processByPlace (set.place, stereo, left[i], right[i], [&sections, &state] (int ch, float x) {
            return processSvfCascade (sections, state, ch, x);
        });
}
