// Replays every committed corpus file and every matching reproducer of tests/data/untrusted through its
// fuzz target, so that the normal test run (and the sanitizer build) guards what fuzzing has found.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

namespace
{
std::map<std::string, FuzzTargetFunction>& targets()
{
    static std::map<std::string, FuzzTargetFunction> registered;
    return registered;
}

struct ReplayedTarget
{
    const char* name;
    const char* reproducerPrefix; // the reproducers of tests/data/untrusted that belong to this target
};

const ReplayedTarget replayedTargets[] = {
    { "host_state", "state-" },
    { "user_preset", "preset-" },
    { "settings_file", "settings-" },
    { "favourites_file", "favorites-" },
    { "captured_spectrum", "captured-" },
    { "reference_audio", "reference-" },
};

void PrintTo (const ReplayedTarget& target, std::ostream* out)
{
    *out << target.name;
}

struct CorpusReplay : ::testing::TestWithParam<ReplayedTarget>
{
    static void TearDownTestSuite() { FuzzSession::end(); }
};

// The target's corpus and its reproducers; a reproducer already copied into the corpus is replayed once.
juce::Array<juce::File> inputsOf (const ReplayedTarget& target)
{
    const auto corpus = juce::File (QUORVANE_FUZZ_CORPUS_DIR).getChildFile (target.name);
    auto inputs = corpus.findChildFiles (juce::File::findFiles, false, "*");
    for (const auto& reproducer : juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR)
                                      .findChildFiles (juce::File::findFiles, false, juce::String (target.reproducerPrefix) + "*"))
        if (! corpus.getChildFile (reproducer.getFileName()).existsAsFile())
            inputs.add (reproducer);
    inputs.sort();
    return inputs;
}
} // namespace

bool registerFuzzTarget (const char* name, FuzzTargetFunction function)
{
    return targets().emplace (name, function).second;
}

FuzzTargetFunction findFuzzTarget (const char* name)
{
    const auto found = targets().find (name);
    return found != targets().end() ? found->second : nullptr;
}

TEST_P (CorpusReplay, EveryInputIsHandledSoundly)
{
    const auto target = GetParam();
    const auto function = findFuzzTarget (target.name);
    ASSERT_NE (function, nullptr) << target.name << " is not linked into the tests";

    const auto inputs = inputsOf (target);
    EXPECT_FALSE (inputs.isEmpty()) << "no corpus for " << target.name;

    for (const auto& input : inputs)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes)) << input.getFullPathName();
        std::cerr << "replaying " << input.getFullPathName() << std::endl; // names the input that aborts
        function (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    }
}

INSTANTIATE_TEST_SUITE_P (FuzzCorpus, CorpusReplay, ::testing::ValuesIn (replayedTargets),
                          [] (const auto& instance) { return std::string (instance.param.name); });

// A fuzzer's process ends without ending its session: the session's scratch folder goes all the same. The
// test runs this executable again with its temporary folder pointing at a fresh one, starting a session
// there and leaving it to the end of the process.
TEST (FuzzScratch, DISABLED_SessionLeftToTheEndOfTheProcess)
{
    FuzzSession::get();
}

TEST (FuzzScratch, TheSessionsFolderGoesWhenItsProcessEnds)
{
    const auto temporary = juce::File::createTempFile ("quorvane-fuzz-temp");
    ASSERT_TRUE (temporary.createDirectory());
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { "/usr/bin/env", "TMPDIR=" + temporary.getFullPathName(),
                                                  juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                  "--gtest_also_run_disabled_tests",
                                                  "--gtest_filter=FuzzScratch.DISABLED_SessionLeftToTheEndOfTheProcess" }));
    const auto output = child.readAllProcessOutput(); // until the child has gone
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << temporary.findChildFiles (juce::File::findFilesAndDirectories, false).getFirst().getFullPathName();
    temporary.deleteRecursively();
}
