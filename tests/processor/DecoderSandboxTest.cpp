// The reference decoder gives up every right decoding does not need before it reads the file: its filter refuses
// or ends every call that reaches out of the process, and the decoder the plug-in starts runs with its file, its
// output and /dev/null only, no environment, its limits and the filter in place, while the descriptors the
// plug-in holds for it are never inherited by anything else the host starts.
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/reference/ReferenceDecoderExit.h"
#include "processor/reference/ReferenceDecoderReply.h"
#include "processor/reference/SanitizerBuild.h"
#include "support/ChildProcesses.h"
#include "support/TestProcessor.h"
#include "support/ToneFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testing_support;

namespace
{
juce::File scratchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("sandbox");
    folder.createDirectory();
    return folder;
}

juce::File probe()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quorvane-filter-probe");
}

struct Ended
{
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Starts a program with its arguments, standard input and output as given (-1: /dev/null).
pid_t start (const std::string& program, const juce::StringArray& arguments, int input = -1, int output = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2 (&actions, input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2 (&actions, output, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> words { program };
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    pid_t child = -1;
    if (posix_spawn (&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy (&actions);
    return child;
}

pid_t startProbe (const juce::StringArray& arguments, int input = -1, int output = -1)
{
    return start (probe().getFullPathName().toStdString(), arguments, input, output);
}

Ended waitFor (pid_t child)
{
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return { WIFEXITED (status), WIFEXITED (status) ? WEXITSTATUS (status) : -1, WIFSIGNALED (status) ? WTERMSIG (status) : 0 };
}

juce::String statusLine (int pid, const juce::String& key)
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith (key + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

// The soft value of one row of /proc/<pid>/limits ("Max cpu time  60  60  seconds").
juce::String limitOf (int pid, const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/" + juce::String (pid) + "/limits").loadFileAsString()))
        if (line.startsWith (name))
            return juce::StringArray::fromTokens (line.substring (name.length()).trim(), " ", "")[0];
    return {};
}

// A file's bytes as they are (the files under /proc tell no size).
std::string bytesOf (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

juce::String linkOf (const juce::File& link)
{
    char target[4096] {};
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
    return length > 0 ? juce::String (juce::CharPointer_UTF8 (target), (size_t) length) : juce::String();
}

// The open flags of one of this process's descriptors, from /proc/self/fdinfo.
long flagsOf (int fd)
{
    const auto info = juce::File ("/proc/self/fdinfo/" + juce::String (fd)).loadFileAsString();
    const auto flags = info.fromFirstOccurrenceOf ("flags:", false, false).trim().upToFirstOccurrenceOf ("\n", false, false);
    return std::strtol (flags.toRawUTF8(), nullptr, 8);
}
} // namespace

TEST (DecoderSandbox, EveryCallThatReachesOutOfTheProcessIsRefusedOrEndsIt)
{
    ASSERT_TRUE (probe().existsAsFile()) << probe().getFullPathName();
    const char* const calls[] { "open", "socket", "connect", "kill", "ptrace", "fork", "execve", "rename", "unlink",
                                "truncate", "write to a file", "shared mapping", "pidfd_open", "signal to another thread group" };
    const auto scratch = scratchFolder().getChildFile ("scratch.bin");

    for (const auto* call : calls)
    {
        ASSERT_TRUE (scratch.replaceWithText ("kept as it was"));
        const auto ended = waitFor (startProbe ({ call, scratch.getFullPathName() }));
        const bool killed = ended.signal == SIGSYS;
        const bool refused = ended.exited && ended.code == 0;
        EXPECT_TRUE (killed || refused) << call << ": exit " << ended.code << ", signal " << ended.signal;
        EXPECT_EQ (scratch.loadFileAsString(), "kept as it was") << call << ": the scratch file was changed";
    }

    // What decoding needs still works under the filter.
    const auto allowed = waitFor (startProbe ({ "allowed", scratch.getFullPathName() }));
    EXPECT_TRUE (allowed.exited && allowed.code == 0) << "exit " << allowed.code << ", signal " << allowed.signal;
}

TEST (DecoderSandbox, AFilteredProcessShowsNoNewPrivilegesAndItsFilter)
{
    int input[2], output[2];
    ASSERT_EQ (::pipe2 (input, O_CLOEXEC), 0);
    ASSERT_EQ (::pipe2 (output, O_CLOEXEC), 0);
    const pid_t child = startProbe ({ "hold" }, input[0], output[1]);
    ::close (input[0]);
    ::close (output[1]);
    ASSERT_GT (child, 0);

    char ready[6] {};
    ASSERT_EQ (::read (output[0], ready, sizeof (ready)), 6) << "the probe never installed its filter";
    EXPECT_EQ (statusLine (child, "NoNewPrivs"), "1");
    EXPECT_EQ (statusLine (child, "Seccomp"), "2");

    ::close (input[1]);
    ::close (output[0]);
    const auto ended = waitFor (child);
    EXPECT_TRUE (ended.exited && ended.code == 0);
}

// The real decoder, started by the plug-in on a long file, is stopped once its filter is in place and looked at.
TEST (DecoderSandbox, TheDecoderRunsWithItsFileItsOutputAndDevNullOnlyNoEnvironmentAndItsLimits)
{
    const auto file = scratchFolder().getChildFile ("long.wav");
    ASSERT_TRUE (writeToneFile (file, 300.0));

    QuorvaneProcessor processor;
    int decoder = -1;
    for (int attempt = 0; attempt < 3 && decoder < 0; ++attempt)
    {
        processor.loadReferenceFile (file);
        // Wait (without sleeping: the decoder may take only a fraction of a second here) for a decoder whose filter
        // is in place, and stop it there.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (decoder < 0 && processor.isReferenceLoading() && juce::Time::getMillisecondCounterHiRes() < deadline)
            for (const auto& child : childProcesses())
                if (juce::String (referenceDecoderName).startsWith (child.name) && statusLine (child.pid, "Seccomp") == "2"
                    && ::kill (child.pid, SIGSTOP) == 0)
                    decoder = child.pid;
        processor.updateReferenceAnalysis();
    }
    ASSERT_GT (decoder, 0) << "no decoder was seen running with its filter";
    const auto proc = juce::File ("/proc/" + juce::String (decoder));

    // Its descriptors: the file, its output, and /dev/null (a sanitizer's build keeps this process's standard
    // error for the decoder's reports).
    juce::StringArray descriptors;
    for (const auto& fd : proc.getChildFile ("fd").findChildFiles (juce::File::findFiles, false))
        descriptors.add (fd.getFileName());
    descriptors.sort (true);
    EXPECT_EQ (descriptors.joinIntoString (" "), "0 1 2");
    EXPECT_EQ (linkOf (proc.getChildFile ("fd/0")), file.getFullPathName());
    const auto output = linkOf (proc.getChildFile ("fd/1"));
    EXPECT_TRUE (output.startsWith ("pipe:")) << output;
    if (! builtWithSanitizer)
    {
        EXPECT_EQ (linkOf (proc.getChildFile ("fd/2")), "/dev/null");
    }

    EXPECT_EQ (bytesOf (proc.getChildFile ("environ")), "") << "the decoder has an environment";
    if (! builtWithSanitizer)
    {
        EXPECT_EQ (limitOf (decoder, "Max address space"), "1073741824");
    }
    EXPECT_EQ (limitOf (decoder, "Max cpu time"), "60");
    EXPECT_EQ (limitOf (decoder, "Max core file size"), "0");
    EXPECT_EQ (limitOf (decoder, "Max file size"), "0");
    EXPECT_EQ (statusLine (decoder, "NoNewPrivs"), "1");
    EXPECT_EQ (statusLine (decoder, "Seccomp"), "2");
    EXPECT_EQ (proc.getChildFile ("oom_score_adj").loadFileAsString().trim(), "1000");

    // The host's side: the file, the reply's pipe and the decoder's pidfd are all close-on-exec.
    int found = 0;
    for (const auto& fd : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles, false))
    {
        const auto target = linkOf (fd);
        if (target == file.getFullPathName() || target == output || target == "anon_inode:[pidfd]")
        {
            ++found;
            EXPECT_NE (flagsOf (fd.getFileName().getIntValue()) & O_CLOEXEC, 0) << target << " is inherited by what the host starts";
        }
    }
    EXPECT_GE (found, 3) << "the file, the pipe and the pidfd";

    ::kill (decoder, SIGCONT);
    ASSERT_TRUE (waitForReferenceAnalysis (processor, [&] { processor.updateReferenceAnalysis(); }, 60.0));
    EXPECT_EQ (processor.lastReferenceDecoding(), ReferenceDecoding::analysed);
}

// The decoder reads nothing for a process that is not its parent (a host that died while it started leaves it to
// another), nor with arguments the plug-in never gives: it ends at once, saying nothing, with its own status.
TEST (DecoderSandbox, TheDecoderEndsBeforeReadingWhenItsParentIsNotTheHostOrItsArgumentsAreNotOurs)
{
    const auto tone = scratchFolder().getChildFile ("tone.wav");
    ASSERT_TRUE (writeToneFile (tone, 1.0));
    const juce::String us (::getpid());
    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        int status;
    };
    const Case cases[] {
        { "its parent is another process", { ".wav", "2" }, decoder_exit::hostGone },
        { "no process id", { ".wav" }, decoder_exit::badUsage },
        { "a process id that is not a number", { ".wav", "12x" }, decoder_exit::badUsage },
        { "an extension that is not one", { "wav", us }, decoder_exit::badUsage },
        { "an extension with a path in it", { "./../x", us }, decoder_exit::badUsage },
        { "its own parent, as the plug-in starts it", { ".wav", us }, decoder_exit::replied },
    };
    for (const auto& c : cases)
    {
        const int file = ::open (tone.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        int reply[2];
        ASSERT_EQ (::pipe2 (reply, O_CLOEXEC), 0);
        const pid_t decoder = start (referenceDecoderBesideThisCode(), c.arguments, file, reply[1]);
        ::close (file);
        ::close (reply[1]);
        ASSERT_GT (decoder, 0) << c.what;

        std::string said;
        char chunk[4096];
        for (ssize_t got; (got = ::read (reply[0], chunk, sizeof (chunk))) > 0;)
            said.append (chunk, (size_t) got);
        ::close (reply[0]);
        const auto ended = waitFor (decoder);
        EXPECT_TRUE (ended.exited && ended.code == c.status) << c.what << ": exit " << ended.code << ", signal " << ended.signal;
        EXPECT_EQ (said.size(), c.status == decoder_exit::replied ? reference_reply::size : 0u) << c.what;
    }
}
