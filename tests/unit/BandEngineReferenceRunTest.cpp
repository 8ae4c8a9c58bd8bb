#include "engine/BandChoices.h"
#include "engine/WideVectors.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// A reference run of the band engine for work on its speed: a table of settings (static and moving
// filters, dynamics, motion, note following, every type, slope and place, mono and stereo, sidechain)
// runs through BandEngine, and the output samples and band meters after every block are recorded.
//
// Set QUORVANE_ENGINE_REFERENCE to a folder: the first run records one file per case there, later runs
// compare against them and report the largest difference. Cases whose filters stay put must give the
// same samples to the bit; meters, and the sound of cases that move, may differ by float rounding. Without
// the variable the test is skipped, since the recorded values belong to one build of one machine (libm,
// compiler).

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;
constexpr int blockSizes[] = { 517, 512, 1, 300, 16, 17, 3, 1024 };

struct ReferenceCase
{
    const char* name;
    bool stereo = true;
    bool sidechain = false;
    int blocks = 40;
    std::function<void (EngineSettings&)> setUp;
    std::function<void (EngineSettings&, int block)> perBlock; // may be empty
    bool moving = false;                                       // inputs move, so rounding may differ
};

void bells (EngineSettings& s, float gain, float q)
{
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = s.bands[b];
        band.on = true;
        band.freq = 30.0f * std::pow (2.0f, (float) b * 0.4f);
        band.gain = gain;
        band.q = q;
        band.place = b % 5;
    }
}

// Every type, every cut slope and every place spread over the 24 bands.
void typesSlopesPlaces (EngineSettings& s)
{
    for (int b = 0; b < engineNumBands; ++b)
    {
        auto& band = s.bands[b];
        band.on = true;
        band.type = b % 8;
        band.slope = (b / 2) % 6;
        band.place = (b / 3) % 5;
        band.freq = 40.0f * std::pow (2.0f, (float) b * 0.37f);
        band.gain = (b % 3 == 0) ? 4.5f : -3.25f;
        band.q = 0.4f + 0.3f * (float) (b % 7);
    }
}

std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> cases;

    cases.push_back ({ "static_bells", true, false, 40, [] (EngineSettings& s) { bells (s, 2.0f, 1.5f); }, {} });
    cases.push_back ({ "static_bells_mono", false, false, 30, [] (EngineSettings& s) { bells (s, -3.0f, 0.7f); }, {} });
    cases.push_back ({ "types_slopes_places", true, false, 40, typesSlopesPlaces, {} });
    cases.push_back ({ "types_slopes_places_mono", false, false, 30, typesSlopesPlaces, {} });

    cases.push_back ({ "moving_frequency", true, false, 60, [] (EngineSettings& s) { typesSlopesPlaces (s); },
                       [] (EngineSettings& s, int block) {
                           for (int b = 0; b < engineNumBands; ++b)
                               s.bands[b].freq = 40.0f * std::pow (2.0f, (float) b * 0.37f)
                                                 * (1.0f + 0.5f * std::sin ((float) block * 0.3f + (float) b));
                       }, true });

    cases.push_back ({ "moving_gain_and_q", true, false, 60, [] (EngineSettings& s) { typesSlopesPlaces (s); },
                       [] (EngineSettings& s, int block) {
                           for (int b = 0; b < engineNumBands; ++b)
                           {
                               s.bands[b].gain = 9.0f * std::sin ((float) block * 0.4f + (float) b * 0.7f);
                               s.bands[b].q = 1.0f + 0.8f * std::cos ((float) block * 0.25f + (float) b);
                           }
                       }, true });

    cases.push_back ({ "dynamics", true, false, 60, [] (EngineSettings& s) {
                           bells (s, 2.0f, 1.5f);
                           for (int b = 0; b < engineNumBands; ++b)
                           {
                               auto& band = s.bands[b];
                               band.dyn = (b % 2 == 0) ? -6.0f : 4.0f;
                               band.thr = -30.0f - (float) (b % 4) * 6.0f;
                               band.att = (float) (b % 3) * 5.0f;
                               band.rel = 50.0f + (float) b * 10.0f;
                               band.type = (b % 4 == 3) ? BandFilterType::highShelf : BandFilterType::bell;
                               band.target = b % 3;
                           }
                       }, {}, true });

    cases.push_back ({ "dynamics_sidechain", true, true, 40, [] (EngineSettings& s) {
                           bells (s, 0.0f, 2.0f);
                           for (int b = 0; b < engineNumBands; ++b)
                           {
                               s.bands[b].dyn = -8.0f;
                               s.bands[b].thr = -36.0f;
                               s.bands[b].sc = b % 2 == 0;
                           }
                       }, {}, true });

    cases.push_back ({ "transient_bands", true, false, 50, [] (EngineSettings& s) {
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
                       }, {}, true });

    cases.push_back ({ "motion_steps", true, false, 80, [] (EngineSettings& s) {
                           bells (s, 6.0f, 1.2f);
                           s.motRate = 0;
                           s.motSmooth = 0.3f;
                           for (int i = 0; i < engineNumSteps; ++i)
                               s.motionSteps[i] = (float) ((i * 7) % 16) / 15.0f;
                           for (int b = 0; b < engineNumBands; ++b)
                           {
                               s.bands[b].mot = 0.2f + 0.03f * (float) b;
                               s.bands[b].hasCustomSteps = b % 4 == 0;
                               for (int i = 0; i < engineNumSteps; ++i)
                                   s.bands[b].customSteps[i] = (float) ((i * 5 + b) % 16) / 15.0f;
                           }
                       }, {}, true });

    // Bands that rest and then move in one respect only: the gain, the motion steps (of a pattern that
    // begins at full level), or the harmonics an EQ band hands the layer.
    cases.push_back ({ "resting_then_moving", true, false, 60, [] (EngineSettings& s) {
                           bells (s, 3.0f, 1.2f);
                           s.layerOn = true;
                           s.motRate = 0;
                           for (int i = 0; i < engineNumSteps; ++i)
                               s.motionSteps[i] = i < 8 ? 1.0f : 0.3f;
                           for (int b = 0; b < engineNumBands; b += 3)
                               s.bands[b].mot = 0.7f;
                       },
                       [] (EngineSettings& s, int block) {
                           for (int b = 1; b < engineNumBands; b += 3)
                               s.bands[b].gain = block < 25 ? 3.0f : -4.0f;
                           for (int b = 2; b < engineNumBands; b += 6)
                               s.bands[b].harm = block < 30 ? 0.0f : 0.6f;
                       }, true });

    cases.push_back ({ "note_following", true, false, 60, [] (EngineSettings& s) {
                           bells (s, 4.0f, 3.0f);
                           for (int b = 0; b < engineNumBands; ++b)
                               s.bands[b].track = b % 6;
                       }, {}, true });

    cases.push_back ({ "width_and_switching", true, false, 60, [] (EngineSettings& s) {
                           typesSlopesPlaces (s);
                           for (int b = 0; b < engineNumBands; b += 5)
                               s.bands[b].kind = BandKind::width;
                       },
                       [] (EngineSettings& s, int block) {
                           // Bypass, type, slope and on/off changes reset a band's filter.
                           s.bands[1].byp = (block / 7) % 2 == 1;
                           s.bands[2].type = (block / 9) % 8;
                           s.bands[3].slope = (block / 5) % 6;
                           s.bands[4].on = (block / 11) % 2 == 0;
                           s.bands[6].place = (block / 6) % 5;
                       }, true });

    cases.push_back ({ "mixed_kinds", true, false, 50, [] (EngineSettings& s) {
                           typesSlopesPlaces (s);
                           s.resoOn = true;
                           const int kinds[] = { BandKind::eq, BandKind::harmonics, BandKind::transient, BandKind::saturation,
                                                 BandKind::width, BandKind::delay, BandKind::reverb };
                           for (int b = 0; b < engineNumBands; ++b)
                           {
                               auto& band = s.bands[b];
                               band.kind = (b % 3 == 0) ? kinds[(b / 3) % 7] : BandKind::eq;
                               band.harm = (b % 4 == 1) ? 0.4f : 0.0f;
                               band.haas = 5.0f;
                               band.gain = (b % 2 == 0) ? 6.0f : -6.0f;
                           }
                       }, {}, true });

    cases.push_back ({ "mixed_kinds_mono", false, false, 30, [] (EngineSettings& s) {
                           typesSlopesPlaces (s);
                           for (int b = 0; b < engineNumBands; ++b)
                           {
                               s.bands[b].kind = (b % 4 == 2) ? BandKind::harmonics : BandKind::eq;
                               s.bands[b].harm = (b % 5 == 0) ? 0.3f : 0.0f;
                           }
                       }, {}, true });

    // Overtone amounts that cross the analysis threshold in the middle of pieces: bands that fall silent
    // after generating, and bands that start again part-way into a piece with older audio in their buffers.
    cases.push_back ({ "harmonics_switching", true, false, 80, [] (EngineSettings& s) {
                           bells (s, 3.0f, 1.0f);
                           for (int b = 0; b < engineNumBands; b += 4)
                               s.bands[b].kind = BandKind::saturation;
                       },
                       [] (EngineSettings& s, int block) {
                           constexpr float amounts[3] = { 0.01f, 0.0f, 0.0025f };
                           for (int b = 0; b < engineNumBands; ++b)
                           {
                               const int phase = ((block + b) / 6) % 3;
                               s.bands[b].harm = amounts[phase];
                               if (s.bands[b].kind == BandKind::saturation)
                                   s.bands[b].gain = amounts[phase] * 24.0f;
                           }
                       }, true });

    return cases;
}

// Pink-ish noise plus a steady 220 Hz tone with harmonics, so that note following has a note.
std::vector<float> makeInput (int n, unsigned seed, bool tone)
{
    std::vector<float> out ((size_t) n);
    juce::Random random ((juce::int64) seed);
    float lp = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        lp += (random.nextFloat() - 0.5f - lp) * 0.05f;
        float x = 0.2f * (random.nextFloat() - 0.5f) + 2.0f * lp;
        if (tone)
            for (int h = 1; h <= 4; ++h)
                x += 0.25f / (float) h * (float) std::sin (2.0 * 3.14159265358979323846 * 220.0 * h * i / sr);
        // Level swells so that the detectors cross their thresholds.
        x *= 0.1f + 0.9f * (float) (0.5 + 0.5 * std::sin (2.0 * 3.14159265358979323846 * 1.3 * i / sr));
        out[(size_t) i] = x;
    }
    return out;
}

// Runs one case and returns everything it records: output samples, then the meters after each block.
std::vector<float> runCase (const ReferenceCase& c, bool shortcuts = true)
{
    EngineHarness h (sr);
    h.engine.allowShortcuts (shortcuts);
    c.setUp (h.settings);
    h.transport.isPlaying = true;
    h.transport.bpm = 128.0;

    std::vector<float> record;
    int total = 0;
    for (int block = 0; block < c.blocks; ++block)
        total += blockSizes[(size_t) block % std::size (blockSizes)];

    auto left = makeInput (total, 1, true);
    auto right = makeInput (total, 2, true);
    const auto keyLeft = makeInput (total, 3, false);
    const auto keyRight = makeInput (total, 4, false);

    int pos = 0;
    for (int block = 0; block < c.blocks; ++block)
    {
        if (c.perBlock)
            c.perBlock (h.settings, block);

        const int n = blockSizes[(size_t) block % std::size (blockSizes)];
        float* channels[2] = { left.data() + pos, right.data() + pos };
        const float* keys[2] = { keyLeft.data() + pos, keyRight.data() + pos };
        h.engine.process (channels, c.stereo ? 2 : 1, n, c.sidechain ? keys : nullptr, c.sidechain ? 2 : 0,
                          h.settings, h.transport);
        h.transport.ppqPosition += n / sr * h.transport.bpm / 60.0;
        pos += n;

        for (int b = 0; b < engineNumBands; ++b)
            for (auto* meter : { &h.engine.meters.liveGainDb[b], &h.engine.meters.liveFreqHz[b],
                                 &h.engine.meters.attackLevel[b], &h.engine.meters.detectorDb[b],
                                 &h.engine.meters.motionFactor[b] })
                record.push_back (meter->load());
        record.push_back ((float) h.engine.meters.currentMotionStep.load());
    }

    record.insert (record.end(), left.begin(), left.end());
    if (c.stereo)
        record.insert (record.end(), right.begin(), right.end());
    return record;
}
} // namespace

TEST (BandEngineReferenceRun, MatchesTheRecordedRun)
{
    const char* folder = std::getenv ("QUORVANE_ENGINE_REFERENCE");
    if (folder == nullptr || *folder == 0)
        GTEST_SKIP() << "QUORVANE_ENGINE_REFERENCE names no folder";

    for (const auto& c : referenceCases())
    {
        const auto record = runCase (c);
        const std::string path = std::string (folder) + "/" + c.name + ".f32";

        std::ifstream in (path, std::ios::binary);
        if (! in)
        {
            std::ofstream out (path, std::ios::binary);
            out.write (reinterpret_cast<const char*> (record.data()), (std::streamsize) (record.size() * sizeof (float)));
            ASSERT_TRUE (out.good()) << path;
            std::cout << "recorded " << path << "\n";
            continue;
        }

        std::vector<float> reference (record.size());
        in.read (reinterpret_cast<char*> (reference.data()), (std::streamsize) (reference.size() * sizeof (float)));
        ASSERT_EQ (in.gcount(), (std::streamsize) (record.size() * sizeof (float))) << c.name;

        // The meters come first, then the samples.
        const size_t meterCount = (size_t) c.blocks * (size_t) (engineNumBands * 5 + 1);
        size_t differing = 0, samplesDiffering = 0;
        double largest = 0.0;
        for (size_t i = 0; i < record.size(); ++i)
        {
            if (std::memcmp (&record[i], &reference[i], sizeof (float)) != 0)
            {
                ++differing;
                samplesDiffering += i >= meterCount ? 1u : 0u;
                largest = std::max (largest, (double) std::abs (record[i] - reference[i])
                                                  / std::max (1.0, (double) std::abs (reference[i])));
            }
        }

        std::cout << c.name << ": " << differing << " of " << record.size() << " values differ (" << samplesDiffering
                  << " samples), largest relative difference " << largest << "\n";

        // Filters whose inputs stay put sound the same to the bit; detector levels (and what moves with
        // them) may differ by float rounding.
        EXPECT_LT (largest, 1.0e-4) << c.name;
        if (! c.moving)
        {
            EXPECT_EQ (samplesDiffering, 0u) << c.name;
        }
    }
}

// Where the processor has AVX the engine's hot loops run 8 floats wide; both forms must give every case
// the same output and meters to the bit.
TEST (BandEngineReferenceRun, WideAndNarrowLoopsSoundTheSame)
{
    if (! useWideVectors())
        GTEST_SKIP() << "this processor has no AVX";

    for (const auto& c : referenceCases())
    {
        allowWideVectors (false);
        const auto narrow = runCase (c);
        allowWideVectors (true);
        const auto wide = runCase (c);

        ASSERT_EQ (narrow.size(), wide.size());
        size_t differing = 0;
        for (size_t i = 0; i < wide.size(); ++i)
            differing += std::memcmp (&narrow[i], &wide[i], sizeof (float)) != 0 ? 1u : 0u;
        EXPECT_EQ (differing, 0u) << c.name;
    }
}

// Steady bands skip work (their detectors run for a whole piece at once, their filters join held samples
// without a comparison of constants); with or without the shortcuts every case gives the same output and
// meters to the bit.
TEST (BandEngineReferenceRun, ShortcutsOfSteadyBandsChangeNothing)
{
    for (const auto& c : referenceCases())
    {
        const auto longWay = runCase (c, false);
        const auto shortcuts = runCase (c, true);

        ASSERT_EQ (longWay.size(), shortcuts.size());
        size_t differing = 0;
        for (size_t i = 0; i < shortcuts.size(); ++i)
            differing += std::memcmp (&longWay[i], &shortcuts[i], sizeof (float)) != 0 ? 1u : 0u;
        EXPECT_EQ (differing, 0u) << c.name;
    }
}
