// What the engine works out per control slice (detector levels, attack followers, punch, dynamics, motion)
// does not depend on how the host cuts the audio: at host block sizes 1, 97, 512 and 4096 the same
// settings sound the same, but for the rounding of slices that end at a block's end. A value read from an
// older slice or piece (a stale detector level, say) shows as a difference between block sizes.
#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "support/BlockRender.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr double sr = 48000.0;
constexpr int total = 28800;   // 0.6 s: five bursts of the input

struct PerSlice
{
    const char* name;
    void (*setUp) (EngineSettings&);
};

BandSettings& transient (EngineSettings& s, int mode)
{
    auto& b = switchBandOn (s, 0, BandKind::transient, 220.0f, 9.0f);
    b.tmode = mode;
    b.sus = -9.0f;
    b.q = 0.7f;
    return b;
}

BandSettings& dynamicEq (EngineSettings& s, int target)
{
    auto& b = switchBandOn (s, 0, BandKind::eq, 220.0f, 6.0f);
    b.dyn = -12.0f;
    b.thr = -26.0f;
    b.att = 1.0f;
    b.rel = 60.0f;
    b.target = target;
    return b;
}

const PerSlice cases[] = {
    { "punch", [] (EngineSettings& s) { transient (s, TransientMode::punch); } },
    { "punch on a shelf", [] (EngineSettings& s) { transient (s, TransientMode::punch).type = BandFilterType::highShelf; } },
    { "transient shape", [] (EngineSettings& s) { transient (s, TransientMode::shape); } },
    { "dynamics", [] (EngineSettings& s) { dynamicEq (s, BandTarget::all); } },
    { "dynamics on attacks", [] (EngineSettings& s) { dynamicEq (s, BandTarget::attack); } },
    { "dynamics on sustain", [] (EngineSettings& s) { dynamicEq (s, BandTarget::sustain); } },
    { "motion", [] (EngineSettings& s) {
          switchBandOn (s, 0, BandKind::eq, 500.0f, 9.0f).mot = 0.9f;
          s.motRate = 0;
          for (int j = 0; j < engineNumSteps; ++j)
              s.motionSteps[j] = j % 2 == 0 ? 1.0f : 0.0f;
      } },
};
} // namespace

// Blocks of whole slices (16, 512, 4096 samples) cut the audio into the same slices: the same samples to the
// bit. Blocks of 1 and 97 samples make slices of other lengths (a control step per sample, or a short last
// slice in every block): near, within what the control rate itself changes (measured: at worst -27.5 dB for
// single samples and -40 dB for 97-sample blocks, punch on a shelf; a detector level that is one piece old
// in punch makes -14 dB).
TEST (HostBlockSizes, PerSliceControlSoundsTheSameAtEveryBlockSize)
{
    const auto input = noteBursts (total, sr);
    const struct { int blockSize; double within; } others[] = { { 1, 0.07 }, { 97, 0.02 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto slices = renderInBlocks (input, 16, c.setUp);
        for (const int blockSize : { 512, 4096 })
        {
            const auto blocks = renderInBlocks (input, blockSize, c.setUp);
            EXPECT_TRUE (blocks.left == slices.left && blocks.right == slices.right)
                << "blocks of " << blockSize << " differ by " << rmsOfDifference (blocks, slices, 0, total);
        }

        const double level = rmsOf (slices, 0, total);
        for (const auto& other : others)
        {
            const auto blocks = renderInBlocks (input, other.blockSize, c.setUp);
            EXPECT_LT (rmsOfDifference (blocks, slices, 0, total), other.within * level)
                << "blocks of " << other.blockSize;
        }
    }
}
