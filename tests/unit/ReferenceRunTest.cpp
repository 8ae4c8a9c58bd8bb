#include "support/ReferenceRun.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>

using namespace testing_support;

// Records or compares a reference run when QUORVANE_REFERENCE_RUN names a file: a missing file is
// written, an existing one is compared bit for bit. Without the variable only the run's sanity is checked.
//   QUORVANE_REFERENCE_RUN=/tmp/before.bin ./quorvane_tests --gtest_filter='ReferenceRun.*'   (old build)
//   QUORVANE_REFERENCE_RUN=/tmp/before.bin ./quorvane_tests --gtest_filter='ReferenceRun.*'   (new build)
TEST (ReferenceRun, MatchesTheRecordingBitForBit)
{
    const char* path = std::getenv ("QUORVANE_REFERENCE_RUN");
    if (path == nullptr || *path == 0)
        GTEST_SKIP() << "QUORVANE_REFERENCE_RUN is not set";

    const auto now = runReferenceTable();
    for (const auto& c : now)
        for (const float v : c.values)
            ASSERT_TRUE (std::isfinite (v)) << c.name;

    std::vector<ReferenceCase> recorded;
    if (! readReferenceFile (path, recorded))
    {
        ASSERT_TRUE (writeReferenceFile (path, now)) << path;
        GTEST_SKIP() << "recorded " << now.size() << " cases to " << path;
    }

    EXPECT_EQ (compareReferenceRuns (recorded, now), "");
}
