/*
 * Computes the curves drawn for the bands, in dB at each display frequency. prepareResponsePoints
 * turns those frequencies into the warped values the filter formula takes, bandFilterSpec builds a
 * band's filter from its parameters and, for a live curve, the engine's meters, and bandCurve
 * returns the finished curve. The set and the live curve of a band are cached apart and recomputed
 * when their filters or points differ. A returned reference points into a cache, so a later call
 * for the same entry may overwrite it.
 */
#include "ui/display/SpectrumView.h"

#include "engine/filter/BandFilterDesign.h"
#include "engine/stages/HarmonicCut.h"
#include "engine/stages/SaturationShapes.h"
#include "processor/plugin/QuorvaneProcessor.h"

#include <cstring>

namespace ui
{
// Here t is a warped frequency, tan (pi * f / sample rate), not a value in Hz.
float sectionResponseDb (const BandFilterDesign& design, float t)
{
    return filterResponseDbWarped (design, t);
}

namespace
{
double displaySampleRate (const QuorvaneProcessor& processor)
{
    // The rate divides in the warping below, so zero or a non-finite value falls back to 48000.
    const double sr = processor.getCurrentSampleRate();
    return std::isfinite (sr) && sr > 0.0 ? sr : 48000.0;
}
} // namespace

void SpectrumView::prepareResponsePoints()
{
    const double sr = displaySampleRate (processor);
    if (sr == warpedSampleRate && warpedFreqs.size() == displayFreqs.size())
        return;

    warpedSampleRate = sr;
    warpedFreqs.resize (displayFreqs.size());
    for (size_t i = 0; i < displayFreqs.size(); ++i)
    {
        const double f = juce::jmax (1.0, (double) displayFreqs[i]);
        // The tangent runs to infinity at half the sample rate and turns negative beyond it, so
        // points stop just short: at 48 kHz, 12 kHz gives 1, and points above 23995.2 Hz share one
        // value.
        warpedFreqs[i] = (float) std::tan (juce::MathConstants<double>::pi * juce::jmin (f, 0.4999 * sr) / sr);
    }

    // Cached responses belong to the old points, and an unchanged design alone would not reveal
    // that.
    for (auto& slot : responseCache)
        slot.valid = false;
}

const std::vector<float>& SpectrumView::cachedBandResponse (int slot, const BandFilterDesign& design)
{
    // Must come before the cache lookup, because it can resize the points and invalidate this very
    // slot.
    prepareResponsePoints();
    auto& cached = responseCache[juce::jlimit (0, 47, slot)];
    const size_t n = warpedFreqs.size();

    if (cached.valid && cached.response.size() == n && sameDesign (cached.design, design))
        return cached.response;

    cached.response.resize (n);
    for (size_t i = 0; i < n; ++i)
        cached.response[i] = sectionResponseDb (design, warpedFreqs[i]);
    cached.design = design;
    cached.valid = true;
    ++responseEvaluations;
    return cached.response;
}

float SpectrumView::bandFrequency (int band, bool live) const noexcept
{
    const float set = params.band (band, bpFreq);
    if (! live || params.bandInt (band, bpTrack) == 0 || ! juce::isPositiveAndBelow (band, numBands))
        return set;

    const auto& meters = processor.getEngine().meters;
    // Without a detected pitch there is no note to follow, so the set frequency stands.
    if (! (finiteOr (meters.pitchHz.load(), 0.0f) > 0.0f))
        return set;

    // Until the engine has reported where the note took the band, it stays at its set frequency.
    const float followed = finiteOr (meters.liveFreqHz[band].load(), 0.0f);
    return followed > 0.0f ? followed : set;
}

BandFilterDesign SpectrumView::bandFilterSpec (int band, bool live) const
{
    const auto& meters = processor.getEngine().meters;
    const int kind = bandKind (band);
    int type = params.bandInt (band, bpType);
    const float freq = bandFrequency (band, live);
    float gain = params.band (band, bpGain);
    int slope = params.bandInt (band, bpSlope);
    float q = params.band (band, bpQ);
    const bool inRange = juce::isPositiveAndBelow (band, numBands);
    const float liveGain = inRange ? finiteOr (meters.liveGainDb[band].load(), 0.0f) : 0.0f;

    if (kind != 0)
    {
        // Every other kind is drawn as one broad bell or shelf over its region.
        type = isShelfType (type) ? type : BandFilterType::bell;
        slope = 3;
        q = juce::jmax (q, 0.3f);
        // Kind 2 takes the engine's gain as it is; the others scale their set gain, so 6 dB at a
        // motion factor of 0.5 draws as 3 dB.
        if (live)
            gain = kind == 2 ? liveGain : gain * (inRange ? finiteOr (meters.motionFactor[band].load(), 1.0f) : 1.0f);
    }
    else
    {
        // The metered gain replaces the set one only where dynamics, a target or motion can move
        // it.
        if (live && (params.band (band, bpDyn) != 0.0f || params.bandInt (band, bpTarget) != 0
                     || params.band (band, bpMot) > 0.0f))
            gain = liveGain;
        if (! bandTypeHasGain (type))
            gain = 0.0f;
    }

    BandFilterDesign design;
    designBandFilter (design, type, slope, freq, gain, q, displaySampleRate (processor));
    return design;
}

const std::vector<float>& SpectrumView::bandCurve (int band, bool live)
{
    // Live curves use the slots after the set ones, so drawing both does not make them evict each
    // other.
    if (! isCuttingHarmonics (band))
        return cachedBandResponse (live ? numBands + band : band, bandFilterSpec (band, live));

    // A band that cuts harmonics draws the narrow bells the engine places at its harmonics 2 to 6.
    prepareResponsePoints();
    const float motionFactor = live ? finiteOr (processor.getEngine().meters.motionFactor[band].load(), 1.0f) : 1.0f;
    SvfSection bells[numFlavourHarmonics];
    placeHarmonicCutDips (bells, bandKind (band), params.bandInt (band, bpHmode), params.bandInt (band, bpChar),
                          bandFrequency (band, live), params.band (band, bpGain), motionFactor,
                          params.band (band, bpQ), warpedSampleRate);

    auto& cached = harmonicCutCache[juce::jlimit (0, numBands - 1, band) + (live ? numBands : 0)];
    if (cached.valid && cached.curve.size() == warpedFreqs.size()
        && std::memcmp (cached.bells, bells, sizeof (bells)) == 0)
        return cached.curve;

    auto& curve = cached.curve;
    // Starts at 0 dB because the bells' responses add up in dB: two dips of -3 dB at one point
    // give -6 dB.
    curve.assign (warpedFreqs.size(), 0.0f);
    for (const SvfSection& section : bells)
    {
        if (section.m0 < 0.0f)
            continue;   // no bell at this harmonic

        BandFilterDesign bell;
        bell.sectionCount = 1;
        bell.sections[0] = section;
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] += sectionResponseDb (bell, warpedFreqs[i]);
        ++responseEvaluations;
    }

    // The bells are the cache key, compared byte for byte on the next call.
    std::copy (std::begin (bells), std::end (bells), cached.bells);
    cached.valid = true;
    return curve;
}
} // namespace ui
