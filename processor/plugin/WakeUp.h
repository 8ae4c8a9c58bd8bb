#pragma once

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// A descriptor that a thread sleeping in poll() can be woken by: readable from raise() until clear(). Without
// one (the system refused an eventfd), descriptor() is -1 and the sleeper looks at its flag now and then instead.
class WakeUp
{
public:
    WakeUp() : fd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WakeUp()
    {
        if (fd >= 0)
            ::close (fd);
    }
    WakeUp (const WakeUp&) = delete;
    WakeUp& operator= (const WakeUp&) = delete;

    int descriptor() const noexcept { return fd; }

    void raise() noexcept
    {
        const std::uint64_t one = 1;
        if (fd >= 0)
            [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
    }

    void clear() noexcept
    {
        std::uint64_t count = 0;
        if (fd >= 0)
            [[maybe_unused]] const auto read = ::read (fd, &count, sizeof (count));
    }

private:
    int fd;
};
