#pragma once

#include <cstddef>

// Counts calls of the global operator new made on the current thread while a guard is alive.
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    size_t allocations() const;

private:
    size_t start;
};
