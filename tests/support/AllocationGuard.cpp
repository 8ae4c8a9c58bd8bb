/*
 * Counts heap allocations by standing in for the global operator new and, where no sanitizer owns
 * it, for the malloc family. The replacements add to a counter of the calling thread and then hand
 * the request on. A guard notes the counter when it is made and reports the difference, so guards
 * can nest and nothing has to be reset. Each path must count a request once, which is why plain
 * new leaves it to malloc where malloc counts.
 */
#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

// The test executable replaces malloc, calloc and realloc with counting ones that hand on to the C
// library's own entry points, so allocations made inside JUCE or the C++ library count as well. Address
// and thread sanitizers replace malloc themselves; there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUORVANE_COUNT_MALLOC 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define QUORVANE_COUNT_MALLOC 0
 #endif
#endif
#ifndef QUORVANE_COUNT_MALLOC
 // Also reached under Clang without a sanitizer, where the branch above is entered but defines
 // nothing.
 #define QUORVANE_COUNT_MALLOC 1
#endif

namespace
{
// Counts requests, including failed ones, and does not go down when memory is freed.
thread_local size_t allocationCount = 0;

#if QUORVANE_COUNT_MALLOC
constexpr bool newCountsItself = false;   // it calls malloc, which counts
#else
constexpr bool newCountsItself = true;
#endif

void* allocate (std::size_t size)
{
    if (newCountsItself)
        ++allocationCount;
    // Asks for at least one byte, since malloc may return null for zero and that would be taken
    // for a failure.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationCount;   // aligned_alloc is not replaced
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 become 163 / 64
    // * 64 = 128.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if QUORVANE_COUNT_MALLOC
extern "C"
{
// The C library's own entry points; calling malloc from its replacement would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    ++allocationCount;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ++allocationCount;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Counts even when the block is resized in place.
    ++allocationCount;
    return __libc_realloc (p, size);
}
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Does not use allocate, whose exception would end the program in a noexcept function; failure is
// returned as null.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (newCountsItself)
        ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (newCountsItself)
        ++allocationCount;
    return std::malloc (size == 0 ? 1 : size);
}
// free takes back blocks from both malloc and aligned_alloc, so all forms of delete can share it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

AllocationGuard::AllocationGuard() : start (allocationCount) {}
AllocationGuard::~AllocationGuard() = default;
// Must be called on the thread that made the guard, as start comes from that thread's counter.
size_t AllocationGuard::allocations() const { return allocationCount - start; }
bool AllocationGuard::countsMalloc() noexcept { return QUORVANE_COUNT_MALLOC != 0; }
