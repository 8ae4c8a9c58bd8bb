#include "processor/reference/ReferenceDecoderProcess.h"

#include "processor/reference/ReferenceDecoderReply.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// How often the wait looks at the stop flag and the clock while the decoder says nothing.
constexpr int pollMilliseconds = 5;

class Pipe
{
public:
    Pipe()
    {
        int ends[2];
        if (::pipe2 (ends, O_CLOEXEC) == 0) // never inherited by anything else the host starts meanwhile
        {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    ~Pipe()
    {
        closeWriteEnd();
        if (readEnd >= 0)
            ::close (readEnd);
    }
    void closeWriteEnd()
    {
        if (writeEnd >= 0)
            ::close (writeEnd);
        writeEnd = -1;
    }

    int readEnd = -1, writeEnd = -1;
};

// The decoder started with the file: stdout into the pipe, stdin and stderr on /dev/null, every other
// descriptor of the host closed, every signal at its default and none blocked. -1 when it cannot start.
pid_t startDecoder (const juce::File& decoder, const juce::File& file, Pipe& pipe)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return -1;
    if (posix_spawnattr_init (&attributes) != 0)
    {
        posix_spawn_file_actions_destroy (&actions);
        return -1;
    }

    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    const bool prepared = posix_spawn_file_actions_adddup2 (&actions, pipe.writeEnd, STDOUT_FILENO) == 0
                          && posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
                          && posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0
                          && posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) == 0
                          && posix_spawnattr_setsigmask (&attributes, &none) == 0
                          && posix_spawnattr_setsigdefault (&attributes, &all) == 0
                          && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

    const auto program = decoder.getFullPathName();
    const auto path = file.getFullPathName();
    char* const arguments[] = { const_cast<char*> (program.toRawUTF8()), const_cast<char*> ("--"),
                                const_cast<char*> (path.toRawUTF8()), nullptr };
    pid_t child = -1;
    if (! prepared || posix_spawn (&child, program.toRawUTF8(), &actions, &attributes, arguments, environ) != 0)
        child = -1;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return child;
}

// Reaps decoders that were killed but had not yet gone: a process that held much memory takes a while to
// give it back (a gigabyte, a second on a busy machine), and a release must not wait for that. One thread
// for the whole library, started with the first such decoder; it reaps what it holds before the library goes.
class Reaper
{
public:
    ~Reaper()
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            ending = true;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
    }

    void reapLater (pid_t child)
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            waiting.push_back (child);
            if (! thread.joinable())
                thread = std::thread ([this] { run(); });
        }
        wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> hold (mutex);
        for (;;)
        {
            wake.wait (hold, [this] { return ending || ! waiting.empty(); });
            if (waiting.empty())
                return;
            const pid_t child = waiting.back();
            waiting.pop_back();
            hold.unlock();
            while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
            {
            }
            hold.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<pid_t> waiting;
    bool ending = false;
    std::thread thread;
};

Reaper reaper;

// Ends the decoder without waiting for it to be gone: it is reaped at once when it already is, else by the
// reaper (a host that reaps every child, or ignores SIGCHLD, may reap it first).
void killAndReap (pid_t child)
{
    ::kill (child, SIGKILL);
    pid_t done = -1;
    while ((done = ::waitpid (child, nullptr, WNOHANG)) < 0 && errno == EINTR)
    {
    }
    if (done == 0)
        reaper.reapLater (child);
}
juce::File findDecoderBesideThisCode()
{
    const auto* here = reinterpret_cast<const void*> (&findDecoderBesideThisCode);
    Dl_info info {};
    if (::dladdr (here, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (info.dli_fname)).getSiblingFile (referenceDecoderName);

    // The loader names the main program, and a library opened by a relative path, as they were given: the
    // kernel's map of this process names the file this code was mapped from in full.
    std::ifstream maps ("/proc/self/maps");
    const auto address = reinterpret_cast<std::uintptr_t> (here);
    for (std::string line; std::getline (maps, line);)
    {
        unsigned long long start = 0, end = 0;
        const auto path = line.find ('/');
        if (std::sscanf (line.c_str(), "%llx-%llx", &start, &end) == 2 && start <= address && address < end
            && path != std::string::npos)
            return juce::File (juce::CharPointer_UTF8 (line.c_str() + path)).getSiblingFile (referenceDecoderName);
    }
    return {};
}
} // namespace

juce::File referenceDecoderBesideThisCode()
{
    // Where this code lies does not change while it is loaded: looked up once (every new instance asks).
    static const juce::File decoder = findDecoderBesideThisCode();
    return decoder;
}

ReferenceDecoding decodeReferenceInProcess (const juce::File& file, float* curve, const std::atomic<bool>& stop,
                                           const juce::File& decoder, double wallSeconds)
{
    if (! decoder.existsAsFile())
        return ReferenceDecoding::decoderUnavailable;

    Pipe pipe;
    if (pipe.readEnd < 0)
        return ReferenceDecoding::decoderUnavailable;
    const pid_t child = startDecoder (decoder, file, pipe);
    pipe.closeWriteEnd(); // the decoder holds its own: the end of its output is the end of the reply
    if (child <= 0)
        return ReferenceDecoding::decoderUnavailable;

    // The decoder is ended, and reaped, on every way out but its own exit.
    const auto ended = [child] (ReferenceDecoding result)
    {
        killAndReap (child);
        return result;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (wallSeconds);
    reference_reply::Bytes reply {};
    std::size_t received = 0;
    for (;;)
    {
        if (stop.load())
            return ended (ReferenceDecoding::stopped);
        if (std::chrono::steady_clock::now() > deadline)
            return ended (ReferenceDecoding::unreadable);

        pollfd watch { pipe.readEnd, POLLIN, 0 };
        const int ready = ::poll (&watch, 1, pollMilliseconds);
        if (ready < 0 && errno != EINTR)
            return ended (ReferenceDecoding::unreadable);
        if (ready <= 0)
            continue;

        // One byte more than a reply holds, so that a longer output shows as one.
        unsigned char chunk[reference_reply::size + 1];
        const auto got = ::read (pipe.readEnd, chunk, reference_reply::size + 1 - received);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // the end of its output, or a broken pipe
            break;
        if (received + (std::size_t) got > reference_reply::size)
            return ended (ReferenceDecoding::unreadable);
        std::copy_n (chunk, got, reply.data() + received);
        received += (std::size_t) got;
    }

    // The output has ended: the decoder is exiting (or has closed it and gone astray: the clock still ends it).
    for (;;)
    {
        int status = 0;
        const pid_t done = ::waitpid (child, &status, WNOHANG);
        const bool gone = done == child || (done < 0 && errno == ECHILD);
        if (gone)
        {
            const bool exitedWell = done < 0 || (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            if (exitedWell && reference_reply::decode (reply.data(), received, curve) > 0)
                return ReferenceDecoding::analysed;
            return ReferenceDecoding::unreadable;
        }
        if (done < 0 && errno != EINTR)
            return ended (ReferenceDecoding::unreadable);
        if (stop.load())
            return ended (ReferenceDecoding::stopped);
        if (std::chrono::steady_clock::now() > deadline)
            return ended (ReferenceDecoding::unreadable);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}
