// The per-user settings file, as every new instance reads it.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"

namespace
{
void loadSettingsFile (const uint8_t* data, size_t size)
{
    FuzzSession::get().readAsOwnFile (QuorvaneProcessor::settingsFile(), data, size,
                                      [] (QuorvaneProcessor& p) { p.loadSettings(); });
}
} // namespace

QUORVANE_FUZZ_TARGET (settings_file, loadSettingsFile)
