// The reference decoder: a program of its own that the plug-in starts for every reference file dropped on it
// (ReferenceDecoderProcess.h). It is handed the file already open as its standard input and opens nothing by
// name. Before it reads a byte of the file it makes sure it still belongs to the plug-in's process, limits
// itself and gives up every right decoding does not need (DecoderSandbox.h); then it decodes and analyses the
// file and writes the finished curve to its standard output as one fixed-size reply (ReferenceDecoderReply.h).
// How it ends is its exit status (ReferenceDecoderExit.h). Whatever the file does to the decoders in here, the
// host loses no more than this process, and this process can do nothing but end.
//
// Usage: quorvane-decoder <the file's extension, as ".wav"> <the process id of the plug-in's process>
#include "decoder/DecoderSandbox.h"
#include "processor/reference/ReferenceDecoderExit.h"
#include "processor/reference/ReferenceDecoderReply.h"
#include "processor/reference/ReferenceFileAnalysis.h"

extern "C"
{
#include <libavutil/mem.h>
}

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
constexpr std::size_t largestAllocationBytes = std::size_t (256) << 20;

// The file's extension, as the plug-in writes it: a dot and a few letters or digits.
bool isExtension (const char* text)
{
    const auto length = std::strlen (text);
    if (length < 2 || length > 8 || text[0] != '.')
        return false;
    for (const char* c = text + 1; *c != '\0'; ++c)
        if (! ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// The plug-in's process id, as the plug-in writes it: decimal digits only.
pid_t parsePid (const char* text)
{
    if (*text == '\0' || std::strlen (text) > 9)
        return -1;
    pid_t pid = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
            return -1;
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

bool writeAll (const unsigned char* bytes, std::size_t count)
{
    while (count > 0)
    {
        const auto written = ::write (STDOUT_FILENO, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= (std::size_t) written;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const pid_t host = argc == 3 ? parsePid (argv[2]) : -1;
    if (host <= 1 || ! isExtension (argv[1]))
        return decoder_exit::badUsage;

    // Ends with the host. A host that died before this line leaves this process to another parent: the check after
    // it sees that, and nothing is decoded for nobody.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != host)
        return decoder_exit::hostGone;

    if (! decoder_sandbox::limitResources())
        return decoder_exit::limitsRefused;
    av_max_alloc (largestAllocationBytes);

    // The file is looked at (a regular file, its size) before the filter, which leaves only reads and seeks on it.
    auto file = std::make_unique<UntrustedFileStream> (STDIN_FILENO);
    if (! decoder_sandbox::installFilter())
        return decoder_exit::sandboxRefused;

    float curve[reference_reply::curveBands] {};
    const int frames = analyseReferenceAudioStream (std::move (file), juce::String (argv[1]), curve);
    const auto reply = reference_reply::encode (frames, curve);
    return writeAll (reply.data(), reply.size()) ? decoder_exit::replied : decoder_exit::replyNotWritten;
}
