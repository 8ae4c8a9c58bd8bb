#pragma once

#include <cstddef>

// Counts the heap allocations made on the current thread while a guard is alive: every global operator
// new, and every malloc, calloc and realloc, whoever calls them (JUCE's HeapBlock, the C library, ...).
// Under a sanitizer that owns malloc itself only operator new is counted (see countsMalloc).
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    size_t allocations() const;

    // Whether malloc, calloc and realloc are counted in this build.
    static bool countsMalloc() noexcept;

private:
    size_t start;
};
