#pragma once
// Spectral resonance suppressor. Short-time Fourier analysis with a square-root Hann window at
// 75 % overlap finds narrow peaks that stand out of their spectral neighbourhood and turns them
// down; optionally it lifts weak members of a series of peaks. The main signal comes out delayed
// by exactly the FFT size, which the plug-in reports as its latency.

#include "engine/core/EngineRecords.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Controls of one piece, in plain units.
struct ResonanceParams
{
    float depth = 0.5f;         // 0 to 1
    float sharpness = 0.5f;     // 0 to 1: narrower neighbourhood as it rises
    float selectivity = 0.3f;   // 0 to 1: how far above its neighbourhood a peak must stand
    float focusLow = 200.0f;    // Hz
    float focusHigh = 12000.0f; // Hz
    float attackMs = 5.0f;
    float releaseMs = 80.0f;
    bool listen = false;        // hear only the change
    float lift = 0.0f;          // 0 to 1
};

class ResonanceSuppressor
{
public:
    ResonanceSuppressor();
    ~ResonanceSuppressor();

    ResonanceSuppressor (const ResonanceSuppressor&) = delete;
    ResonanceSuppressor& operator= (const ResonanceSuppressor&) = delete;

    // Chooses the FFT size for the rate, builds the FFT, window and buffers, then resets.
    // Not real-time safe.
    void prepare (double sampleRate);

    // Clears the rings and the smoothed reductions and lifts.
    void reset();

    // Processes n samples of one or two channels in place, delayed by fftSize samples. Each frame writes
    // the reduction and the lift per display bin (dB) and the mean reduction into readings.
    void process (float* const* channels, int numChannels, int n, const ResonanceParams& params,
                  MeterReadings& readings) noexcept;

    // N, also the latency. Safe to call from any thread.
    int getFftSize() const noexcept { return fftSize.load (std::memory_order_relaxed); }

private:
    // One analysis and resynthesis frame over the last fftSize input samples of numChannels (1 or 2).
    void processFrame (int numChannels, const ResonanceParams& params, MeterReadings& readings) noexcept;

    double sampleRate = 48000.0;
    std::atomic<int> fftSize { 2048 };              // N, also the latency; read relaxed by other threads
    int32_t hopSize = 512;
    int32_t fftOrder = 11;
    int32_t ringPos = 0;
    int32_t hopCount = 0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;             // N, periodic square-root Hann
    std::vector<float> smoothedReduction;  // K + 1, dB
    std::vector<float> targetReduction;    // K + 1, dB
    std::vector<float> levelDb;            // K + 1
    std::vector<float> levelPrefix;        // K + 2, entry i = sum of levelDb over bins 0 to i - 1
    std::vector<float> spectrum[2];        // 2N per channel: windowed frame, then its spectrum
    std::vector<float> displayLo;          // 128: first FFT bin of each display bin
    std::vector<float> displayHi;          // 128: last FFT bin of each display bin
    std::vector<float> smoothedLift;       // K + 1, dB
    std::vector<float> focusWeight;        // K + 1, 0 to 1
    std::vector<float> peakLevelPrefix;    // K + 2, running sums of the levels of peak bins
    std::vector<float> peakCountPrefix;    // K + 2, running counts of peak bins
    std::vector<float> localMean;          // K + 1: neighbourhood mean in dB, then the lift targets
    std::vector<float> inRing[2];          // N per channel: the last N input samples
    std::vector<float> outRing[2];         // N per channel: overlap-added output not yet played

    friend struct ResonanceSuppressorTestAccess;
};
