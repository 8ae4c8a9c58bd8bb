/*
 * Opens a path or adopts a descriptor, keeps it only if it is a regular file, and serves reads and
 * seeks from it. Both constructors go through keepIfRegular, which either stores the descriptor
 * with its size or closes it, so -1 means that nothing is owned. The stream wraps one such file
 * and counts its own position, which moves only after a successful read or seek. Its stop flag is
 * borrowed and must outlive the stream.
 */
#include "processor/state/UntrustedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UntrustedFile::UntrustedFile (const juce::File& file)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; a device could wait too.
    const int opened = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened < 0 || ! keepIfRegular (opened))
        return;

    // A regular file never blocks; the flag goes so that reads behave as ordinary reads.
    const int flags = ::fcntl (opened, F_GETFL);
    if (flags < 0 || ::fcntl (opened, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close (opened);
        // Back to -1, or the destructor would close the same number again, by then perhaps another
        // file's.
        descriptor = -1;
        bytes = 0;
    }
}

UntrustedFile::UntrustedFile (int openedDescriptor)
{
    if (openedDescriptor >= 0)
        keepIfRegular (openedDescriptor);
}

bool UntrustedFile::keepIfRegular (int opened)
{
    struct stat status {};
    if (::fstat (opened, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (opened);
        return false;
    }
    descriptor = opened;
    bytes = (juce::int64) status.st_size;
    return true;
}

UntrustedFile::~UntrustedFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

int UntrustedFile::read (void* destination, int maxBytes)
{
    if (descriptor < 0 || maxBytes < 0)
        return -1;

    // A signal can interrupt a read before it delivers any bytes; that is retried, and other
    // errors end the loop.
    for (;;)
    {
        const auto got = ::read (descriptor, destination, (size_t) maxBytes);
        if (got >= 0)
            return (int) got;
        if (errno != EINTR)
            return -1;
    }
}

juce::int64 UntrustedFile::seek (juce::int64 offset, int whence)
{
    if (descriptor < 0)
        return -1;
    return (juce::int64) ::lseek (descriptor, (off_t) offset, whence);
}

bool UntrustedFile::isRegularFile (const juce::File& name)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat (name.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

//==============================================================================
UntrustedFileStream::UntrustedFileStream (const juce::File& file, const std::atomic<bool>* stopFlag)
    : source (file), stop (stopFlag)
{
}

UntrustedFileStream::UntrustedFileStream (int openedDescriptor, const std::atomic<bool>* stopFlag)
    : source (openedDescriptor), stop (stopFlag)
{
}

bool UntrustedFileStream::isExhausted()
{
    // Measured against the size at opening, so growth after that is not seen here.
    return position >= source.size() || (stop != nullptr && stop->load());
}

int UntrustedFileStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;

    // A raised stop flag takes the same path as a read error: both come out as 0 bytes and leave
    // position alone.
    const int got = stop != nullptr && stop->load() ? -1 : source.read (destBuffer, maxBytesToRead);
    if (got <= 0)
        return 0;
    position += got;
    return got;
}

bool UntrustedFileStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0 || source.seek (newPosition, SEEK_SET) != newPosition)
        return false;
    position = newPosition;
    return true;
}
