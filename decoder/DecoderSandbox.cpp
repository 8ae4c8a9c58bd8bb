#include "decoder/DecoderSandbox.h"
#include "processor/reference/SanitizerBuild.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's check at exit stops the process with ptrace, which the filter refuses: a program that installs
// the filter leaves it off (the reference analysis is checked for leaks in the tests' own process instead).
extern "C" int __lsan_is_turned_off() { return 1; }
#endif

namespace decoder_sandbox
{
namespace
{
// Ten minutes of stereo audio decoded and analysed take some 60 MB; FFmpeg's own tables for an ordinary
// file far less. A file that makes the decoders ask for more is refused when they cannot have it.
constexpr rlim_t addressSpaceBytes = rlim_t (1) << 30;

// Processor time, as a last resort behind the plug-in's own clock (ten minutes of MP3 take under 2 s).
constexpr rlim_t processorSeconds = 60;

// Lowers a limit to most, or to the hard limit when that is lower already.
bool lowerTo (int resource, rlim_t most)
{
    rlimit now {};
    if (::getrlimit (resource, &now) != 0)
        return false;
    const rlim_t value = now.rlim_max < most ? now.rlim_max : most;
    const rlimit lowered { value, value };
    return ::setrlimit (resource, &lowered) == 0;
}

// Refused, or, in a sanitizer's build, only refused: a sanitizer writing a report may start a symbolizer or
// look for files, and what it finds refused it reports without; a kill would end the report unwritten.
uint32_t endsTheProcess() { return builtWithSanitizer ? (uint32_t) SCMP_ACT_ERRNO (EPERM) : (uint32_t) SCMP_ACT_KILL_PROCESS; }

class Filter
{
public:
    static constexpr uint32_t refused = SCMP_ACT_ERRNO (EPERM);

    Filter() : context (::seccomp_init (refused)) {}
    ~Filter()
    {
        if (context != nullptr)
            ::seccomp_release (context);
    }

    // A rule that only says what the default says already is left out (libseccomp refuses it).
    bool rule (uint32_t action, int call)
    {
        return ok = ok && (action == refused || ::seccomp_rule_add (context, action, call, 0) == 0);
    }

    bool rule (uint32_t action, int call, scmp_arg_cmp condition)
    {
        return ok = ok && (action == refused || ::seccomp_rule_add (context, action, call, 1, condition) == 0);
    }

    bool load() { return ok && context != nullptr && ::seccomp_load (context) == 0; } // sets no-new-privileges first

    scmp_filter_ctx context;
    bool ok = context != nullptr;
};
} // namespace

bool limitResources()
{
    // The first the kernel ends when memory runs out (raising one's own score needs no privilege). Best effort:
    // a system without the file still runs the decoder.
    const int score = ::open ("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (score >= 0)
    {
        [[maybe_unused]] const auto written = ::write (score, "1000", 4);
        ::close (score);
    }

    if (! builtWithSanitizer && ! lowerTo (RLIMIT_AS, addressSpaceBytes))
        return false;
    return lowerTo (RLIMIT_CORE, 0) && lowerTo (RLIMIT_FSIZE, 0) && lowerTo (RLIMIT_CPU, processorSeconds);
}

bool installFilter()
{
    Filter filter;
    const auto allow = SCMP_ACT_ALLOW;

    // The file it was handed (standard input): read and seek, and close at the end. It was looked at before the
    // filter; stat is refused, since the call this C library makes for it (newfstatat) would take a path too.
    for (const int call : { SCMP_SYS (read), SCMP_SYS (pread64), SCMP_SYS (readv), SCMP_SYS (lseek), SCMP_SYS (fstat), SCMP_SYS (close) })
        filter.rule (allow, call);

    // Its reply (standard output) and, for a sanitizer's report, standard error.
    filter.rule (allow, SCMP_SYS (write), SCMP_A0 (SCMP_CMP_EQ, STDOUT_FILENO));
    filter.rule (allow, SCMP_SYS (write), SCMP_A0 (SCMP_CMP_EQ, STDERR_FILENO));

    // Its own memory: private mappings only (a shared one could change a file behind the file-size limit).
    filter.rule (allow, SCMP_SYS (mmap), SCMP_A3 (SCMP_CMP_MASKED_EQ, MAP_SHARED, 0));
    filter.rule (endsTheProcess(), SCMP_SYS (mmap), SCMP_A3 (SCMP_CMP_MASKED_EQ, MAP_SHARED, MAP_SHARED));
    for (const int call : { SCMP_SYS (munmap), SCMP_SYS (mremap), SCMP_SYS (mprotect), SCMP_SYS (brk), SCMP_SYS (madvise) })
        filter.rule (allow, call);

    // Waiting on itself, clocks, signals to itself (abort), and the end.
    const auto self = (scmp_datum_t) ::getpid();
    for (const int call : { SCMP_SYS (futex), SCMP_SYS (clock_gettime), SCMP_SYS (clock_nanosleep), SCMP_SYS (gettimeofday),
                            SCMP_SYS (sched_yield), SCMP_SYS (getpid), SCMP_SYS (gettid), SCMP_SYS (rt_sigreturn),
                            SCMP_SYS (rt_sigprocmask), SCMP_SYS (rt_sigaction), SCMP_SYS (exit), SCMP_SYS (exit_group) })
        filter.rule (allow, call);
    filter.rule (allow, SCMP_SYS (tgkill), SCMP_A0 (SCMP_CMP_EQ, self));

    // What only a process turned against its purpose would do: reach out to the network, other processes, other
    // programs or the user's files. (Opening a file, and starting a thread, are only refused: libraries look
    // for optional files, and carry on without them.)
    for (const int call :
         { SCMP_SYS (socket), SCMP_SYS (socketpair), SCMP_SYS (connect), SCMP_SYS (bind), SCMP_SYS (listen), SCMP_SYS (accept),
           SCMP_SYS (accept4), SCMP_SYS (sendto), SCMP_SYS (sendmsg), SCMP_SYS (sendmmsg), SCMP_SYS (ptrace),
           SCMP_SYS (process_vm_readv), SCMP_SYS (process_vm_writev), SCMP_SYS (pidfd_open), SCMP_SYS (pidfd_getfd),
           SCMP_SYS (pidfd_send_signal), SCMP_SYS (kill), SCMP_SYS (tkill), SCMP_SYS (fork), SCMP_SYS (vfork),
           SCMP_SYS (execve), SCMP_SYS (execveat), SCMP_SYS (rename), SCMP_SYS (renameat), SCMP_SYS (renameat2),
           SCMP_SYS (unlink), SCMP_SYS (unlinkat), SCMP_SYS (rmdir), SCMP_SYS (truncate), SCMP_SYS (ftruncate),
           SCMP_SYS (link), SCMP_SYS (linkat), SCMP_SYS (symlink), SCMP_SYS (symlinkat), SCMP_SYS (mknod), SCMP_SYS (mknodat),
           SCMP_SYS (chmod), SCMP_SYS (fchmod), SCMP_SYS (fchmodat), SCMP_SYS (chown), SCMP_SYS (fchown), SCMP_SYS (lchown),
           SCMP_SYS (fchownat), SCMP_SYS (memfd_create), SCMP_SYS (setrlimit), SCMP_SYS (prlimit64), SCMP_SYS (prctl),
           SCMP_SYS (seccomp), SCMP_SYS (unshare), SCMP_SYS (setns), SCMP_SYS (mount), SCMP_SYS (keyctl), SCMP_SYS (bpf),
           SCMP_SYS (perf_event_open), SCMP_SYS (userfaultfd), SCMP_SYS (io_uring_setup) })
        filter.rule (endsTheProcess(), call);
    filter.rule (endsTheProcess(), SCMP_SYS (tgkill), SCMP_A0 (SCMP_CMP_NE, self));

    return filter.load();
}
} // namespace decoder_sandbox
