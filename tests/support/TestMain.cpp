// Test entry point: every test runs with HOME pointing at a fresh temporary folder, so nothing reads or
// writes the real user's settings, presets or captured references, and with JUCE's message manager alive.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/quorvane-test-home-XXXXXX";
    if (const char* home = ::mkdtemp (homeTemplate))
    {
        ::setenv ("HOME", home, 1);
        ::setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
        ::setenv ("XDG_MUSIC_DIR", (std::string (home) + "/Music").c_str(), 1);
    }

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
