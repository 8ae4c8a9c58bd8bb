#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// A single-writer ring of the newest 32768 samples of one mono signal. The audio thread writes; other
// threads copy the newest samples without locks, accepting a frame mixed with a block written meanwhile.
// Every sample is an atomic accessed with relaxed order (a plain load and store on this platform), so a
// reader that overlaps the writer sees each sample whole, old or new, and there is no data race.
class AnalyserFifo
{
public:
    static constexpr int capacity = 32768;
    static constexpr int mask = capacity - 1;

    AnalyserFifo() : samples (std::make_unique<std::atomic<float>[]> ((size_t) capacity))
    {
        for (int i = 0; i < capacity; ++i)
            samples[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }

    // Audio thread only. Samples first, then the position, then the count (release).
    void write (const float* source, int n) noexcept
    {
        const int pos = writePos.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            samples[(size_t) ((pos + i) & mask)].store (source[i], std::memory_order_relaxed);

        writePos.store ((pos + n) & mask, std::memory_order_release);
        totalWritten.fetch_add (n, std::memory_order_release);
    }

    // Samples written since construction; load it before reading the samples.
    int64_t count() const noexcept { return totalWritten.load (std::memory_order_acquire); }

    // Copies the newest `n` samples, oldest first.
    void readNewest (float* destination, int n) const noexcept
    {
        const int pos = writePos.load (std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
            destination[i] = samples[(size_t) ((pos - n + i) & mask)].load (std::memory_order_relaxed);
    }

    int writePosition() const noexcept { return writePos.load (std::memory_order_relaxed); }

private:
    std::unique_ptr<std::atomic<float>[]> samples;
    std::atomic<int> writePos { 0 };
    std::atomic<int64_t> totalWritten { 0 };
};
