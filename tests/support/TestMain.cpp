// Test entry point: every test runs with HOME pointing at a fresh temporary folder, so nothing reads or
// writes the real user's settings, presets or captured references, and with JUCE's message manager alive.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace
{
// JUCE installs its forgiving X error handler only inside a JUCE application. Under a bare Xvfb (no
// window manager, so some window-manager atoms do not exist) the first BadAtom would otherwise end the
// process when a test opens a window.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto setHandler = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
} // namespace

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
    ignoreXErrors();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
