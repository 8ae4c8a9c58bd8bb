#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// A single-writer ring of the newest 32768 samples of one mono signal. The audio thread writes; other
// threads copy the newest samples without locks, accepting a frame mixed with a block written meanwhile.
class AnalyserFifo
{
public:
    static constexpr int capacity = 32768;
    static constexpr int mask = capacity - 1;

    AnalyserFifo() : samples ((size_t) capacity, 0.0f) {}

    // Audio thread only. Samples first, then the position, then the count (release).
    void write (const float* source, int n) noexcept
    {
        const int pos = writePos.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            samples[(size_t) ((pos + i) & mask)] = source[i];

        writePos.store ((pos + n) & mask, std::memory_order_relaxed);
        totalWritten.fetch_add (n, std::memory_order_release);
    }

    // Samples written since construction; load it before reading the samples.
    int64_t count() const noexcept { return totalWritten.load (std::memory_order_acquire); }

    // Copies the newest `n` samples, oldest first.
    void readNewest (float* destination, int n) const noexcept
    {
        const int pos = writePos.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            destination[i] = samples[(size_t) ((pos - n + i) & mask)];
    }

    int writePosition() const noexcept { return writePos.load (std::memory_order_relaxed); }

private:
    std::vector<float> samples;
    std::atomic<int> writePos { 0 };
    std::atomic<int64_t> totalWritten { 0 };
};
