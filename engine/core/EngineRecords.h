#pragma once

#include <atomic>
#include <cstdint>

// The records that cross into and out of the band engine once per block.

constexpr int engineNumBands = 24;
constexpr int engineNumSteps = 16;
constexpr int resoDisplayBins = 128;

// One band of the per-block snapshot: the 31 band parameters in their fixed order, then the band's custom
// motion pattern. 48 fields of 32 bits; flags are bytes holding 0 or 1 in their 32-bit field.
struct BandSettings
{
    bool on = false;
    int32_t type = 0;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 1.0f;
    int32_t slope = 3;
    int32_t place = 0;
    int32_t target = 0;
    float dyn = 0.0f;
    float thr = -24.0f;
    float att = 10.0f;
    float rel = 120.0f;
    bool sc = false;
    float harm = 0.0f;
    int32_t character = 0;  // "char"
    float mot = 0.0f;
    int32_t track = 0;
    int32_t kind = 0;
    int32_t hmode = 0;
    float sus = 0.0f;
    bool byp = false;
    int32_t tmode = 0;
    float tatk = 1.0f;
    float tdec = 40.0f;
    float haas = 0.0f;
    int32_t dtime = 5;
    float dfb = 0.35f;
    bool dpp = false;
    float rsize = 0.6f;
    float rdamp = 0.45f;
    float rpre = 20.0f;
    bool hasCustomSteps = false;
    float customSteps[engineNumSteps] {}; // valid only while hasCustomSteps is set
};

static_assert (sizeof (BandSettings) == 48 * 4, "a band record is 48 words");

// The whole snapshot the engine reads for one block. The oversampling choice is not part of it.
struct EngineSettings
{
    BandSettings bands[engineNumBands];

    float out = 0.0f;
    float mix = 1.0f;
    bool autoGain = false, delta = false, resoOn = false, resoListen = false;
    float resoDepth = 0.5f, resoSharp = 0.5f, resoSelect = 0.3f, resoLo = 200.0f, resoHi = 12000.0f,
          resoAtt = 5.0f, resoRel = 80.0f, resoLift = 0.0f;
    bool layerOn = true, layerSolo = false;
    float layerDb = 0.0f, layerLow = 20.0f, layerHigh = 20000.0f, layerWidth = 1.0f, layerPunch = 0.0f;
    bool pfOn = false;
    float pfAmount = 0.5f, pfH2 = 0.8f, pfH3 = 0.5f, pfH4 = 0.3f, pfH5 = 0.15f, pfH6 = 0.08f, pfLow = 30.0f,
          pfHigh = 800.0f;
    int32_t motRate = 2;
    float motSmooth = 0.2f;
    float motionSteps[engineNumSteps] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }; // "mot0".."mot15"
    int32_t soloBand = -1;
};

// The host's transport for one block.
struct TransportInfo
{
    bool isPlaying = false;
    double ppqPosition = 0.0;
    double bpm = 120.0;
};

// What the engine publishes: its live values per band, the resonance display and the global readouts.
// The stages write a record of plain values (MeterReadings) during a piece; at its end the engine copies
// the record into the published one (EngineMeters), whose atomics other threads read lock-free.
template <typename Value, typename Count>
struct MeterSet
{
    Value liveGainDb[engineNumBands] {};
    Value liveFreqHz[engineNumBands] {};
    Value harmonicRms[engineNumBands] {};
    Value attackLevel[engineNumBands] {};
    Value detectorDb[engineNumBands] {};
    Value motionFactor[engineNumBands] {};
    Value resoReduction[resoDisplayBins] {};   // reduction in dB per display bin
    Value resoLift[resoDisplayBins] {};        // lift in dB per display bin
    Value resoActivity {};
    Value pitchHz {};
    Value pitchConfidence {};
    Value layerRms {};
    Value sidechainLevel {};
    Value autoGainDb {};
    Count currentMotionStep {};

    // Calls f (mine, theirs) for every meter of this set paired with the same meter of another set.
    template <typename Other, typename Function>
    void forEachPairedWith (Other& other, Function&& f)
    {
        for (int b = 0; b < engineNumBands; ++b)
        {
            f (liveGainDb[b], other.liveGainDb[b]);
            f (liveFreqHz[b], other.liveFreqHz[b]);
            f (harmonicRms[b], other.harmonicRms[b]);
            f (attackLevel[b], other.attackLevel[b]);
            f (detectorDb[b], other.detectorDb[b]);
            f (motionFactor[b], other.motionFactor[b]);
        }
        for (int j = 0; j < resoDisplayBins; ++j)
        {
            f (resoReduction[j], other.resoReduction[j]);
            f (resoLift[j], other.resoLift[j]);
        }
        f (resoActivity, other.resoActivity);
        f (pitchHz, other.pitchHz);
        f (pitchConfidence, other.pitchConfidence);
        f (layerRms, other.layerRms);
        f (sidechainLevel, other.sidechainLevel);
        f (autoGainDb, other.autoGainDb);
        f (currentMotionStep, other.currentMotionStep);
    }
};

using MeterReadings = MeterSet<float, int32_t>;
using EngineMeters = MeterSet<std::atomic<float>, std::atomic<int32_t>>;
