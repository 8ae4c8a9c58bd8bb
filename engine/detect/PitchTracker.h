#pragma once
// Monophonic pitch detector for the note-following bands and the pitch-follow generator.
// The input is low-passed and decimated to about 12 kHz; every hop of about 8 ms a 32 ms
// window is searched for its period with the cumulative-mean-normalised difference
// function between 30 Hz and 1000 Hz. The period is refined to a fraction of a sample
// and the reported pitch is the median of the last five accepted estimates.

#include "engine/filter/BandFilterDesign.h"

#include <cstdint>
#include <vector>

class PitchTracker
{
public:
    static constexpr int ringSize = 4096;

    // Sets the rates, sizes the buffers and resets. Not real-time safe.
    void prepare (double sampleRate);

    // Clears the signal state; the pitch and confidence return to 0.
    void reset();

    // Feeds n mono input samples; runs an analysis every hop decimated samples.
    void process (const float* samples, int n);

    // The median of the last accepted estimates (Hz), 0 until a first one was accepted, and how sure the
    // tracker is of it now (0 to 1).
    float getPitch() const noexcept { return pitch; }
    float getConfidence() const noexcept { return confidence; }

private:
    // One analysis of the newest decimated samples in the ring.
    void detect();

    float pitch = 0.0f;       // Hz, 0 until a first estimate is accepted
    float confidence = 0.0f;  // 0 to 1

    double inputRate = 48000.0;
    double decimatedRate = 12000.0;
    int32_t decimation = 4;
    int32_t decimationCount = 0;
    int32_t hop = 96;
    int32_t hopCount = 0;
    int32_t windowLength = 384;
    int32_t minLag = 12, maxLag = 400;
    SvfSection lowPass[2];
    float lowPassState[2][2] {};  // [section][ic1eq, ic2eq]
    std::vector<float> ring;
    std::vector<float> frame;
    std::vector<float> cmnd;
    int32_t writePos = 0;
    float history[5] {};
    int32_t historyCount = 0;

    friend struct PitchTrackerTestAccess;
};
