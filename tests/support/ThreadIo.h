#pragma once

#include <fstream>
#include <string>

// One of the calling thread's counters in /proc/thread-self/io ("rchar:", bytes its reads returned; "syscw:", its
// write-type system calls, ...), or -1 when the kernel does not report it.
namespace testing_support
{
inline long long threadIoCount (const std::string& key)
{
    std::ifstream io ("/proc/thread-self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == key)
            return value;
    return -1;
}
} // namespace testing_support
