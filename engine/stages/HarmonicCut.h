#pragma once
// Cut mode of Harmonics and Saturation bands with a negative gain: instead of adding overtones, the band
// cuts the harmonics 2 to 6 of its frequency out of the main signal with a cascade of narrow bells, each as
// deep as the harmonic's weight. The engine runs these bells and the editor draws them from here.

#include "engine/filter/BandFilterDesign.h"
#include "engine/stages/SaturationShapes.h"

// True when a band of this kind and gain cuts its harmonics.
bool bandCutsHarmonics (int kind, float gainDb) noexcept;

// The bells with which a band cuts its harmonics: bell j sits at harmonic j + 2 of freqHz and is
// weight x gainDb x 0.6 x motionFactor dB deep, with the harmonic's weight from the band's kind, harmonic
// mode and character, and Q 4 x q limited to 2 .. 16. A harmonic whose weight is under 0.01 or that lies
// above 0.45 x the sample rate gets no bell: its section has m0 = -1, which processSvfCascade skips.
// Returns whether any bell was placed.
bool placeHarmonicCutDips (SvfSection (&bells)[numFlavourHarmonics], int kind, int hmode, int character,
                           float freqHz, float gainDb, float motionFactor, float q, double sampleRate) noexcept;
