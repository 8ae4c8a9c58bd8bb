#include "engine/core/WideVectors.h"
#include "support/ReferenceRun.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <set>

// Every case of the reference run against its committed recording, bit for bit. A deliberate change of
// sound records them anew (scripts/record-reference.sh, see the README):
//   QUORVANE_RECORD_REFERENCE=1 ./quorvane_tests --gtest_filter='*ReferenceRun.MatchesTheRecording*'
using namespace testing_support;

namespace
{
bool recordingAnew()
{
    const char* value = std::getenv ("QUORVANE_RECORD_REFERENCE");
    return value != nullptr && *value != 0 && std::string (value) != "0";
}

// The table runs in slices, so that CTest spreads it over the cores without a process per case.
constexpr int slices = 8;

std::vector<const ReferenceCase*> casesOfSlice (int slice, bool engineOnly)
{
    std::vector<const ReferenceCase*> list;
    const auto& all = referenceCases();
    for (size_t i = (size_t) slice; i < all.size(); i += slices)
        if (! engineOnly || all[i].program < 0)
            list.push_back (&all[i]);
    return list;
}

void expectFinite (const Recording& recording)
{
    for (const auto& stream : recording.streams)
        for (size_t i = 0; i < stream.values.size(); ++i)
            ASSERT_TRUE (std::isfinite (stream.values[i])) << stream.name << " " << i;
}

// The recordings are made on a processor with AVX. Without it, the engine's narrow loops give the same bits
// (see NarrowLoopsMatchTheRecording) and so do glibc's functions without FMA or AVX2 (checked once by hand
// with GLIBC_TUNABLES masking them), but FFTW's SSE2 code rounds the resonance suppressor's FFT otherwise
// than its AVX code: on a processor without AVX (checked under an emulated one), the cases that run the
// suppressor differ by up to 1.1e-7 in their samples and 2.5e-5 dB in their meters. There they are held
// to this tolerance, relative to 1 + |value|; everywhere else, and on processors with AVX, to the bit.
constexpr double toleranceWithoutAvx = 1.0e-4;

bool processorHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

// Compares a case's run with its recording, or records it when asked to.
void matchRecording (const ReferenceCase& c, const Recording& now)
{
    SCOPED_TRACE ("case " + c.name);
    expectFinite (now);
    const auto path = referenceFile (c);
    if (recordingAnew())
    {
        ASSERT_TRUE (writeRecording (path, now)) << path;
        return;
    }

    Recording recorded;
    ASSERT_TRUE (readRecording (path, recorded))
        << path << " is missing or damaged: record it with QUORVANE_RECORD_REFERENCE=1 (see the README)";
    const double tolerance = now.ranTheSuppressor && ! processorHasAvx() ? toleranceWithoutAvx : 0.0;
    const auto differences = compareRecordings (recorded, now, tolerance);
    EXPECT_TRUE (differences.empty()) << "case " << c.name << " differs from " << path << ":\n" << differences;
}

struct ReferenceRun : testing::TestWithParam<int>
{
};
} // namespace

TEST_P (ReferenceRun, MatchesTheRecording)
{
    for (const auto* c : casesOfSlice (GetParam(), false))
        matchRecording (*c, runReferenceCase (*c));
}

// Where the processor has AVX the engine's hot loops run 8 floats wide; the narrow form (what a processor
// without AVX runs) must give the same recordings to the bit.
TEST_P (ReferenceRun, NarrowLoopsMatchTheRecording)
{
    if (! useWideVectors())
        GTEST_SKIP() << "this processor has no AVX: the recordings are compared with the narrow loops already";
    if (recordingAnew())
        GTEST_SKIP() << "recording";

    for (const auto* c : casesOfSlice (GetParam(), true))
    {
        allowWideVectors (false);
        const auto narrow = runReferenceCase (*c);
        allowWideVectors (true);
        matchRecording (*c, narrow);
    }
}

// Steady bands skip work (their detectors run for a whole piece at once, their filters join held samples
// without a comparison of constants); with or without the shortcuts every case gives the same output and
// meters to the bit. This holds on any machine, so it compares two runs rather than a recording.
TEST_P (ReferenceRun, ShortcutsOfSteadyBandsChangeNothing)
{
    for (const auto* c : casesOfSlice (GetParam(), true))
    {
        const auto differences = compareRecordings (runReferenceCase (*c, true), runReferenceCase (*c, false));
        EXPECT_TRUE (differences.empty()) << "case " << c->name << ", the long way against the shortcuts:\n"
                                          << differences;
    }
}

INSTANTIATE_TEST_SUITE_P (Slice, ReferenceRun, testing::Range (0, slices));

TEST (ReferenceRunTable, NamesAreUniqueAndMetersAreNamedInOrder)
{
    std::set<std::string> files;
    for (const auto& c : referenceCases())
        EXPECT_TRUE (files.insert (juce::File (referenceFile (c)).getFileName().toStdString()).second) << c.name;

    // Every recording in the folder belongs to a case of the table.
    for (const auto& file : juce::File (referenceFolder()).findChildFiles (juce::File::findFiles, false))
        EXPECT_EQ (files.count (file.getFileName().toStdString()), 1u) << file.getFullPathName() << " has no case";

    EXPECT_EQ (meterName (0), "liveGainDb[0]");
    EXPECT_EQ (meterName (6 * engineNumBands), "resoReduction[0]");
    EXPECT_EQ (meterName (metersPerSnapshot() - 1), "currentMotionStep");

    const auto idle = runReferenceCase (referenceCases().front());
    EXPECT_EQ (idle.streams.back().values.size() % (size_t) metersPerSnapshot(), 0u);
}

