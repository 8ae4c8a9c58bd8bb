// The reference decoder: a program of its own that the plug-in starts for every reference file dropped on it
// (ReferenceDecoderProcess.h). It limits itself before it reads anything, decodes and analyses the file, and
// writes the finished curve to its standard output as one fixed-size reply (ReferenceDecoderReply.h).
// Whatever the file does to the decoders in here, the host loses no more than this process.
//
// Usage: quorvane-decoder -- <absolute path of the file>
#include "processor/reference/ReferenceDecoderReply.h"
#include "processor/reference/ReferenceFileAnalysis.h"

extern "C"
{
#include <libavutil/mem.h>
}

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Ten minutes of stereo audio decoded and analysed take some 60 MB; FFmpeg's own tables for an ordinary
// file far less. A file that makes the decoders ask for more is refused when they cannot have it.
constexpr rlim_t addressSpaceBytes = rlim_t (1) << 30;
constexpr std::size_t largestAllocationBytes = std::size_t (256) << 20;

// Processor time, as a last resort behind the plug-in's own clock (ten minutes of MP3 take under 2 s).
constexpr rlim_t processorSeconds = 60;

bool limit (int resource, rlim_t most)
{
    const rlimit value { most, most };
    return ::setrlimit (resource, &value) == 0;
}

bool limitThisProcess()
{
    // The sanitizers reserve terabytes of address space for their shadow memory when the program starts, and
    // the allocations that follow would fail under a limit on it: their builds keep the other limits.
#if ! (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
    if (! limit (RLIMIT_AS, addressSpaceBytes))
        return false;
#endif
    av_max_alloc (largestAllocationBytes);
    return limit (RLIMIT_CORE, 0) && limit (RLIMIT_FSIZE, 0) && limit (RLIMIT_CPU, processorSeconds);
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
    if (argc != 3 || std::strcmp (argv[1], "--") != 0 || argv[2][0] != '/')
        return 2;

    // Ends with the host: a host that dies leaves no decoder working behind it.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (! limitThisProcess())
        return 3;

    float curve[reference_reply::curveBands] {};
    const int frames = analyseReferenceAudioFile (juce::File (juce::CharPointer_UTF8 (argv[2])), curve);
    const auto reply = reference_reply::encode (frames, curve);
    return writeAll (reply.data(), reply.size()) ? 0 : 4;
}
