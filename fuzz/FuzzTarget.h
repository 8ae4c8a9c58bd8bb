#pragma once

#include <cstddef>
#include <cstdint>

// A fuzz target takes one input and returns only when the plug-in handled it soundly; on any fault it
// aborts through failFuzzInput (FuzzSession.h).
//
// In the libFuzzer build (scripts/fuzz.sh) every target is an executable of its own, and
// QUORVANE_FUZZ_TARGET defines its LLVMFuzzerTestOneInput. In the test build all targets are linked into
// the test executable, registered under their names, and a test replays each target's corpus through it.
using FuzzTargetFunction = void (*) (const uint8_t* data, size_t size);

#if QUORVANE_FUZZ_REPLAY
bool registerFuzzTarget (const char* name, FuzzTargetFunction function);
FuzzTargetFunction findFuzzTarget (const char* name);

    #define QUORVANE_FUZZ_TARGET(name, function) \
        [[maybe_unused]] static const bool fuzzTargetRegistered_##name = registerFuzzTarget (#name, function);
#else
    #define QUORVANE_FUZZ_TARGET(name, function)                                       \
        extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)       \
        {                                                                              \
            function (data, size);                                                     \
            return 0;                                                                  \
        }
#endif
