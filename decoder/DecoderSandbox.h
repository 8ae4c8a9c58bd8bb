#pragma once

#include <sys/types.h>

// What the reference decoder gives up before it reads a byte of the file it is handed. A file that exploits a
// flaw in one of FFmpeg's demuxers or decoders gets no more than this process may still do: read and seek the
// file it was handed, write its reply, manage its own memory and end.
namespace decoder_sandbox
{
// Lowers each limit to the decoder's own or to the current hard limit, whichever is lower, so that a host that
// runs under stricter limits never keeps it from starting: address space (left alone in the sanitizers' builds,
// which reserve terabytes for their shadow memory), processor time, no core file and no file written. Also asks
// the kernel to end this process before any other when memory runs out. False when a limit could not be set.
bool limitResources();

// Sets no-new-privileges and installs the system-call filter. Allowed: reads and seeks, writes to standard output
// (and standard error), private memory, futex, clocks, signals to itself and exit. Opening a file, starting a
// thread and every other call are refused (EPERM); the calls that reach out of the process (sockets, signals to
// other processes, tracing, fork, programs, renaming, removing or truncating files, shared mappings, limits) end
// it with SIGSYS. False when the filter could not be installed.
bool installFilter();
} // namespace decoder_sandbox
