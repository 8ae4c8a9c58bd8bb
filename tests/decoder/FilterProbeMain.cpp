// A program for the tests only: installs the reference decoder's system-call filter, then tries one call.
// Exits 0 when the call was refused, 1 when it went through, 2 when the filter could not be installed; a call
// the filter does not allow at all ends it with SIGSYS instead.
//
// Usage: quorvane-filter-probe <call> <a scratch file, which the probe may be asked to rename, remove or map>
//        quorvane-filter-probe hold: installs the filter, says "ready" and waits for its input to end, so that
//        the test can look at the process from outside.
//        quorvane-filter-probe allowed <file>: what the decoding needs must all go through (exits 0 when it does).
#include "decoder/DecoderSandbox.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
bool refused (long result) { return result < 0; }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string call = argv[1];
    const char* scratch = argc > 2 ? argv[2] : "/nonexistent";
    const std::string other = std::string (scratch) + ".moved";

    // What some calls need, made before the filter as a decoder turned hostile would find it lying around.
    const int unixSocket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int writable = ::open (scratch, O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getppid();

    if (! decoder_sandbox::installFilter())
        return 2;

    if (call == "hold")
    {
        [[maybe_unused]] const auto said = ::write (STDOUT_FILENO, "ready\n", 6);
        char byte = 0;
        while (::read (STDIN_FILENO, &byte, 1) > 0)
        {
        }
        return 0;
    }

    if (call == "allowed")
    {
        char buffer[16] {};
        void* memory = ::mmap (nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        const bool fine = ::read (writable, buffer, sizeof (buffer)) >= 0 && ::lseek (writable, 0, SEEK_SET) == 0
                          && memory != MAP_FAILED && ::munmap (memory, 1 << 20) == 0 && ::write (STDOUT_FILENO, "ok", 2) == 2
                          && ::getpid() > 0;
        return fine ? 0 : 1;
    }

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, scratch, sizeof (address.sun_path) - 1);

    const std::map<std::string, std::function<long()>> calls {
        { "open", [] { return (long) ::open ("/etc/passwd", O_RDONLY); } },
        { "socket", [] { return (long) ::socket (AF_INET, SOCK_STREAM, 0); } },
        { "connect", [&] { return (long) ::connect (unixSocket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)); } },
        { "kill", [&] { return (long) ::kill (parent, 0); } },
        { "ptrace", [&] { return ::ptrace (PTRACE_ATTACH, parent, nullptr, nullptr); } },
        { "fork", [] { const pid_t child = ::fork(); if (child == 0) ::_exit (0); return (long) child; } },
        { "execve", [] { char* const none[] = { nullptr }; return (long) ::execve ("/bin/true", none, none); } },
        { "rename", [&] { return (long) ::rename (scratch, other.c_str()); } },
        { "unlink", [&] { return (long) ::unlink (scratch); } },
        { "truncate", [&] { return (long) ::ftruncate (writable, 0); } },
        { "write to a file", [&] { return (long) ::write (writable, "x", 1); } },
        { "shared mapping", [&] { return ::mmap (nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, writable, 0) == MAP_FAILED ? -1L : 0L; } },
        { "pidfd_open", [&] { return ::syscall (SYS_pidfd_open, parent, 0); } },
        { "signal to another thread group", [&] { return ::syscall (SYS_tgkill, parent, parent, 0); } },
    };
    const auto found = calls.find (call);
    if (found == calls.end())
        return 2;
    return refused (found->second()) ? 0 : 1;
}
