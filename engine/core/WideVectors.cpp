/*
 * Picks the loops' vector width from one start-up processor check and a run-time switch.
 */
#include "engine/core/WideVectors.h"

#include <atomic>

namespace
{
bool processorHasAvx() noexcept
{
    // Static initialisation may get here before the processor data is filled in.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

const bool hasAvx = processorHasAvx();
std::atomic<bool> wideAllowed { true };
} // namespace

bool useWideVectors() noexcept
{
    return hasAvx && wideAllowed.load (std::memory_order_relaxed);
}

void allowWideVectors (bool allowed) noexcept
{
    wideAllowed.store (allowed, std::memory_order_relaxed);
}
