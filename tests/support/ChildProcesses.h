#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>
#include <vector>

// The processes this test process has started and not yet reaped (running or zombies), read from /proc.
namespace testing_support
{
struct ChildProcess
{
    int pid;
    juce::String name; // the program's name, cut to 15 characters
};

inline std::vector<ChildProcess> childProcesses()
{
    std::vector<ChildProcess> children;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const int pid = entry.getFileName().getIntValue();
        if (pid <= 0 || juce::String (pid) != entry.getFileName())
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read from its last ')'.
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        if (fields.size() < 2 || fields[1].getIntValue() != (int) ::getpid())
            continue;
        children.push_back ({ pid, stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false) });
    }
    return children;
}
} // namespace testing_support
