// The reference run's one table of cases.
#include "support/ReferenceRun.h"

#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "processor/presets/FactoryPresets.h"
#include "support/EngineHarness.h"

#include <cmath>

namespace testing_support
{
namespace
{
// Host block sizes: odd ones in turn (pieces and slices of every length), and the usual fixed sizes.
const std::vector<int> mixedBlocks { 517, 512, 1, 300, 16, 17, 3, 1024 };
// From one sample per call to a block longer than the usual ones; each size becomes a case of its
// own for every set-up in atBlocks below.
constexpr int hostBlocks[] = { 1, 97, 512, 4096 };

// Returns the band so that a case can set one more field in the same statement. Fields other than
// the switch, kind, frequency and gain keep what they had.
BandSettings& on (EngineSettings& s, int b, int kind, float freq, float gain)
{
    return switchBandOn (s, b, kind, freq, gain);
}

// 24 bells over the range, every place among them.
void bells (EngineSettings& s, float gain, float q)
{
    for (int b = 0; b < engineNumBands; ++b)
    {
        // Bands lie 0.4 octave apart: band 0 at 30 Hz, band 10 at 30 * 2^4 = 480 Hz, band 23 at
        // about 17.6 kHz.
        auto& band = on (s, b, BandKind::eq, 30.0f * std::pow (2.0f, (float) b * 0.4f), gain);
        band.q = q;
        band.place = b % 5;
    }
}

// Every type, every cut slope and every place spread over the 24 bands.
void typesSlopesPlaces (EngineSettings& s)
{
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = on (s, b, BandKind::eq, 40.0f * std::pow (2.0f, (float) b * 0.37f), (b % 3 == 0) ? 4.5f : -3.25f);
        // Type changes with every band, slope with every second and place with every third, so the
        // combinations vary. Type 0 falls on bands 0, 8 and 16 and meets slopes 0, 4 and 2.
        band.type = b % 8;
        band.slope = (b / 2) % 6;
        band.place = (b / 3) % 5;
        band.q = 0.4f + 0.3f * (float) (b % 7);
    }
}

void dynamicBells (EngineSettings& s)
{
    bells (s, 2.0f, 1.5f);
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = s.bands[b];
        // Even bands move down and odd ones up, with thresholds from -30 to -48 and attacks of 0,
        // 5 and 10, so a zero attack is covered too.
        band.dyn = (b % 2 == 0) ? -6.0f : 4.0f;
        band.thr = -30.0f - (float) (b % 4) * 6.0f;
        band.att = (float) (b % 3) * 5.0f;
        band.rel = 50.0f + (float) b * 10.0f;
        band.type = (b % 4 == 3) ? BandFilterType::highShelf : BandFilterType::bell;
        band.target = b % 3;
    }
}

void transientBands (EngineSettings& s)
{
    // The bells supply frequencies, places and gain; the loop then turns each band into a
    // transient one and replaces its type.
    bells (s, 5.0f, 1.0f);
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = s.bands[b];
        band.kind = BandKind::transient;
        band.tmode = b % 2;
        band.sus = -4.0f;
        band.type = b % 8;
        band.tatk = 0.5f + (float) (b % 3);
        band.tdec = 20.0f + (float) b * 3.0f;
    }
}

void motionSteps (EngineSettings& s)
{
    bells (s, 6.0f, 1.2f);
    s.motRate = 0;
    s.motSmooth = 0.3f;
    // 7 and 16 share no factor, so sixteen steps in a row reach sixteen different levels from 0 to
    // 1 in jumps: 0, 7/15, 14/15, 5/15 and so on.
    for (int i = 0; i < engineNumSteps; ++i)
        s.motionSteps[i] = (float) ((i * 7) % 16) / 15.0f;
    for (int b = 0; b < engineNumBands; ++b)
    {
        s.bands[b].mot = 0.2f + 0.03f * (float) b;
        // Every band gets a pattern, shifted by its own number, but only bands 0, 4, 8 and so on
        // are flagged as having one.
        s.bands[b].hasCustomSteps = b % 4 == 0;
        for (int i = 0; i < engineNumSteps; ++i)
            s.bands[b].customSteps[i] = (float) ((i * 5 + b) % 16) / 15.0f;
    }
}

void mixedKinds (EngineSettings& s)
{
    // Must come first: it makes every band an EQ band and sets its gain, and the loop below
    // overwrites both.
    typesSlopesPlaces (s);
    s.resoOn = true;
    const int kinds[] = { BandKind::eq, BandKind::harmonics, BandKind::transient, BandKind::saturation,
                          BandKind::width, BandKind::delay, BandKind::reverb };
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = s.bands[b];
        // Every third band takes the next kind in the list: band 0 is EQ, 3 harmonics, 6
        // transient, 9 saturation, 12 width, 15 delay, 18 reverb, and 21 starts again with EQ. The
        // bands between stay EQ.
        band.kind = (b % 3 == 0) ? kinds[(b / 3) % 7] : BandKind::eq;
        band.harm = (b % 4 == 1) ? 0.4f : 0.0f;
        band.haas = 5.0f;
        band.gain = (b % 2 == 0) ? 6.0f : -6.0f;
    }
}

void layerAndPitchFollow (EngineSettings& s)
{
    on (s, 4, BandKind::harmonics, 440.0f, 12.0f).place = BandPlace::side;
    on (s, 5, BandKind::saturation, 1500.0f, 16.0f).character = 2;
    s.layerDb = 4.0f; s.layerLow = 300.0f; s.layerHigh = 6000.0f; s.layerWidth = 1.6f; s.layerPunch = 0.7f;
    s.pfOn = true; s.pfAmount = 0.9f; s.pfLow = 60.0f; s.pfHigh = 400.0f;
}

void resonanceWithLift (EngineSettings& s)
{
    s.resoOn = true; s.resoDepth = 0.8f; s.resoSharp = 0.7f; s.resoSelect = 0.1f; s.resoLift = 0.6f;
    s.resoLo = 80.0f; s.resoHi = 9000.0f;
    on (s, 3, BandKind::eq, 1000.0f, 4.0f);
}

using SetUp = void (*) (EngineSettings&);

std::vector<ReferenceCase> buildCases()
{
    std::vector<ReferenceCase> list;
    // The returned reference points into the vector and may dangle after the next add, so a case's
    // further fields have to be set before another case is added.
    const auto add = [&list] (std::string name, std::function<void (EngineSettings&)> setUp) -> ReferenceCase&
    {
        list.push_back ({ std::move (name), std::move (setUp) });
        return list.back();
    };

    // Leaves the settings at their defaults, with no band switched on by the case.
    add ("idle", [] (EngineSettings&) {});

    // Every filter type of an EQ band, with a different slope, place and Q each.
    for (int type = 0; type < 8; ++type)
        add ("eq_type_" + std::to_string (type), [type] (EngineSettings& s) {
            auto& b = on (s, 3, BandKind::eq, 900.0f, 7.5f);
            b.type = type;
            // Slopes and places wrap round: type 6 has slope 0 and place 1, type 7 slope 1 and
            // place 2.
            b.slope = type % 6;
            b.place = type % 5;
            b.q = 0.7f + 0.4f * (float) type;
            // Only the case of type 0 also gives its EQ band overtones.
            b.harm = type == 0 ? 0.6f : 0.0f;
        });

    add ("static_bells", [] (EngineSettings& s) { bells (s, 2.0f, 1.5f); }).blockSizes = mixedBlocks;
    add ("types_slopes_places", typesSlopesPlaces).blockSizes = mixedBlocks;
    add ("types_slopes_places_mono", typesSlopesPlaces).channels = 1;

    // Dynamics: every target, listening to the band's own input and keyed by the sidechain.
    add ("eq_dynamics_targets", [] (EngineSettings& s) {
        auto& b = on (s, 1, BandKind::eq, 2500.0f, 3.0f);
        b.dyn = -12.0f; b.thr = -36.0f; b.att = 2.0f; b.rel = 90.0f; b.target = BandTarget::attack;
        auto& c = on (s, 5, BandKind::eq, 200.0f, -4.0f);
        c.type = BandFilterType::lowShelf; c.target = BandTarget::sustain; c.dyn = 6.0f; c.thr = -20.0f;
        // With a gain of 0, what this band does to the sound comes from its dynamics alone.
        auto& d = on (s, 8, BandKind::eq, 6000.0f, 0.0f);
        d.dyn = -9.0f; d.thr = -40.0f;
    });
    add ("dynamics", dynamicBells).blockSizes = mixedBlocks;
    auto& keyed = add ("dynamics_sidechain", [] (EngineSettings& s) {
        bells (s, 0.0f, 2.0f);
        for (int b = 0; b < engineNumBands; ++b)
        {
            s.bands[b].dyn = -8.0f;
            s.bands[b].thr = -36.0f;
            s.bands[b].sc = b % 2 == 0;
        }
    });
    // Set through the reference while this is still the newest case.
    keyed.sidechain = true;
    keyed.blockSizes = mixedBlocks;

    add ("transient_shape_and_punch", [] (EngineSettings& s) {
        auto& a = on (s, 2, BandKind::transient, 2500.0f, 9.0f);
        a.sus = -6.0f; a.tatk = 0.5f; a.tdec = 60.0f;
        auto& b = on (s, 7, BandKind::transient, 300.0f, 6.0f);
        b.type = BandFilterType::lowShelf; b.tmode = TransientMode::punch; b.sus = -9.0f;
    });

    for (int flavour = 0; flavour < 5; ++flavour)
        add ("harmonics_flavour_" + std::to_string (flavour), [flavour] (EngineSettings& s) {
            // Flavour, place and target advance together, so five cases reach five places and all
            // three targets without running every combination.
            auto& b = on (s, 4, BandKind::harmonics, 220.0f, 14.0f);
            b.hmode = flavour;
            b.place = flavour % 5;
            b.target = flavour % 3;
        });

    for (int character = 0; character < 6; ++character)
        add ("saturation_" + std::to_string (character), [character] (EngineSettings& s) {
            auto& b = on (s, 9, BandKind::saturation, 600.0f, 20.0f);
            b.character = character;
            b.type = character % 3;
        });

    add ("harmonic_cut", [] (EngineSettings& s) {
        on (s, 4, BandKind::harmonics, 110.0f, -18.0f).hmode = 4;
        on (s, 6, BandKind::saturation, 165.0f, -12.0f).place = BandPlace::mid;
    });

    add ("width_and_haas", [] (EngineSettings& s) {
        on (s, 0, BandKind::width, 2000.0f, 3.0f).haas = 12.0f;
        on (s, 1, BandKind::width, 200.0f, -6.0f).type = BandFilterType::lowShelf;
    });
    add ("delays", [] (EngineSettings& s) {
        auto& d = on (s, 1, BandKind::delay, 1000.0f, -3.0f);
        d.dtime = 0; d.dfb = 0.6f;
        auto& p = on (s, 2, BandKind::delay, 3000.0f, 0.0f);
        p.dpp = true; p.dtime = 1; p.type = 2;
    });
    add ("reverbs", [] (EngineSettings& s) {
        auto& r = on (s, 3, BandKind::reverb, 800.0f, 2.0f);
        r.rsize = 0.8f; r.rdamp = 0.3f; r.rpre = 35.0f;
        on (s, 8, BandKind::reverb, 4000.0f, -6.0f).type = 1;
    });

    add ("motion_custom_steps", [] (EngineSettings& s) {
        auto& a = on (s, 2, BandKind::eq, 1200.0f, 9.0f);
        a.mot = 0.9f;
        a.hasCustomSteps = true;
        // This pattern repeats after 7 steps (0, 5/6, 3/6, 1/6, 1, 4/6, 2/6), while the shared one
        // below alternates between 0 and 1, so the two are easy to tell apart.
        for (int j = 0; j < engineNumSteps; ++j)
            a.customSteps[j] = (float) ((j * 5) % 7) / 6.0f;
        on (s, 6, BandKind::harmonics, 330.0f, 10.0f).mot = 0.5f;
        s.motRate = 0;
        s.motSmooth = 0.05f;
        for (int j = 0; j < engineNumSteps; ++j)
            s.motionSteps[j] = (float) (j % 2);
    });
    // Runs for rates 1 and 4 only; rate 0 is used by the custom steps case above.
    for (int rate = 1; rate < 5; rate += 3)
        add ("motion_rate_" + std::to_string (rate), [rate] (EngineSettings& s) {
            motionSteps (s);
            // These come after motionSteps, which sets rate 0 and a smoothing of 0.3 itself.
            s.motRate = rate;
            s.motSmooth = 0.0f;
        });

    add ("note_following", [] (EngineSettings& s) {
        bells (s, 4.0f, 3.0f);
        for (int b = 0; b < engineNumBands; ++b)
            s.bands[b].track = b % 6;
        // Has to follow the loop, which gives band 10 a track of 10 % 6 = 4. The band keeps the Q
        // of 3 from the bells.
        on (s, 10, BandKind::harmonics, 500.0f, 12.0f).track = 1;
    }).length = 6144;

    add ("resonance_with_lift", resonanceWithLift);
    add ("resonance_listen", [] (EngineSettings& s) {
        s.resoOn = true; s.resoListen = true; s.resoAtt = 1.0f; s.resoRel = 300.0f;
    });

    add ("layer_and_pitch_follow", layerAndPitchFollow).length = 6144;
    add ("layer_solo_negative_punch", [] (EngineSettings& s) {
        on (s, 4, BandKind::harmonics, 440.0f, 12.0f);
        s.layerSolo = true; s.layerPunch = -0.6f; s.layerWidth = 0.3f;
    });
    add ("layer_off", [] (EngineSettings& s) {
        on (s, 4, BandKind::harmonics, 440.0f, 12.0f);
        s.layerOn = false;
    });

    add ("output_auto_gain_mix", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 300.0f, 12.0f).type = BandFilterType::lowShelf;
        s.autoGain = true; s.mix = 0.7f; s.out = -3.0f;
    }).length = 4800;
    add ("delta_with_resonance", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 3000.0f, -9.0f);
        s.delta = true; s.resoOn = true;
    });
    add ("audition", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 3000.0f, -9.0f);
        on (s, 5, BandKind::saturation, 800.0f, 12.0f);
        // Solos the saturation band while the EQ band on 0 is switched on as well.
        s.soloBand = 5;
    });

    add ("mixed_kinds", mixedKinds).blockSizes = mixedBlocks;
    add ("mixed_kinds_mono", [] (EngineSettings& s) {
        mixedKinds (s);
        s.pfOn = true;
    }).channels = 1;

    // Settings that move while audio runs: filters, bands switched and bypassed, steady bands that start
    // to move, overtone amounts that cross the analysis threshold.
    add ("moving_filters_and_switching", [] (EngineSettings& s) {
        typesSlopesPlaces (s);
        for (int b = 0; b < engineNumBands; b += 5)
            s.bands[b].kind = BandKind::width;
    }).change = [] (EngineSettings& s, int pos) {
        // The settings move in steps of 400 samples: positions 0 to 399 give k = 0, position 1200
        // gives k = 3.
        const int k = pos / 400;
        // Even bands swing between half and one and a half times their starting frequency. The
        // base formula repeats the one in typesSlopesPlaces and must match it, or the bands would
        // jump away from their set-up.
        for (int b = 0; b < engineNumBands; b += 2)
            s.bands[b].freq = 40.0f * std::pow (2.0f, (float) b * 0.37f) * (1.0f + 0.5f * std::sin ((float) k * 0.3f + (float) b));
        // Q stays between 0.2 and 1.8, so it never reaches zero.
        for (int b = 1; b < engineNumBands; b += 2)
            s.bands[b].q = 1.0f + 0.8f * std::cos ((float) k * 0.25f + (float) b);
        // The switched bands are all odd, so none of them has its frequency swept. Each switches
        // at its own pace: the bypass flips every 1200 samples, while band 7 is on for 1600 and
        // off for the next 1600.
        s.bands[1].byp = (k / 3) % 2 == 1;
        s.bands[3].type = (k / 2) % 8;
        s.bands[5].slope = (k / 2) % 6;
        s.bands[7].on = (k / 4) % 2 == 0;
        s.bands[9].place = (k / 3) % 5;
        s.out = (float) (k % 5) - 2.0f;
    };
    // The statement above ended by assigning the change function, so the case's other fields are
    // reached through the end of the list, before the next add.
    list.back().blockSizes = mixedBlocks;

    add ("resting_then_moving", [] (EngineSettings& s) {
        bells (s, 3.0f, 1.2f);
        s.motRate = 0;
        for (int i = 0; i < engineNumSteps; ++i)
            s.motionSteps[i] = i < 8 ? 1.0f : 0.3f;
        for (int b = 0; b < engineNumBands; b += 3)
            s.bands[b].mot = 0.7f;
    }).change = [] (EngineSettings& s, int pos) {
        // Bands 1, 4, 7 and so on hold the 3.0 they got from the bells until position 2000, then
        // jump to -4.0.
        for (int b = 1; b < engineNumBands; b += 3)
            s.bands[b].gain = pos < 2000 ? 3.0f : -4.0f;
        // Bands 2, 8, 14 and 20 gain overtones from position 3000; bands 5, 11, 17 and 23 never
        // change, so resting bands run beside moving ones throughout.
        for (int b = 2; b < engineNumBands; b += 6)
            s.bands[b].harm = pos < 3000 ? 0.0f : 0.6f;
    };
    list.back().blockSizes = mixedBlocks;
    // Leaves 1800 samples after the last change at 3000.
    list.back().length = 4800;

    add ("harmonics_switching", [] (EngineSettings& s) {
        bells (s, 3.0f, 1.0f);
        for (int b = 0; b < engineNumBands; b += 4)
            s.bands[b].kind = BandKind::saturation;
    }).change = [] (EngineSettings& s, int pos) {
        constexpr float amounts[3] = { 0.01f, 0.0f, 0.0025f };
        for (int b = 0; b < engineNumBands; ++b)
        {
            // Adding the band number puts neighbours in different phases. Band 0 goes from 0.01 to
            // 0 at position 700, to 0.0025 at 1400 and back to 0.01 at 2100, while band 1 starts
            // at 0.
            const int phase = (pos / 700 + b) % 3;
            s.bands[b].harm = amounts[phase];
            // Saturation bands get the same small amounts through their gain: 0.24, 0 and 0.06.
            // This replaces the 3.0 from the bells.
            if (s.bands[b].kind == BandKind::saturation)
                s.bands[b].gain = amounts[phase] * 24.0f;
        }
    };
    list.back().blockSizes = mixedBlocks;

    // Oversampling choices at each rate.
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    // Quality and rate share one index, so there are three cases, not nine: 0 at 44100, 1 at 48000
    // and 2 at 96000.
    for (int quality = 0; quality < 3; ++quality)
    {
        auto& c = add ("oversampling_" + std::to_string (quality) + "_at_" + std::to_string ((int) rates[quality]), [] (EngineSettings& s) {
            on (s, 1, BandKind::saturation, 400.0f, 18.0f).character = 3;
            on (s, 2, BandKind::harmonics, 400.0f, 18.0f);
            on (s, 3, BandKind::eq, 12000.0f, 5.0f).type = BandFilterType::highShelf;
        });
        c.quality = quality;
        c.rate = rates[quality];
    }

    // The rates for the main paths.
    const std::pair<const char*, SetUp> atRates[] = { { "dynamics", dynamicBells },
                                                      { "mixed_kinds", mixedKinds },
                                                      { "layer_and_pitch_follow", layerAndPitchFollow } };
    for (const auto& [name, setUp] : atRates)
        for (const double rate : { 44100.0, 96000.0 })
        {
            auto& c = add (std::string (name) + "_at_" + std::to_string ((int) rate), setUp);
            c.rate = rate;
            // The cast applies before the division. Both lengths last a twelfth of a second: 3675
            // samples at 44100 and 8000 at 96000.
            c.length = (int) rate / 12;
        }

    // Host block sizes for what runs per slice and per piece.
    const std::pair<const char*, SetUp> atBlocks[] = { { "dynamics", dynamicBells },
                                                       { "transients", transientBands },
                                                       { "motion", motionSteps },
                                                       { "layer_and_pitch_follow", layerAndPitchFollow } };
    for (const auto& [name, setUp] : atBlocks)
        for (const int block : hostBlocks)
        {
            // Four set-ups times four block sizes make 16 cases, each named after both.
            auto& c = add (std::string (name) + "_blocks_of_" + std::to_string (block), setUp);
            c.blockSizes = { block };
            c.length = 4352;   // past one block of 4096
        }

    // A short render of every factory program through the processor.
    const auto& programs = buildFactoryPresets();
    for (int p = 0; p < (int) programs.size(); ++p)
    {
        ReferenceCase c;
        // The name carries the program's position, so inserting a program in the middle of the
        // list shifts the case names of those after it.
        c.name = "program_" + std::to_string (p);
        // These cases get no set-up function; the index selects the program instead.
        c.program = p;
        c.length = 1024;
        list.push_back (c);
    }

    return list;
}
} // namespace

const std::vector<ReferenceCase>& referenceCases()
{
    // Built on the first call and kept until the program ends, so references to the cases stay
    // valid between calls.
    static const std::vector<ReferenceCase> cases = buildCases();
    return cases;
}
} // namespace testing_support
