#include "processor/plugin/AnalyserFifo.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

TEST (AnalyserFifo, AReaderBesideTheWriterSeesOnlySamplesThatWereWritten)
{
    // The writer stores the running sample number at every position; a reader running at the same time
    // must only ever see whole numbers that belong to the position it read (old or new). Run under the
    // thread sanitizer this also shows that sharing the ring is free of data races.
    AnalyserFifo fifo;
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        std::vector<float> block (480);
        int64_t next = 0;
        for (int round = 0; round < 2000; ++round)
        {
            for (auto& v : block)
                v = (float) next++;
            fifo.write (block.data(), (int) block.size());
        }
        done = true;
    });

    std::vector<float> frame (8192);
    int reads = 0, bad = 0;
    while (! done || reads == 0)
    {
        fifo.readNewest (frame.data(), (int) frame.size());
        ++reads;
        for (const float v : frame)
            if (v < 0.0f || v != std::floor (v) || v >= 2000.0f * 480.0f)
                ++bad;
    }
    writer.join();

    EXPECT_EQ (bad, 0);
    EXPECT_EQ (fifo.count(), 2000 * 480);

    // Once the writer is done, the newest samples are its last ones, in order.
    fifo.readNewest (frame.data(), (int) frame.size());
    for (size_t i = 0; i < frame.size(); ++i)
        ASSERT_EQ (frame[i], (float) (2000 * 480 - 8192 + (int) i)) << i;
}
