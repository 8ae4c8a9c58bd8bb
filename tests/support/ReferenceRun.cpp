/*
 * Renders one case into a Recording, from input computed afresh by fixed formulas so that each run
 * starts from the same samples. A Renderer hides whether a bare BandEngine or a whole
 * QuorvaneProcessor does the work. The block loop hands it pointers into the channel buffers, and
 * the output replaces the input there; after each block the layer feed is collected, and at
 * intervals the meters. Meter values are stored without names, so the name list at the end has to
 * follow the order in which appendMeters visits them.
 */
#include "support/ReferenceRun.h"

#include "engine/pipeline/BandEngine.h"
#include "support/TestProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace testing_support
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int meterInterval = 512;   // a meter snapshot after the block that reaches each multiple of this

// Input: a saw note that moves from 110 Hz to 165 Hz half way (for the pitch tracker and note following),
// a fast sine sweep, a plucked 2.5 kHz tone every 50 ms (for the detectors) and a little noise, swelling so
// that levels cross the thresholds; the right channel differs.
std::vector<float> makeInput (double rate, int numSamples, int channel)
{
    std::vector<float> x ((size_t) numSamples);
    // Each channel gets its own noise sequence: the seeds are 12345 and 13322.
    uint32_t seed = 12345u + (uint32_t) channel * 977u;
    double sawPhase = 0.0, sweepPhase = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        const double noteHz = i < numSamples / 2 ? 110.0 : 165.0;
        sawPhase += noteHz / rate;
        // Keeps the phase in [0, 1), so the saw runs from -1 up to 1 and the change of note causes
        // no jump in phase.
        sawPhase -= std::floor (sawPhase);
        const double saw = 2.0 * sawPhase - 1.0;

        // The frequency grows tenfold every 1/12 s: from 100 Hz it reaches about 437 Hz after 2560
        // samples at 48 kHz. Summing the phase keeps the sine continuous while its frequency
        // moves.
        sweepPhase += (100.0 * std::pow (1000.0, t * 4.0)) / rate;
        const double sweep = std::sin (twoPi * sweepPhase);

        // 50 ms holds 125 whole cycles of 2.5 kHz, so every pluck starts at phase zero; the one
        // before has decayed to e^-4, about 0.02.
        const double sincePluck = std::fmod (t, 0.05);
        const double pluck = std::sin (twoPi * 2500.0 * t) * std::exp (-sincePluck * 80.0);

        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
        // The upper 24 bits are scaled to [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((double) (seed >> 8) / 16777216.0 - 0.5);

        // Moves between 0.3 and 1.0 seven times a second. With the weights below, the left channel
        // stays within about 0.815 of zero.
        const double swell = 0.3 + 0.7 * (0.5 + 0.5 * std::sin (twoPi * 7.0 * t));
        const double value = swell * (0.35 * saw + (channel == 0 ? 0.15 : 0.1) * sweep + 0.3 * pluck + 0.03 * noise);
        x[(size_t) i] = (float) value;
    }
    return x;
}

// A kick-like key for the sidechain: 60 Hz bursts every 100 ms.
std::vector<float> makeKey (double rate, int numSamples)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = std::fmod (i / rate, 0.1);
        x[(size_t) i] = (float) (0.8 * std::sin (twoPi * 60.0 * t) * std::exp (-t * 40.0));
    }
    return x;
}

// The MeterReadings object serves only to walk the published meters in their paired order; its own
// values are ignored.
void appendMeters (std::vector<float>& out, const EngineMeters& meters)
{
    MeterReadings order;
    order.forEachPairedWith (meters, [&out] (auto&, const auto& published) { out.push_back ((float) published.load()); });
}

// What renders a case block by block: the engine itself, or the processor holding a factory program.
struct Renderer
{
    virtual ~Renderer() = default;
    // Works in place: channels holds n input samples on entry and the output on return, while keys
    // is only read.
    virtual void process (float* const* channels, const float* const* keys, int n, double ppq) = 0;
    virtual const EngineMeters& meters() const = 0;
    virtual const std::vector<float>& layerFeed() const = 0;
    virtual bool suppressorOn() const = 0;
};

struct EngineRenderer : Renderer
{
    EngineRenderer (const ReferenceCase& c, bool shortcuts) : theCase (c)
    {
        engine.prepare (4096, c.quality, c.rate);
        engine.allowShortcuts (shortcuts);
        if (c.setUp)
            c.setUp (settings);
        transport.isPlaying = true;
        transport.bpm = 128.0;
    }

    void process (float* const* channels, const float* const* keys, int n, double ppq) override
    {
        transport.ppqPosition = ppq;
        engine.process (channels, theCase.channels, n, theCase.sidechain ? keys : nullptr, theCase.sidechain ? 2 : 0,
                        settings, transport);
    }

    const EngineMeters& meters() const override { return engine.meters; }
    const std::vector<float>& layerFeed() const override { return engine.getLayerFeed(); }
    bool suppressorOn() const override { return settings.resoOn; }

    // Held by reference, so the case must outlive the renderer.
    const ReferenceCase& theCase;
    BandEngine engine;
    EngineSettings settings;
    TransportInfo transport;
};

struct ProgramRenderer : Renderer
{
    explicit ProgramRenderer (const ReferenceCase& c)
    {
        processor.loadFactoryPreset (c.program);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (c.rate, 4096);
        buffer.setSize (processor.getTotalNumInputChannels(), 4096);
    }

    // playHead is declared after processor and so destroyed before it; the processor must let go
    // of the pointer first.
    ~ProgramRenderer() override { processor.setPlayHead (nullptr); }

    void process (float* const* channels, const float* const* keys, int n, double ppq) override
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        position.setBpm (128.0);
        position.setPpqPosition (ppq);
        playHead.position = position;

        // The last argument avoids reallocation when the block is smaller than the space already
        // held. Old contents need not be kept, as every channel is overwritten next.
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        // Inputs from the third on take the sidechain key; keys has two entries, so this serves at
        // most four input channels.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, ch < 2 ? channels[ch] : keys[ch - 2], n);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (buffer.getReadPointer (ch), n, channels[ch]);
    }

    const EngineMeters& meters() const override { return processor.getEngine().meters; }
    const std::vector<float>& layerFeed() const override { return processor.getEngine().getLayerFeed(); }
    bool suppressorOn() const override { return processor.getLastEngineSettings().resoOn; }

    QuorvaneProcessor processor;
    FakePlayHead playHead;
    juce::AudioBuffer<float> buffer;
};
} // namespace

// shortcuts reaches only the engine renderer; a program case ignores it.
Recording runReferenceCase (const ReferenceCase& c, bool shortcuts)
{
    const int total = c.length;
    std::vector<float> channels[2] = { makeInput (c.rate, total, 0), makeInput (c.rate, total, 1) };
    const auto key = makeKey (c.rate, total);

    std::unique_ptr<Renderer> renderer;
    if (c.program >= 0)
        renderer = std::make_unique<ProgramRenderer> (c);
    else
        renderer = std::make_unique<EngineRenderer> (c, shortcuts);
    // Null for a program case, which is why c.change applies to engine cases only.
    auto* engineCase = dynamic_cast<EngineRenderer*> (renderer.get());

    Recording::Stream layer { "layer feed", {} }, meters { "meters", {} };
    bool ranTheSuppressor = false;
    int pos = 0, nextSnapshot = meterInterval;
    for (int block = 0; pos < total; ++block)
    {
        // Sizes are taken in turn and the last block is cut to fit: 1000 samples in blocks of 512
        // give 512 and 488. The list must not be empty and its sizes must be positive, or the loop
        // could not advance.
        const int n = std::min (c.blockSizes[(size_t) block % c.blockSizes.size()], total - pos);
        if (c.change && engineCase != nullptr)
            c.change (engineCase->settings, pos);

        float* io[2] = { channels[0].data() + pos, channels[1].data() + pos };
        const float* keys[2] = { key.data() + pos, key.data() + pos };
        // The transport starts in a one-beat pre-roll.
        renderer->process (io, keys, n, pos / c.rate * 128.0 / 60.0 - 1.0);
        ranTheSuppressor = ranTheSuppressor || renderer->suppressorOn();

        const auto& feed = renderer->layerFeed();
        // The feed vector may be longer than the block, so no more than its first n values are
        // taken.
        layer.values.insert (layer.values.end(), feed.begin(), feed.begin() + std::min (n, (int) feed.size()));
        pos += n;
        // Blocks of 300 give snapshots at 600 and 1200, the first ends at or past 512 and 1024. A
        // block that passes several multiples gives one snapshot, and the end of the run always
        // gives one.
        if (pos >= nextSnapshot || pos == total)
        {
            appendMeters (meters.values, renderer->meters());
            nextSnapshot = (pos / meterInterval + 1) * meterInterval;
        }
    }

    Recording recording;
    recording.ranTheSuppressor = ranTheSuppressor;
    const int outputs = c.program >= 0 ? 2 : c.channels;
    // The buffers now hold the output and are moved out, so nothing may render after this.
    for (int ch = 0; ch < outputs; ++ch)
        recording.streams.push_back ({ outputs == 1 ? "mono" : ch == 0 ? "left" : "right", std::move (channels[ch]) });
    // The programs' layers are heard in their outputs; the engine's own cases record the feed as well.
    if (c.program < 0)
        recording.streams.push_back (std::move (layer));
    recording.streams.push_back (std::move (meters));
    return recording;
}

namespace
{
// Built once, on first use. The order must match the walk in appendMeters, as must the count, or
// compareRecordings would name the wrong meter and snapshot.
const std::vector<std::string>& meterNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> list;
        for (int b = 0; b < engineNumBands; ++b)
            for (const char* meter : { "liveGainDb", "liveFreqHz", "harmonicRms", "attackLevel", "detectorDb", "motionFactor" })
                list.push_back (std::string (meter) + "[" + std::to_string (b) + "]");
        for (int j = 0; j < resoDisplayBins; ++j)
            for (const char* meter : { "resoReduction", "resoLift" })
                list.push_back (std::string (meter) + "[" + std::to_string (j) + "]");
        for (const char* meter : { "resoActivity", "pitchHz", "pitchConfidence", "layerRms", "sidechainLevel",
                                   "autoGainDb", "currentMotionStep" })
            list.push_back (meter);
        return list;
    }();
    return names;
}
} // namespace

// Six per band, two per display bin and seven single meters.
int metersPerSnapshot() { return (int) meterNames().size(); }

// The index wraps, so a position in the whole meters stream also finds its name.
std::string meterName (int index) { return meterNames()[(size_t) index % meterNames().size()]; }
} // namespace testing_support
