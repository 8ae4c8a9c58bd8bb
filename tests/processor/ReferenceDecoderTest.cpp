// Reference files are decoded in a process of our own: it gives the curve the in-process analysis gives, and
// whatever it does instead (crash, abort, be killed, say too much or nothing, hang, never start) reads as a
// file that cannot be read, costs this process nothing and is always reaped.
#include "processor/reference/ReferenceDecoderProcess.h"
#include "processor/reference/ReferenceDecoderReply.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SanitizerBuild.h"
#include "processor/reference/SpectrumBands.h"
#include "support/ChildProcesses.h"
#include "support/CostBudget.h"
#include "support/TestProcessor.h"
#include "support/ToneFiles.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <thread>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("decoder");
    folder.createDirectory();
    return folder;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// A stand-in for the decoder: a shell script that first writes its process id where the test can read it.
juce::File fakeDecoder (const juce::String& name, const juce::String& body)
{
    const auto script = scratchFolder().getChildFile (name);
    const auto pidFile = script.withFileExtension ("pid");
    pidFile.deleteFile();
    script.replaceWithText ("#!/bin/sh\necho $$ > '" + pidFile.getFullPathName() + "'\n" + body + "\n", false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

// The fake decoder's process id, or 0 until it has written it: the shell makes the file before it writes the id.
int processIdOf (const juce::File& script)
{
    return script.withFileExtension ("pid").loadFileAsString().getIntValue();
}

// Waits until the fake decoder's process is gone for good: reaped, not left as a zombie. A decoder that was
// killed is reaped in the background, as soon as it has given its memory back.
bool wasReaped (const juce::File& script)
{
    const int pid = processIdOf (script);
    return pid > 0 && pumpUntil ([pid] { return ::kill (pid, 0) != 0 && errno == ESRCH; });
}

bool noChildLeft()
{
    return pumpUntil ([] { return childProcesses().empty(); });
}

juce::File replyFile (const juce::String& name, int frames, const float* curve)
{
    const auto reply = reference_reply::encode (frames, curve);
    const auto file = scratchFolder().getChildFile (name);
    file.replaceWithData (reply.data(), reply.size());
    return file;
}

// A curve whose every band is its own value, so that a reply read in the wrong place shows.
std::array<float, numCurveBands> rampCurve()
{
    std::array<float, numCurveBands> curve {};
    for (int i = 0; i < numCurveBands; ++i)
        curve[(size_t) i] = -100.0f + 0.25f * (float) i;
    return curve;
}

long peakResidentKilobytes()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::vector<ChildProcess> decodersRunning()
{
    auto children = childProcesses();
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [] (const ChildProcess& child) { return ! juce::String (referenceDecoderName).startsWith (child.name); }),
                    children.end());
    return children;
}
} // namespace

TEST (ReferenceDecoder, GivesTheCurveOfTheAnalysisInThisProcessForEveryFormat)
{
    const auto& decoder = referenceDecoderBesideThisCode();
    ASSERT_TRUE (juce::File (decoder).existsAsFile()) << decoder;
    const std::atomic<bool> stop { false };

    for (const auto* extension : { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".m4a" })
    {
        const auto file = scratchFolder().getChildFile (juce::String ("tone") + extension);
        if (! writeToneFile (file, 3.0))
        {
            ASSERT_TRUE (juce::String (extension) == ".mp3" || juce::String (extension) == ".m4a") << extension;
            continue; // no ffmpeg command to write it
        }

        float here[numCurveBands] {}, there[numCurveBands] {};
        ASSERT_GT (analyseReferenceAudioFile (file, here), 0) << extension;
        ASSERT_EQ (decodeReferenceInProcess (file, there, stop, decoder), ReferenceDecoding::analysed) << extension;
        EXPECT_EQ (std::memcmp (here, there, sizeof (here)), 0) << extension << ": the curve differs";
    }
    EXPECT_TRUE (noChildLeft());
}

TEST (ReferenceDecoder, ADecoderThatFailsInAnyWayReadsAsAnUnreadableFileAndIsReaped)
{
    const auto ramp = rampCurve();
    auto withNan = ramp;
    withNan[200] = std::numeric_limits<float>::quiet_NaN();
    auto tooLoud = ramp;
    tooLoud[3] = 1.0e6f;
    const auto good = replyFile ("good.reply", 31, ramp.data()).getFullPathName().quoted ('\'');
    const auto nan = replyFile ("nan.reply", 31, withNan.data()).getFullPathName().quoted ('\'');
    const auto loud = replyFile ("loud.reply", 31, tooLoud.data()).getFullPathName().quoted ('\'');
    const auto noFrames = replyFile ("no-frames.reply", 0, ramp.data()).getFullPathName().quoted ('\'');

    struct Case
    {
        const char* what;
        juce::String script;
        ReferenceDecoding expected;
    };
    const Case cases[] {
        { "a whole reply", "cat " + good, ReferenceDecoding::analysed },
        { "a whole reply in two writes", "head -c 100 " + good + "; sleep 0.05; tail -c +101 " + good, ReferenceDecoding::analysed },
        { "a whole reply, leaving behind a process that holds its output", "sleep 5 & cat " + good + "; exit 0", ReferenceDecoding::analysed },
        { "aborts", "kill -ABRT $$", ReferenceDecoding::unreadable },
        { "is killed", "kill -KILL $$", ReferenceDecoding::unreadable },
        { "aborts after a whole reply", "cat " + good + "; kill -ABRT $$", ReferenceDecoding::unreadable },
        { "fails after a whole reply", "cat " + good + "; exit 9", ReferenceDecoding::unreadable },
        { "says nothing", "exit 0", ReferenceDecoding::unreadable },
        { "says something else", "printf 'not a reply'", ReferenceDecoding::unreadable },
        { "says too much", "cat " + good + "; printf x", ReferenceDecoding::unreadable },
        { "says far too much", "head -c 10000000 /dev/zero", ReferenceDecoding::unreadable },
        { "half a reply", "head -c 500 " + good, ReferenceDecoding::unreadable },
        { "a band not a number", "cat " + nan, ReferenceDecoding::unreadable },
        { "a band out of range", "cat " + loud, ReferenceDecoding::unreadable },
        { "a file it could not read", "cat " + noFrames, ReferenceDecoding::unreadable },
        { "hangs", "exec sleep 1000", ReferenceDecoding::unreadable },
        { "hangs after a whole reply", "cat " + good + "; exec sleep 1000", ReferenceDecoding::unreadable },
        { "closes its output and hangs", "exec sleep 1000 >&-", ReferenceDecoding::unreadable },
    };

    const auto file = scratchFolder().getChildFile ("any.wav");
    file.replaceWithText ("not read by the stand-ins");
    const std::atomic<bool> stop { false };
    constexpr double wallSeconds = 2.0; // the hanging ones run into it

    for (const auto& c : cases)
    {
        const auto decoder = fakeDecoder ("decoder.sh", c.script);
        float curve[numCurveBands];
        std::fill (std::begin (curve), std::end (curve), 7.0f);

        EXPECT_EQ (decodeReferenceInProcess (file, curve, stop, pathOf (decoder), wallSeconds), c.expected) << c.what;
        if (c.expected == ReferenceDecoding::analysed)
            EXPECT_EQ (std::memcmp (curve, ramp.data(), sizeof (curve)), 0) << c.what;
        else
            EXPECT_EQ (curve[0], 7.0f) << c.what << ": the curve was written";
        EXPECT_TRUE (wasReaped (decoder)) << c.what;
    }
    EXPECT_TRUE (noChildLeft());
}

TEST (ReferenceDecoder, ADecoderThatCannotStartOrCannotRunHereSaysWhy)
{
    const auto file = scratchFolder().getChildFile ("any.wav");
    file.replaceWithText ("not read");
    const auto notExecutable = scratchFolder().getChildFile ("not-executable");
    notExecutable.replaceWithText ("#!/bin/sh\nexit 0\n");
    notExecutable.setExecutePermission (false);
    const std::atomic<bool> stop { false };

    struct Case
    {
        const char* what;
        juce::File decoder;
        DecoderFault fault;
    };
    const Case cases[] {
        { "is missing", scratchFolder().getChildFile ("missing"), DecoderFault::missing },
        { "is not executable", notExecutable, DecoderFault::missing },
        { "is a folder", scratchFolder(), DecoderFault::missing },
        { "lacks FFmpeg's libraries (the loader's exit)", fakeDecoder ("loader.sh", "exit 127"), DecoderFault::libraries },
        { "cannot be run by the loader", fakeDecoder ("cannot-run.sh", "exit 126"), DecoderFault::refused },
        { "is refused its limits", fakeDecoder ("limits.sh", "exit 3"), DecoderFault::refused },
        { "is refused its filter", fakeDecoder ("filter.sh", "exit 5"), DecoderFault::refused },
        { "is given arguments it does not take", fakeDecoder ("usage.sh", "exit 2"), DecoderFault::refused },
    };
    for (const auto& c : cases)
    {
        float curve[numCurveBands] {};
        DecoderFault fault = DecoderFault::none;
        EXPECT_EQ (decodeReferenceInProcess (file, curve, stop, pathOf (c.decoder), referenceDecoderSeconds, &fault),
                   ReferenceDecoding::decoderUnavailable)
            << c.what;
        EXPECT_EQ (fault, c.fault) << c.what;
    }
    EXPECT_TRUE (noChildLeft());
}

// A host that runs under hard limits below the decoder's own (processor time, and address space where no sanitizer
// needs terabytes of it) still has its files analysed: the decoder takes the lower of each. The stand-in lowers
// its limits as such a host's would be, then becomes the real decoder (same process, same parent).
TEST (ReferenceDecoder, AHostUnderStricterHardLimitsStillHasItsFilesAnalysed)
{
    const auto tone = scratchFolder().getChildFile ("limited.wav");
    ASSERT_TRUE (writeToneFile (tone, 2.0));
    // Soft and hard together; setpriv takes away the privilege a root user has to raise a hard limit again.
    const juce::String addressSpace = builtWithSanitizer ? "" : "ulimit -v 921600 || exit 9; "; // 900 MiB, in KiB
    const auto decoder = fakeDecoder ("strict-host.sh", "ulimit -t 30 || exit 9; " + addressSpace
                                                            + "exec setpriv --inh-caps=-sys_resource --bounding-set=-sys_resource '"
                                                            + juce::String (referenceDecoderBesideThisCode()) + "' \"$@\"");
    float here[numCurveBands] {}, there[numCurveBands] {};
    const std::atomic<bool> stop { false };
    ASSERT_GT (analyseReferenceAudioFile (tone, here), 0);
    DecoderFault fault = DecoderFault::none;
    EXPECT_EQ (decodeReferenceInProcess (tone, there, stop, pathOf (decoder), referenceDecoderSeconds, &fault),
               ReferenceDecoding::analysed);
    EXPECT_EQ (fault, DecoderFault::none);
    EXPECT_EQ (std::memcmp (here, there, sizeof (here)), 0);
}

namespace
{
// Runs `scenario` as the first process of a process-id namespace of its own, where no other process on the
// machine takes ids: an id freed there goes to the next process only when the scenario says so. Gives what the
// scenario reports (empty when all held), or nothing where the system allows no such namespace (not root).
std::optional<std::string> inOwnProcessIdNamespace (const std::function<std::string()>& scenario)
{
    int report[2];
    if (::geteuid() != 0 || ::pipe2 (report, O_CLOEXEC) != 0)
        return std::nullopt;
    constexpr int noNamespace = 100;
    const pid_t outer = ::fork();
    if (outer < 0)
    {
        ::close (report[0]);
        ::close (report[1]);
        return "no process could be started for the namespace\n";
    }
    if (outer == 0)
    {
        ::close (report[0]);
        if (::unshare (CLONE_NEWPID) != 0)
            ::_exit (noNamespace);
        const pid_t first = ::fork(); // id 1 of the new namespace
        if (first == 0)
        {
            const auto failures = scenario();
            [[maybe_unused]] const auto written = ::write (report[1], failures.data(), failures.size());
            ::_exit (0);
        }
        ::close (report[1]);
        int status = 0;
        ::waitpid (first, &status, 0);
        ::_exit (WIFEXITED (status) ? WEXITSTATUS (status) : 101);
    }
    ::close (report[1]);
    std::string failures;
    char chunk[256];
    for (ssize_t got; (got = ::read (report[0], chunk, sizeof (chunk))) != 0;)
        if (got > 0)
            failures.append (chunk, (size_t) got);
        else if (errno != EINTR)
            break;
    ::close (report[0]);
    int status = 0;
    ::waitpid (outer, &status, 0);
    if (WIFEXITED (status) && WEXITSTATUS (status) == noNamespace)
        return std::nullopt;
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        failures += "the scenario did not end by itself (status " + std::to_string (status) + ")\n";
    return failures;
}

// A host that ignores SIGCHLD, and a decoder that leaves a process behind holding the reply's pipe: the kernel
// reaps the decoder as soon as it ends, and the analysis is stopped afterwards. With `giveTheIdAway`, a new process
// is first made to take the decoder's old id, as one would in time. Gives what went wrong, one line each.
std::string stopAnAnalysisWhoseDecoderWasReapedByTheHost (bool giveTheIdAway)
{
    std::string failures;
    const auto fail = [&] (const std::string& what) { failures += what + "\n"; };
    const auto grandchildFile = scratchFolder().getChildFile ("grandchild.pid");
    grandchildFile.deleteFile();
    const auto decoder = fakeDecoder ("leaves-a-child.sh", "sleep 1000 & echo $! > '" + grandchildFile.getFullPathName() + "'; exit 0");
    const auto file = scratchFolder().getChildFile ("any.wav");
    file.replaceWithText ("not read");

    const auto previous = std::signal (SIGCHLD, SIG_IGN);
    std::atomic<bool> stop { false };
    ReferenceDecoding result = ReferenceDecoding::analysed;
    std::thread analysis ([&]
    {
        float curve[numCurveBands] {};
        result = decodeReferenceInProcess (file, curve, stop, pathOf (decoder), 60.0);
    });

    pid_t sentinel = -1;
    const bool started = pumpUntil ([&] { return grandchildFile.existsAsFile() && grandchildFile.loadFileAsString().getIntValue() > 0; });
    const int decoderPid = processIdOf (decoder);
    if (! started || decoderPid <= 0)
        fail ("the stand-in decoder never started");
    else if (! pumpUntil ([&] { return ::kill (decoderPid, 0) != 0 && errno == ESRCH; }))
        fail ("the kernel never reaped the decoder");
    else if (giveTheIdAway)
    {
        std::ofstream ("/proc/sys/kernel/ns_last_pid") << decoderPid - 1;
        sentinel = ::fork();
        if (sentinel == 0)
        {
            ::pause();
            ::_exit (0);
        }
        if (sentinel != decoderPid)
            fail ("the decoder's id " + std::to_string (decoderPid) + " went to " + std::to_string (sentinel) + ", not to a process of ours");
    }

    stop = true;
    analysis.join();
    if (result != ReferenceDecoding::unreadable && result != ReferenceDecoding::stopped)
        fail ("the analysis ended as " + std::to_string ((int) result));
    if (sentinel > 0)
    {
        // A process sent SIGKILL takes a moment to be gone: give a wrong kill that moment to show.
        if (pumpUntil ([&] { return ::kill (sentinel, 0) != 0; }, 0.5))
            fail ("a process that took the decoder's old id was signalled");
        ::kill (sentinel, SIGKILL);
    }
    const int grandchild = grandchildFile.loadFileAsString().getIntValue();
    if (grandchild > 0)
    {
        if (::kill (grandchild, 0) != 0)
            fail ("the process the decoder left behind, not ours to end, was signalled");
        ::kill (grandchild, SIGKILL);
    }
    std::signal (SIGCHLD, previous);
    return failures;
}
} // namespace

// The plug-in signals its decoder only through the pidfd it took at the start, so a process that has only the
// decoder's old id is never touched. Where the system allows it (root), this runs in a namespace of its own, so
// that the id goes to the test's own process and to no other on a busy machine.
TEST (ReferenceDecoder, AProcessThatOnlyHasTheDecodersOldIdIsNeverSignalled)
{
    if (const auto failures = inOwnProcessIdNamespace ([] { return stopAnAnalysisWhoseDecoderWasReapedByTheHost (true); }))
        EXPECT_EQ (*failures, "");
    else
        EXPECT_EQ (stopAnAnalysisWhoseDecoderWasReapedByTheHost (false), "");
}

// The file is opened at the drop and handed to the decoder open: a drag source that removes its temporary file as
// soon as the drop is done takes nothing from the analysis.
TEST (ReferenceDecoder, AFileRemovedRightAfterItsDropIsAnalysed)
{
    const auto file = scratchFolder().getChildFile ("temporary.flac");
    ASSERT_TRUE (writeToneFile (file, 2.0));
    QuorvaneProcessor processor;
    processor.loadReferenceFile (file);
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (waitForReferenceAnalysis (processor, [&] { processor.updateReferenceAnalysis(); }));
    EXPECT_EQ (processor.lastReferenceDecoding(), ReferenceDecoding::analysed);
    EXPECT_EQ (processor.getValueTreeState().state["matchRefName"].toString(), "temporary.flac");
}

// The decoder's path is the library's folder as the loader's bytes: a folder whose name is not UTF-8 (Latin-1 here)
// still leads to the decoder, and the decoder there runs.
TEST (ReferenceDecoder, ABundleInAFolderWhoseNameIsNotUtf8FindsItsDecoder)
{
    const std::string folder = scratchFolder().getFullPathName().toStdString() + "/Pr\xe9r\xe9glages";
    EXPECT_EQ (decoderBeside ((folder + "/Quorvane.vst3/Contents/x86_64-linux/Quorvane.so").c_str()),
               folder + "/Quorvane.vst3/Contents/x86_64-linux/quorvane-decoder");
    EXPECT_EQ (decoderBeside ("Quorvane.so"), "");
    EXPECT_EQ (decoderPathForDisplay ("/a/Pr\xe9r\xe9glages/\xc3\xa9t\xc3\xa9/x"), juce::String::fromUTF8 ("/a/Pr?r?glages/\xc3\xa9t\xc3\xa9/x"));

    ::mkdir (folder.c_str(), 0755);
    const auto copied = folder + "/" + referenceDecoderName;
    {
        std::ifstream from (referenceDecoderBesideThisCode(), std::ios::binary);
        std::ofstream to (copied, std::ios::binary | std::ios::trunc);
        to << from.rdbuf();
    }
    ASSERT_EQ (::chmod (copied.c_str(), 0755), 0);

    const auto tone = scratchFolder().getChildFile ("tone.wav");
    ASSERT_TRUE (writeToneFile (tone, 2.0));
    float here[numCurveBands] {}, there[numCurveBands] {};
    const std::atomic<bool> stop { false };
    ASSERT_GT (analyseReferenceAudioFile (tone, here), 0);
    ASSERT_EQ (decodeReferenceInProcess (tone, there, stop, decoderBeside ((folder + "/Quorvane.so").c_str())), ReferenceDecoding::analysed);
    EXPECT_EQ (std::memcmp (here, there, sizeof (here)), 0);
    ::unlink (copied.c_str());
    ::rmdir (folder.c_str());
}

// The processor keeps what it had when its decoder fails: the reference, its name and the whole state.
TEST (ReferenceDecoder, AFailedDecoderLeavesTheReferenceAndTheStateAsTheyWere)
{
    QuorvaneProcessor processor;
    const auto pickUp = [&] { processor.updateReferenceAnalysis(); };
    const auto tone = scratchFolder().getChildFile ("kept.wav");
    ASSERT_TRUE (writeToneFile (tone, 1.0));
    processor.loadReferenceFile (tone);
    ASSERT_TRUE (waitForReferenceAnalysis (processor, pickUp));
    ASSERT_EQ (processor.lastReferenceDecoding(), ReferenceDecoding::analysed);
    ASSERT_EQ (processor.getValueTreeState().state["matchRefName"].toString(), "kept.wav");

    juce::MemoryBlock before;
    processor.getStateInformation (before);
    const std::vector<float> curveBefore (processor.getReferenceCurve(), processor.getReferenceCurve() + numCurveBands);

    const auto other = scratchFolder().getChildFile ("other.wav");
    ASSERT_TRUE (writeToneFile (other, 2.0));
    struct Case
    {
        const char* what;
        juce::File decoder;
        ReferenceDecoding expected;
        int missing;
    };
    const Case cases[] {
        { "aborts", fakeDecoder ("aborts.sh", "kill -ABRT $$"), ReferenceDecoding::unreadable, 0 },
        { "is killed", fakeDecoder ("killed.sh", "kill -KILL $$"), ReferenceDecoding::unreadable, 0 },
        { "is missing", scratchFolder().getChildFile ("missing"), ReferenceDecoding::decoderUnavailable, 1 },
    };
    for (const auto& c : cases)
    {
        processor.useReferenceDecoder (pathOf (c.decoder));
        processor.loadReferenceFile (other);
        ASSERT_TRUE (waitForReferenceAnalysis (processor, pickUp)) << c.what;
        pickUp();

        EXPECT_EQ (processor.lastReferenceDecoding(), c.expected) << c.what;
        EXPECT_EQ (processor.referenceDecoderMissingCount(), c.missing) << c.what;
        EXPECT_TRUE (processor.hasMatchReference()) << c.what;
        EXPECT_EQ (std::vector<float> (processor.getReferenceCurve(), processor.getReferenceCurve() + numCurveBands), curveBefore) << c.what;
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_EQ (after, before) << c.what << ": the state changed";
    }

    // The real decoder again: the other file is taken.
    processor.useReferenceDecoder (referenceDecoderBesideThisCode());
    processor.loadReferenceFile (other);
    ASSERT_TRUE (waitForReferenceAnalysis (processor, pickUp));
    EXPECT_EQ (processor.getValueTreeState().state["matchRefName"].toString(), "other.wav");
}

TEST (ReferenceDecoder, ReleasingThePlugInEndsAndReapsAHangingDecoderAtOnce)
{
    const auto decoder = fakeDecoder ("hangs.sh", "exec sleep 1000");
    const auto file = scratchFolder().getChildFile ("any.wav");
    file.replaceWithText ("not read");

    auto processor = std::make_unique<QuorvaneProcessor>();
    processor->useReferenceDecoder (pathOf (decoder));
    processor->loadReferenceFile (file);
    ASSERT_TRUE (pumpUntil ([&] { return processIdOf (decoder) > 0; })) << "the decoder never started";

    // 20 times the 100 ms a release may take.
    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (secondsSince (start), 2.0);
    EXPECT_TRUE (wasReaped (decoder));
}

// A WAV that declares MP3, holds a little of it and then zeros: the WAV demuxer makes packets of any bytes and the
// MP3 decoder eats zeros without giving a frame, so the decoder reads only as far as its allowance past the last
// decoded audio. Grown to 20 GB (sparse), the zeros would hold the decoder until its processor-time limit (60 s);
// it takes some 0.1 s of its own time to read its allowance (plus the loader's start), bounded here at 5 s.
TEST (ReferenceDecoder, JunkAfterTheAudioOfAWavEndsWithinTheDecodersAllowance)
{
    const auto grown = scratchFolder().getChildFile ("reference-wav-mp3-head-4kib.wav");
    ASSERT_TRUE (juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR).getChildFile (grown.getFileName()).copyFileTo (grown));
    ASSERT_EQ (::truncate (grown.getFullPathName().toRawUTF8(), (off_t) 20 << 30), 0);

    const auto childSeconds = []
    {
        rusage usage {};
        ::getrusage (RUSAGE_CHILDREN, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
               + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    const double before = childSeconds();
    float curve[numCurveBands] {};
    const std::atomic<bool> stop { false };
    EXPECT_NE (decodeReferenceInProcess (grown, curve, stop, referenceDecoderBesideThisCode()), ReferenceDecoding::decoderUnavailable);
    const double spent = childSeconds() - before;
    EXPECT_LT (spent, 5.0 * budgetTimeScale) << "the decoder read the zeros for " << spent << " s";
    grown.deleteFile();
}

// Files that once aborted the host, took gigabytes or held it for seconds: each ends, refused or kept, within
// the drop's bound, this process's memory does not grow with it, and a release while the decoder works on it
// returns at once and leaves no process behind.
TEST (ReferenceDecoder, HostileFilesCostThisProcessNothing)
{
    const auto untrusted = juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR);
    struct Case
    {
        const char* name;
        juce::int64 grownTo; // made this long with zeros that take no disk (a download cut short), or 0
    };
    const Case cases[] {
        { "reference-cover-picture-8000px.mp3", 0 },
        { "reference-m4a-sample-index-50m.m4a", 0 },
        { "reference-flac-head-64kib.flac", (juce::int64) 600 << 20 },
        { "reference-mp3-head-4kib.mp3", (juce::int64) 20 << 30 },
    };

    const long peakBefore = peakResidentKilobytes();
    for (const auto& c : cases)
    {
        auto file = untrusted.getChildFile (c.name);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        if (c.grownTo > 0)
        {
            const auto grown = scratchFolder().getChildFile (c.name);
            ASSERT_TRUE (file.copyFileTo (grown));
            ASSERT_EQ (::truncate (grown.getFullPathName().toRawUTF8(), (off_t) c.grownTo), 0) << c.name;
            file = grown;
        }

        {
            QuorvaneProcessor processor;
            processor.loadReferenceFile (file);
            ASSERT_TRUE (waitForReferenceAnalysis (processor, [&] { processor.updateReferenceAnalysis(); })) << c.name;
            EXPECT_NE (processor.lastReferenceDecoding(), ReferenceDecoding::decoderUnavailable) << c.name;
            EXPECT_TRUE (! processor.hasMatchReference() || isFiniteCurve (processor.getReferenceCurve())) << c.name;
        }

        {
            auto processor = std::make_unique<QuorvaneProcessor>();
            processor->loadReferenceFile (file);
            pumpUntil ([] { return ! decodersRunning().empty(); }, 5.0); // it may have ended already
            const auto start = std::chrono::steady_clock::now();
            processor.reset();
            EXPECT_LT (secondsSince (start), 2.0) << c.name << ": the release waited for the decoder";
        }
        EXPECT_TRUE (noChildLeft()) << c.name << ": a decoder was left behind";
        if (file.isAChildOf (scratchFolder()))
            file.deleteFile();
    }

    const long grownMegabytes = (peakResidentKilobytes() - peakBefore) / 1024;
    EXPECT_LT (grownMegabytes, 300);
}
