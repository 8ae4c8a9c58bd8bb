// The display's band curves: the same response the engine's filters have, evaluated only when a band's design
// changes, and bands that follow a note drawn where the engine put them.
#include "engine/filter/BandFilterDesign.h"
#include "support/DisplayHarness.h"
#include "support/EngineHarness.h"

#include "engine/stages/SaturationShapes.h"

using namespace testing_support;

namespace
{
int nearestPoint (const ui::SpectrumView& v, float hz)
{
    int best = 0;
    for (int i = 1; i < v.pointCount; ++i)
        if (std::abs (std::log (v.displayFreqs[(size_t) i] / hz)) < std::abs (std::log (v.displayFreqs[(size_t) best] / hz)))
            best = i;
    return best;
}
} // namespace

TEST (DisplayBandResponse, CacheMatchesTheEngineResponse)
{
    DisplayHarness h;
    auto& v = h.view();
    const struct
    {
        int type, slope;
        float freq, gain, q;
    } designs[] = {
        { 0, 0, 1000.0f, 9.0f, 0.7f },  { 0, 0, 60.0f, -14.0f, 6.0f }, { 1, 0, 200.0f, 6.0f, 1.0f },
        { 2, 0, 8000.0f, -8.0f, 0.5f }, { 3, 0, 100.0f, 0.0f, 0.71f }, { 3, 2, 100.0f, 0.0f, 0.71f },
        { 3, 5, 300.0f, 0.0f, 2.0f },   { 4, 1, 5000.0f, 0.0f, 0.71f }, { 4, 4, 12000.0f, 0.0f, 1.0f },
        { 5, 0, 3000.0f, 0.0f, 4.0f },  { 6, 0, 700.0f, 0.0f, 1.5f },  { 7, 0, 1000.0f, 6.0f, 1.0f },
    };
    const float probes[] = { 20.0f, 63.0f, 100.0f, 440.0f, 1000.0f, 3000.0f, 9000.0f, 15000.0f, 20000.0f };

    int slot = 0;
    for (const auto& d : designs)
    {
        BandFilterDesign design;
        designBandFilter (design, d.type, d.slope, d.freq, d.gain, d.q, 48000.0);
        const auto& response = v.cachedBandResponse (slot, design);
        ASSERT_EQ ((int) response.size(), v.pointCount);

        for (const float probe : probes)
        {
            const int i = nearestPoint (v, probe);
            const float f = v.displayFreqs[(size_t) i];
            EXPECT_NEAR (response[(size_t) i], filterResponseDb (design, f, 48000.0), 1e-3f)
                << "type " << d.type << " slope " << d.slope << " at " << f;
        }
        slot = (slot + 1) % 48;
    }
}

TEST (DisplayBandResponse, DesignsCompareFieldByField)
{
    BandFilterDesign base;
    designBandFilter (base, 3, 2, 500.0f, 0.0f, 0.9f, 48000.0); // a section and a first-order one
    base.sectionCount = 2;
    base.sections[1] = base.sections[0];
    base.sections[1].g *= 2.0f;
    EXPECT_TRUE (::sameDesign (base, base));

    const std::function<void (BandFilterDesign&)> changes[] = {
        [] (BandFilterDesign& d) { d.sectionCount = 1; },         [] (BandFilterDesign& d) { d.hasFirstOrder = false; },
        [] (BandFilterDesign& d) { d.firstOrderHighPass ^= true; }, [] (BandFilterDesign& d) { d.firstOrderG *= 1.001f; },
        [] (BandFilterDesign& d) { d.outputGain = 0.5f; },       [] (BandFilterDesign& d) { d.sections[1].g *= 1.001f; },
        [] (BandFilterDesign& d) { d.sections[0].k += 0.01f; },  [] (BandFilterDesign& d) { d.sections[1].m0 = 0.5f; },
        [] (BandFilterDesign& d) { d.sections[0].m1 += 0.01f; }, [] (BandFilterDesign& d) { d.sections[1].m2 = 0.25f; },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        auto changed = base;
        changes[i] (changed);
        EXPECT_FALSE (::sameDesign (base, changed)) << i;
    }

    // Sections beyond the ones in use do not count.
    auto unused = base;
    unused.sections[3].g = 123.0f;
    EXPECT_TRUE (::sameDesign (base, unused));
}

TEST (DisplayBandResponse, BandCurvesFollowTheBandsDesign)
{
    DisplayHarness h;
    auto& v = h.view();
    h.setBand (0, { { "on", 1 }, { "type", 3 }, { "slope", 3 }, { "freq", 120 }, { "q", 0.71f } });
    h.setBand (1, { { "on", 1 }, { "kind", 4 }, { "type", 5 }, { "freq", 3000 }, { "gain", 6 }, { "q", 0.1f } });

    // Designs from the values the parameters hold (their ranges round what was set).
    const auto design = [&h] (int type, int slope, const char* freqId, float gain, float q)
    {
        BandFilterDesign d;
        designBandFilter (d, type, slope, h.value (freqId), gain, q, 48000.0);
        return d;
    };
    const auto eqCut = design (3, 3, "b0freq", 0.0f, h.value ("b0q"));
    const auto widthBell = design (0, 3, "b1freq", h.value ("b1gain"), 0.3f); // other kinds: a bell, Q at least 0.3

    EXPECT_TRUE (::sameDesign (v.bandFilterSpec (0, false), eqCut));
    EXPECT_TRUE (::sameDesign (v.bandFilterSpec (1, false), widthBell));

    const auto& curve = v.bandCurve (0, false);
    const int i = nearestPoint (v, 60.0f);
    EXPECT_NEAR (curve[(size_t) i], filterResponseDb (eqCut, v.displayFreqs[(size_t) i], 48000.0), 1e-3f);
    EXPECT_LT (curve[(size_t) i], -20.0f);

    // Live: the engine's motion scales the gain of other kinds; a Transient band shows its live gain.
    h.meters().motionFactor[1] = 0.5f;
    EXPECT_TRUE (::sameDesign (v.bandFilterSpec (1, true), design (0, 3, "b1freq", h.value ("b1gain") * 0.5f, 0.3f)));

    h.setBand (2, { { "on", 1 }, { "kind", 2 }, { "freq", 500 }, { "gain", 4 } });
    h.meters().liveGainDb[2] = -3.0f;
    EXPECT_TRUE (::sameDesign (v.bandFilterSpec (2, true), design (0, 3, "b2freq", -3.0f, h.value ("b2q"))));

    // An EQ band shows its live gain only while something moves it.
    h.setBand (3, { { "on", 1 }, { "freq", 800 }, { "gain", 5 } });
    h.meters().liveGainDb[3] = 1.0f;
    const auto still = design (0, (int) h.value ("b3slope"), "b3freq", h.value ("b3gain"), h.value ("b3q"));
    const auto dynamic = design (0, (int) h.value ("b3slope"), "b3freq", 1.0f, h.value ("b3q"));
    EXPECT_TRUE (::sameDesign (v.bandFilterSpec (3, true), still));
    EXPECT_FALSE (::sameDesign (still, dynamic));
    h.setBand (3, { { "dyn", -6 } });
    EXPECT_TRUE (::sameDesign (v.bandFilterSpec (3, true), dynamic));
}

TEST (DisplayBandResponse, CacheIsRebuiltOnlyWhenABandChanges)
{
    DisplayHarness h;
    auto& v = h.view();
    for (int b = 0; b < 4; ++b)
        h.setBand (b, { { "on", 1 }, { "freq", 100.0f * (float) (b + 1) }, { "gain", 3 } });

    h.snapshot();
    const auto afterFirst = v.responseEvaluations;
    EXPECT_GE (afterFirst, 8); // static and live of four bands
    h.snapshot();
    h.snapshot();
    EXPECT_EQ (v.responseEvaluations, afterFirst);

    h.setBand (2, { { "gain", -4 } });
    h.snapshot();
    EXPECT_EQ (v.responseEvaluations, afterFirst + 2); // band 2's static and live slots only

    // A new sample rate rebuilds every slot once.
    h.processor.prepareToPlay (96000.0, 512);
    h.snapshot();
    EXPECT_EQ (v.responseEvaluations, afterFirst + 2 + 8);
    EXPECT_FLOAT_EQ (v.warpedFreqs[100], (float) std::tan (juce::MathConstants<double>::pi * v.displayFreqs[100] / 96000.0));
}

TEST (DisplayBandResponse, HarmonicCutsAreKeptBetweenFrames)
{
    DisplayHarness h;
    auto& v = h.view();
    h.setBand (0, { { "on", 1 }, { "kind", 1 }, { "freq", 200 }, { "gain", -12 }, { "q", 4 }, { "hmode", 0 } });

    h.root().selectTab (1);
    h.snapshot();
    const auto afterFirst = v.responseEvaluations;
    EXPECT_GE (afterFirst, 2); // a bell per harmonic, static and live
    h.snapshot();
    h.snapshot();
    EXPECT_EQ (v.responseEvaluations, afterFirst);
    const auto before = v.bandCurve (0, false);

    // Only the live curve follows the engine's motion; a deeper cut rebuilds both.
    h.meters().motionFactor[0] = 0.5f;
    h.snapshot();
    const auto afterMotion = v.responseEvaluations;
    EXPECT_GT (afterMotion, afterFirst);
    EXPECT_EQ (v.bandCurve (0, false), before);
    EXPECT_NE (v.bandCurve (0, true), before);

    h.setBand (0, { { "gain", -18 } });
    h.snapshot();
    EXPECT_GT (v.responseEvaluations, afterMotion);
    EXPECT_LT (v.bandCurve (0, false)[(size_t) nearestPoint (v, 400.0f)], before[(size_t) nearestPoint (v, 400.0f)] - 1.0f);
}

TEST (DisplayBandResponse, NoteFollowingBandWithoutLiveFrequencyStaysAtItsSetFrequency)
{
    DisplayHarness h;
    auto& v = h.view();
    h.setBand (0, { { "on", 1 }, { "track", 1 }, { "freq", 440 }, { "gain", 6 } });
    h.meters().pitchHz = 220.0f;
    h.meters().liveFreqHz[0] = 0.0f; // the engine has not placed the band yet

    EXPECT_FLOAT_EQ (v.nodePosition (0).x, v.freqToX (440.0f));
    EXPECT_TRUE (::sameDesign (v.bandFilterSpec (0, true), v.bandFilterSpec (0, false)));
    EXPECT_FLOAT_EQ (v.bandFrequency (0, true), 440.0f);

    h.meters().liveFreqHz[0] = 220.0f; // now it has
    EXPECT_FLOAT_EQ (v.nodePosition (0).x, v.freqToX (220.0f));
    EXPECT_FLOAT_EQ (v.bandFrequency (0, true), 220.0f);
    EXPECT_FLOAT_EQ (v.bandFrequency (0, false), 440.0f);

    h.meters().pitchHz = 0.0f; // no pitch detected: the set frequency
    EXPECT_FLOAT_EQ (v.nodePosition (0).x, v.freqToX (440.0f));
}

TEST (DisplayBandResponse, HarmonicsBandThatCutsDrawsDipsAtItsHarmonics)
{
    DisplayHarness h;
    auto& v = h.view();
    h.setBand (0, { { "on", 1 }, { "kind", 1 }, { "freq", 200 }, { "gain", -12 }, { "q", 4 }, { "hmode", 0 } });
    float weights[5];
    harmonicFlavourWeights (weights, 1, 0, 0);

    const auto& cut = v.bandCurve (0, false);
    for (int harmonic = 2; harmonic <= 6; ++harmonic)
    {
        // Each harmonic's bell is weight x -7.2 dB deep, at the display point nearest to it.
        const int i = nearestPoint (v, 200.0f * (float) harmonic);
        EXPECT_NEAR (cut[(size_t) i], weights[harmonic - 2] * -7.2f, 0.25f) << harmonic;
    }
    EXPECT_NEAR (cut[(size_t) nearestPoint (v, 200.0f)], 0.0f, 0.3f); // nothing at the band's own frequency

    // With gain +12 the band is a bell at its own frequency.
    h.setBand (0, { { "gain", 12 } });
    const auto& bell = v.bandCurve (0, false);
    EXPECT_NEAR (bell[(size_t) nearestPoint (v, 200.0f)], 12.0f, 0.5f);
}

// The curve of a band that cuts harmonics is the engine's filter: sines at display points on and beside each
// dip, run through the engine with the same band, lose what the curve shows there.
TEST (DisplayBandResponse, HarmonicCutCurveIsWhatTheEngineDoes)
{
    DisplayHarness h;
    auto& v = h.view();
    const struct
    {
        int kind, hmode, character;
        float freq, gain, q;
    } bands[] = { { 1, 0, 0, 200.0f, -12.0f, 1.0f }, { 3, 1, 2, 310.0f, -20.0f, 2.5f } };

    for (const auto& b : bands)
    {
        h.setBand (0, { { "on", 1 }, { "kind", (float) b.kind }, { "hmode", (float) b.hmode },
                        { "char", (float) b.character }, { "freq", b.freq }, { "gain", b.gain }, { "q", b.q } });
        const std::vector<float> curve = v.bandCurve (0, false);

        EngineHarness e (48000.0);
        auto& set = e.band (0, b.kind);
        set.hmode = b.hmode;
        set.character = b.character;
        set.freq = b.freq;
        set.gain = b.gain;
        set.q = b.q;

        // On each harmonic, a little below and above it, and halfway to the next.
        for (int harmonic = 2; harmonic <= 6; ++harmonic)
            for (const float at : { 0.96f, 1.0f, 1.04f, 1.5f })
            {
                const int i = nearestPoint (v, b.freq * (float) harmonic * at);
                const double hz = v.displayFreqs[(size_t) i];
                e.engine.reset();
                const auto out = e.runStereoCopy (makeSine (24000, hz, 48000.0, 0.25f), 97);
                const double measured = rmsDb (out, 12000, 24000) - rmsDb (makeSine (24000, hz, 48000.0, 0.25f), 12000, 24000);
                EXPECT_NEAR (curve[(size_t) i], measured, 0.05) << "kind " << b.kind << " at " << hz << " Hz";
            }
    }
}
