#include "processor/reference/ReferenceDecoderProcess.h"

#include "processor/reference/ReferenceDecoderExit.h"
#include "processor/reference/ReferenceDecoderReply.h"
#include "processor/reference/SanitizerBuild.h"

extern "C"
{
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
// This glibc declares the pidfd calls without C linkage.
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// How often the wait looks at the stop flag while the decoder says nothing and no descriptor wakes it at a stop.
constexpr int pollMilliseconds = 5;

// A descriptor owned here, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor (int fd = -1) noexcept : value (fd) {}
    Descriptor (Descriptor&& other) noexcept : value (std::exchange (other.value, -1)) {}
    Descriptor& operator= (Descriptor&& other) noexcept
    {
        reset (std::exchange (other.value, -1));
        return *this;
    }
    ~Descriptor() { reset(); }

    void reset (int fd = -1) noexcept
    {
        if (value >= 0)
            ::close (value);
        value = fd;
    }
    int get() const noexcept { return value; }

private:
    int value;
};

struct Pipe
{
    Pipe()
    {
        int ends[2];
        if (::pipe2 (ends, O_CLOEXEC) == 0) // never inherited by anything else the host starts meanwhile
        {
            readEnd.reset (ends[0]);
            writeEnd.reset (ends[1]);
        }
    }

    Descriptor readEnd, writeEnd;
};

// The decoder started on the open file: the file as its standard input, its output into the pipe, standard error
// on /dev/null, every other descriptor of the host closed, every signal at its default and none blocked, and an
// empty environment. -1 when it cannot start.
pid_t startDecoder (const std::string& decoder, int file, const juce::String& extension, Pipe& pipe)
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
    const bool prepared = posix_spawn_file_actions_adddup2 (&actions, file, STDIN_FILENO) == 0
                          && posix_spawn_file_actions_adddup2 (&actions, pipe.writeEnd.get(), STDOUT_FILENO) == 0
                          && (builtWithSanitizer || posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0)
                          && posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) == 0
                          && posix_spawnattr_setsigmask (&attributes, &none) == 0
                          && posix_spawnattr_setsigdefault (&attributes, &all) == 0
                          && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

    const auto host = std::to_string (::getpid());
    const auto format = extension.toStdString();
    char* const arguments[] = { const_cast<char*> (decoder.c_str()), const_cast<char*> (format.c_str()),
                                const_cast<char*> (host.c_str()), nullptr };
    char* const environment[] = { nullptr };
    pid_t child = -1;
    if (! prepared || posix_spawn (&child, decoder.c_str(), &actions, &attributes, arguments, environment) != 0)
        child = -1;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return child;
}

// Reaps, through their pidfds, decoders that were killed but had not yet gone: a process that held much memory
// takes a while to give it back (a gigabyte, a second on a busy machine), and a release must not wait for that.
// One thread for the whole library, started with the first such decoder; it reaps what it holds before the
// library goes.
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

    void reapLater (Descriptor pidfd)
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            waiting.push_back (std::move (pidfd));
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
            const Descriptor pidfd = std::move (waiting.back());
            waiting.pop_back();
            hold.unlock();
            siginfo_t info {};
            while (::waitid (P_PIDFD, (id_t) pidfd.get(), &info, WEXITED) < 0 && errno == EINTR)
            {
            }
            hold.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Descriptor> waiting;
    bool ending = false;
    std::thread thread;
};

Reaper reaper;

// How the decoder ended, once it has.
struct Ending
{
    bool known = false; // false when the host reaped it first: only its output tells
    siginfo_t info {};
};

// Reaps the decoder if it has ended; true when it has (or was reaped by the host already).
bool reapIfEnded (const Descriptor& pidfd, Ending& ending)
{
    siginfo_t info {};
    int result = 0;
    while ((result = ::waitid (P_PIDFD, (id_t) pidfd.get(), &info, WEXITED | WNOHANG)) < 0 && errno == EINTR)
    {
    }
    if (result < 0) // ECHILD: a host that reaps every child, or ignores SIGCHLD, was first
        return true;
    if (info.si_pid == 0)
        return false;
    ending.known = true;
    ending.info = info;
    return true;
}

// Ends the decoder without waiting for it to be gone: reaped at once when it already is, else by the reaper.
void killAndReap (Descriptor pidfd)
{
    ::pidfd_send_signal (pidfd.get(), SIGKILL, nullptr, 0); // refused harmlessly when it has gone
    Ending ending;
    if (! reapIfEnded (pidfd, ending))
        reaper.reapLater (std::move (pidfd));
}

std::string decoderNextToLibrary()
{
    const auto* here = reinterpret_cast<const void*> (&decoderNextToLibrary);
    Dl_info info {};
    if (::dladdr (here, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/')
        return decoderBeside (info.dli_fname);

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
            return decoderBeside (line.c_str() + path);
    }
    return {};
}

ReferenceDecoding withFault (ReferenceDecoding result, DecoderFault why, DecoderFault* fault)
{
    if (fault != nullptr)
        *fault = why;
    return result;
}
} // namespace

std::string decoderBeside (const char* libraryPath)
{
    const std::string path (libraryPath);
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return {};
    return path.substr (0, slash + 1) + referenceDecoderName;
}

const std::string& referenceDecoderBesideThisCode()
{
    // Where this code lies does not change while it is loaded: looked up once (every new instance asks).
    static const std::string decoder = decoderNextToLibrary();
    return decoder;
}

juce::String decoderPathForDisplay (const std::string& decoder)
{
    juce::String shown;
    const auto* bytes = decoder.c_str();
    for (std::size_t at = 0; at < decoder.size();)
    {
        // One character at a time: its length from its first byte, taken when it is whole and valid UTF-8.
        const auto first = (unsigned char) bytes[at];
        const std::size_t length = first < 0xc0 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
        if (at + length <= decoder.size() && juce::CharPointer_UTF8::isValidString (bytes + at, (int) length))
        {
            shown << juce::String::fromUTF8 (bytes + at, (int) length);
            at += length;
        }
        else
        {
            shown << "?";
            ++at;
        }
    }
    return shown;
}

juce::String ffmpegLibraryPackages()
{
    return "libavformat" + juce::String (LIBAVFORMAT_VERSION_MAJOR) + ", libavcodec" + juce::String (LIBAVCODEC_VERSION_MAJOR)
           + ", libavutil" + juce::String (LIBAVUTIL_VERSION_MAJOR) + " and libswresample" + juce::String (LIBSWRESAMPLE_VERSION_MAJOR);
}

ReferenceDecoding decodeReferenceInProcess (const juce::File& file, float* curve, const std::atomic<bool>& stop,
                                           const std::string& decoder, double wallSeconds, DecoderFault* fault)
{
    const UntrustedFile opened (file);
    return decodeReferenceInProcess (opened, file.getFileExtension(), curve, stop, decoder, wallSeconds, fault);
}

ReferenceDecoding decodeReferenceInProcess (const UntrustedFile& file, const juce::String& extension, float* curve,
                                           const std::atomic<bool>& stop, const std::string& decoder,
                                           double wallSeconds, DecoderFault* fault, int stopWake)
{
    withFault (ReferenceDecoding::analysed, DecoderFault::none, fault);
    if (! file.isOpen())
        return ReferenceDecoding::unreadable;

    Pipe pipe;
    if (pipe.readEnd.get() < 0)
        return withFault (ReferenceDecoding::decoderUnavailable, DecoderFault::missing, fault);
    const pid_t child = decoder.empty() ? -1 : startDecoder (decoder, file.descriptorToHandOver(), extension, pipe);
    pipe.writeEnd.reset(); // the decoder holds its own: the end of its output is the end of the reply
    if (child <= 0)
        return withFault (ReferenceDecoding::decoderUnavailable, DecoderFault::missing, fault);

    // From here on the decoder is known by its pidfd only. When even that cannot be had, it has ended and been
    // reaped by the host already (or the host is out of descriptors): its output alone tells.
    Descriptor pidfd (::pidfd_open (child, 0));
    Ending ending;
    bool ended = pidfd.get() < 0;
    if (ended)
        ::fcntl (pipe.readEnd.get(), F_SETFL, O_NONBLOCK);

    // The decoder is ended, and reaped, on every way out but its own end.
    const auto killed = [&pidfd] (ReferenceDecoding result)
    {
        if (pidfd.get() >= 0)
            killAndReap (std::move (pidfd));
        return result;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (wallSeconds);
    reference_reply::Bytes reply {};
    std::size_t received = 0;
    bool outputEnded = false;
    while (! (outputEnded && ended))
    {
        if (stop.load())
            return killed (ReferenceDecoding::stopped);
        if (std::chrono::steady_clock::now() > deadline)
            return killed (ReferenceDecoding::unreadable);

        pollfd watch[3] { { outputEnded ? -1 : pipe.readEnd.get(), POLLIN, 0 }, { ended ? -1 : pidfd.get(), POLLIN, 0 },
                          { stopWake, POLLIN, 0 } };
        // Once the decoder has gone, the rest of its output is read at once, never waited for.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        const int timeout = ended ? 0 : stopWake >= 0 ? (int) std::clamp<long long> (left.count() + 1, 1, 1000) : pollMilliseconds;
        const int ready = ::poll (watch, 3, timeout);
        if (ready < 0 && errno != EINTR)
            return killed (ReferenceDecoding::unreadable);
        if (ready <= 0 && ! ended)
            continue;

        if (watch[1].revents != 0)
        {
            ended = reapIfEnded (pidfd, ending);
            // Gone: only a process it left behind could still hold its output open. What it wrote is in the pipe
            // already; the rest of the wait reads that without waiting for an end that may never come.
            if (ended && ! outputEnded)
                ::fcntl (pipe.readEnd.get(), F_SETFL, O_NONBLOCK);
        }
        if (watch[0].revents != 0 || (ended && ! outputEnded))
        {
            // One byte more than a reply holds, so that a longer output shows as one.
            unsigned char chunk[reference_reply::size + 1];
            const auto got = ::read (pipe.readEnd.get(), chunk, reference_reply::size + 1 - received);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) // the end of its output, a broken pipe, or nothing more from a decoder that has gone
                outputEnded = true;
            else if (received + (std::size_t) got > reference_reply::size)
                return killed (ReferenceDecoding::unreadable);
            else
            {
                std::copy_n (chunk, got, reply.data() + received);
                received += (std::size_t) got;
            }
        }
    }

    if (ending.known && ending.info.si_code == CLD_EXITED && decoder_exit::couldNotRun (ending.info.si_status))
        return withFault (ReferenceDecoding::decoderUnavailable,
                          ending.info.si_status == decoder_exit::loaderMissing ? DecoderFault::libraries : DecoderFault::refused, fault);

    const bool exitedWell = ! ending.known || (ending.info.si_code == CLD_EXITED && ending.info.si_status == decoder_exit::replied);
    if (exitedWell && reference_reply::decode (reply.data(), received, curve) > 0)
        return ReferenceDecoding::analysed;
    return ReferenceDecoding::unreadable;
}
