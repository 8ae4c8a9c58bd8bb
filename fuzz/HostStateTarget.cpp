// A saved state as a host hands it back: restored, saved again and both A/B slots visited.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"

#include <limits>

namespace
{
void restoreHostState (const uint8_t* data, size_t size)
{
    auto& session = FuzzSession::get();
    auto& processor = session.processor();
    session.beginInput();

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    const int active = processor.getActiveAbSlot();
    processor.switchAB (1 - active);
    processor.switchAB (active);

    session.checkAfterInput();
}
} // namespace

QUORVANE_FUZZ_TARGET (host_state, restoreHostState)
