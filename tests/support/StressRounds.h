#pragma once
// How many rounds a stress test runs: its own number, or what the named environment variable says. The
// sanitizer builds run many times slower and set their own (scripts/sanitize.sh).
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace testing_support
{
inline int roundsFromEnvironment (const char* variable, int fallback)
{
    if (const char* text = std::getenv (variable))
        return juce::jmax (1, juce::String (text).getIntValue());
    return fallback;
}
} // namespace testing_support
