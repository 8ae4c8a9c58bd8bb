// Every setting that feeds a cache, a "has it changed?" check or a shortcut of the engine, moved while audio
// runs, is heard: after the move the sound becomes the one the new setting makes from the start, at host
// blocks of 97 and 4096 samples, and of single samples around the move (a single-sample block costs the
// engine's whole round, so the rest of that run goes in blocks of 512, as a host may change its block size
// between calls). Blocks of 512 would repeat those of 4096 here: both make pieces of 512 and move the
// setting at the same sample.
#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "support/BlockRender.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;
constexpr int total = 36000;        // 0.75 s
constexpr int moveAt = 12000;       // the setting moves at 0.25 s (at the first block that starts there)
constexpr int heardFrom = 21600;    // and is judged over the last 0.3 s

using Settings = std::function<void (EngineSettings&)>;

// How a move is judged after it: "becomes new" when the moved run must sound as the new setting does from
// the start (within a quarter of the two settings' difference); "heard" where the sound keeps a memory of the
// old setting (echoes, reverb tails, the pitch tracker's history, the auto gain's slow level) and the moved
// run must only leave the old setting's sound by most of that difference.
enum class Judged { becomesNew, heard };

struct Move
{
    const char* name;
    Settings setUp, move;
    Judged judged = Judged::becomesNew;
};

BandSettings& band (EngineSettings& s, int kind, float freq = 1000.0f, float gain = 6.0f)
{
    return switchBandOn (s, 0, kind, freq, gain);
}

BandSettings& eq (EngineSettings& s) { return band (s, BandKind::eq); }

BandSettings& dynamicEq (EngineSettings& s)
{
    auto& b = band (s, BandKind::eq, 220.0f, 0.0f);
    b.dyn = -12.0f;
    b.thr = -30.0f;
    return b;
}

BandSettings& transient (EngineSettings& s)
{
    auto& b = band (s, BandKind::transient, 220.0f, 9.0f);
    b.sus = -6.0f;
    return b;
}

BandSettings& send (EngineSettings& s, int kind)
{
    auto& b = band (s, kind, 20000.0f, 6.0f);
    b.type = BandFilterType::lowShelf;
    return b;
}

BandSettings& reverb (EngineSettings& s)
{
    auto& b = send (s, BandKind::reverb);
    b.rsize = 0.3f;
    return b;
}

BandSettings& harmonics (EngineSettings& s, int kind = BandKind::harmonics)
{
    return band (s, kind, 220.0f, 12.0f);
}

void resonance (EngineSettings& s)
{
    s.resoOn = true;
    s.resoDepth = 0.8f;
}

void motion (EngineSettings& s)
{
    eq (s).mot = 0.8f;
    s.motRate = 0;
    for (int j = 0; j < engineNumSteps; ++j)
        s.motionSteps[j] = j % 3 == 0 ? 1.0f : 0.2f;
}

void pitchFollow (EngineSettings& s)
{
    s.pfOn = true;
    s.pfAmount = 0.8f;
}

#define MOVE(what, setUpBody, moveBody) { what, [] (EngineSettings& s) { setUpBody; }, [] (EngineSettings& s) { moveBody; } }
#define MOVE_HEARD(what, setUpBody, moveBody)                                                                 \
    { what, [] (EngineSettings& s) { setUpBody; }, [] (EngineSettings& s) { moveBody; }, Judged::heard }

const Move moves[] = {
    MOVE ("eq on", eq (s).on = false, s.bands[0].on = true),
    MOVE ("eq bypass", eq (s).byp = true, s.bands[0].byp = false),
    MOVE ("eq freq", eq (s), s.bands[0].freq = 3000.0f),
    MOVE ("eq gain", eq (s), s.bands[0].gain = -6.0f),
    MOVE ("eq q", eq (s), s.bands[0].q = 5.0f),
    MOVE ("eq type", eq (s), s.bands[0].type = BandFilterType::highShelf),
    MOVE ("eq slope", eq (s).type = BandFilterType::lowCut, s.bands[0].slope = 0),
    MOVE ("eq place", eq (s), s.bands[0].place = BandPlace::left),
    MOVE ("eq harm", eq (s).freq = 220.0f, s.bands[0].harm = 0.8f),
    MOVE_HEARD ("eq track", eq (s).q = 4.0f, s.bands[0].track = 2),
    MOVE ("dyn amount", dynamicEq (s).dyn = 0.0f, s.bands[0].dyn = -12.0f),
    MOVE ("dyn threshold", dynamicEq (s), s.bands[0].thr = -10.0f),
    MOVE ("dyn attack", dynamicEq (s).att = 0.5f, s.bands[0].att = 80.0f),
    MOVE ("dyn release", dynamicEq (s).rel = 20.0f, s.bands[0].rel = 400.0f),
    MOVE ("dyn target", dynamicEq (s).gain = 6.0f, s.bands[0].target = BandTarget::attack),
    MOVE ("eq attack target gain", eq (s).target = BandTarget::attack, s.bands[0].gain = -9.0f),
    MOVE ("transient sustain", transient (s), s.bands[0].sus = 6.0f),
    MOVE ("transient attack", transient (s).tatk = 0.5f, s.bands[0].tatk = 8.0f),
    MOVE ("transient decay", transient (s).tdec = 10.0f, s.bands[0].tdec = 200.0f),
    MOVE ("transient mode", transient (s), s.bands[0].tmode = TransientMode::punch),
    MOVE ("harmonics flavour", harmonics (s), s.bands[0].hmode = 3),
    MOVE ("harmonics gain", harmonics (s), s.bands[0].gain = -12.0f),
    MOVE ("saturation character", harmonics (s, BandKind::saturation), s.bands[0].character = 4),
    MOVE ("kind", harmonics (s), s.bands[0].kind = BandKind::saturation),
    MOVE ("width gain", band (s, BandKind::width, 2000.0f, 3.0f), s.bands[0].gain = -9.0f),
    MOVE ("width haas", band (s, BandKind::width, 2000.0f, 3.0f), s.bands[0].haas = 15.0f),
    MOVE_HEARD ("delay time", send (s, BandKind::delay).dtime = 3, s.bands[0].dtime = 1),
    MOVE_HEARD ("delay feedback", send (s, BandKind::delay).dfb = 0.1f, s.bands[0].dfb = 0.7f),
    MOVE_HEARD ("delay ping-pong", send (s, BandKind::delay), s.bands[0].dpp = true),
    MOVE_HEARD ("reverb size", reverb (s), s.bands[0].rsize = 0.9f),
    MOVE ("reverb damp", reverb (s).rdamp = 0.0f, s.bands[0].rdamp = 1.0f),
    MOVE ("reverb pre-delay", reverb (s).rpre = 0.0f, s.bands[0].rpre = 150.0f),
    MOVE ("motion depth", motion (s); s.bands[0].mot = 0.0f, s.bands[0].mot = 0.8f),
    MOVE ("motion rate", motion (s), s.motRate = 2),
    MOVE ("motion smoothing", motion (s); s.motSmooth = 0.0f, s.motSmooth = 1.0f),
    MOVE ("motion steps", motion (s), for (auto& step : s.motionSteps) step = 1.0f - step),
    MOVE ("own motion steps", motion (s); s.bands[0].hasCustomSteps = true,
          for (int j = 0; j < engineNumSteps; ++j) s.bands[0].customSteps[j] = j % 2 == 0 ? 1.0f : 0.0f),
    MOVE ("resonance on", eq (s), resonance (s)),
    MOVE ("resonance depth", resonance (s), s.resoDepth = 0.2f),
    MOVE ("resonance sharpness", resonance (s), s.resoSharp = 1.0f),
    MOVE ("resonance selectivity", resonance (s), s.resoSelect = 0.9f),
    MOVE ("resonance range", resonance (s), s.resoLo = 1000.0f; s.resoHi = 3000.0f),
    MOVE ("resonance attack and release", resonance (s); s.resoAtt = 0.5f; s.resoRel = 20.0f,
          s.resoAtt = 50.0f; s.resoRel = 500.0f),
    MOVE ("resonance lift", resonance (s), s.resoLift = 1.0f),
    MOVE ("resonance listen", resonance (s), s.resoListen = true),
    MOVE ("layer on", harmonics (s); s.layerOn = false, s.layerOn = true),
    MOVE ("layer gain", harmonics (s), s.layerDb = -12.0f),
    MOVE ("layer filters", harmonics (s), s.layerLow = 2000.0f; s.layerHigh = 4000.0f),
    MOVE ("layer width", harmonics (s), s.layerWidth = 0.0f),
    MOVE ("layer punch", harmonics (s), s.layerPunch = 1.0f),
    MOVE ("layer solo", harmonics (s), s.layerSolo = true),
    MOVE_HEARD ("pitch follow on", harmonics (s), pitchFollow (s)),
    MOVE ("pitch follow amount", pitchFollow (s), s.pfAmount = 0.1f),
    MOVE ("pitch follow harmonics", pitchFollow (s), s.pfH2 = 0.0f; s.pfH3 = 1.0f),
    MOVE ("pitch follow range", pitchFollow (s), s.pfLow = 300.0f; s.pfHigh = 600.0f),
    MOVE ("output gain", eq (s), s.out = -12.0f),
    MOVE ("mix", eq (s).gain = 12.0f, s.mix = 0.2f),
    MOVE_HEARD ("auto gain", eq (s).gain = 12.0f, s.autoGain = true),
    MOVE ("delta", eq (s), s.delta = true),
    MOVE ("audition", harmonics (s, BandKind::saturation); switchBandOn (s, 1, BandKind::eq, 3000.0f, 9.0f), s.soloBand = 0),
};
#undef MOVE
#undef MOVE_HEARD

// The table runs in slices, so that CTest spreads it over the cores.
constexpr int slices = 4;

struct SettingsMovedMidRun : testing::TestWithParam<int>
{
};
} // namespace

TEST_P (SettingsMovedMidRun, EveryMoveIsHeardAtEveryHostBlockSize)
{
    const auto input = noteBursts (total, sr);

    for (size_t k = (size_t) GetParam(); k < std::size (moves); k += slices)
        for (const int blockSize : { 1, 97, 4096 })
        {
            const auto blockAt = [blockSize] (int pos)
            {
                const bool nearTheMove = pos >= moveAt - 1024 && pos < moveAt + 4096;
                return blockSize > 1 ? blockSize : nearTheMove ? 1 : 512;
            };
            const auto& m = moves[k];
            const auto movedTo = [&m] (EngineSettings& s) { m.setUp (s); m.move (s); };
            const auto stays = renderInBlocks (input, blockAt, m.setUp);
            const auto fresh = renderInBlocks (input, blockAt, movedTo);
            bool movedYet = false;
            const auto moved = renderInBlocks (input, blockAt, m.setUp, [&m, &movedYet] (EngineSettings& s, int pos) {
                if (pos >= moveAt && ! movedYet)
                    m.move (s);
                movedYet = movedYet || pos >= moveAt;
            });

            const double apart = rmsOfDifference (fresh, stays, heardFrom, total);
            const double missed = rmsOfDifference (moved, fresh, heardFrom, total);
            const double left = rmsOfDifference (moved, stays, heardFrom, total);
            SCOPED_TRACE (std::string (m.name) + ", blocks of " + std::to_string (blockSize));
            // The test data must tell the two settings apart at all ...
            EXPECT_GT (apart, 1.0e-3 * rmsOf (stays, heardFrom, total));
            // ... the moved run sounds as the old setting until the move ...
            EXPECT_EQ (rmsOfDifference (moved, stays, 0, moveAt), 0.0);
            // ... and after it, as the new one.
            if (m.judged == Judged::becomesNew)
                EXPECT_LT (missed, 0.25 * apart) << "apart " << apart << ", missed " << missed;
            else
                EXPECT_GT (left, 0.5 * apart) << "apart " << apart << ", left " << left;
        }
}

INSTANTIATE_TEST_SUITE_P (Slice, SettingsMovedMidRun, testing::Range (0, slices));
