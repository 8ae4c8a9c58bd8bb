// A user preset file, as the preset menu or the load dialog loads it.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"

namespace
{
void loadUserPreset (const uint8_t* data, size_t size)
{
    auto& session = FuzzSession::get();
    session.beginInput();
    session.processor().loadUserPreset (session.writeScratchFile ("input.qvpreset", data, size));
    session.checkAfterInput();
}
} // namespace

QUORVANE_FUZZ_TARGET (user_preset, loadUserPreset)
