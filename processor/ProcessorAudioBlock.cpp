// The road of one audio block: input meter, parameter snapshot, transport, the band engine, the analyser
// feeds, the output meter and the sidechain flag.
#include "processor/QuorvaneProcessor.h"

#include <cstring>

namespace
{
// How a band parameter's plain value is stored in its snapshot field.
enum class FieldKind { flag, choice, real };

// Indexed by BandParam, so a new or moved band parameter needs its entry here at the same
// position: bpFreq is 2, and entry 2 is real. A wrong kind would put the bits of a float into an
// integer field.
constexpr FieldKind bandFieldKinds[numBandParams] = {
    FieldKind::flag,   FieldKind::choice, FieldKind::real,   FieldKind::real,   FieldKind::real,   // on type freq gain q
    FieldKind::choice, FieldKind::choice, FieldKind::choice, FieldKind::real,   FieldKind::real,   // slope place target dyn thr
    FieldKind::real,   FieldKind::real,   FieldKind::flag,   FieldKind::real,   FieldKind::choice, // att rel sc harm char
    FieldKind::real,   FieldKind::choice, FieldKind::choice, FieldKind::choice, FieldKind::real,   // mot track kind hmode sus
    FieldKind::flag,   FieldKind::choice, FieldKind::real,   FieldKind::real,   FieldKind::real,   // byp tmode tatk tdec haas
    FieldKind::choice, FieldKind::real,   FieldKind::flag,   FieldKind::real,   FieldKind::real,   // dtime dfb dpp rsize rdamp
    FieldKind::real                                                                                // rpre
};

// The band record's first 31 words are the band parameters in suffix order.
static_assert (offsetof (BandSettings, type) == 4 * bpType, "band record layout");
// With 31 parameters, rpre has to sit at byte 120 and hasCustomSteps at 124. The checks catch an
// inserted or resized field, but not two middle fields of equal size that swap places.
static_assert (offsetof (BandSettings, rpre) == 4 * bpRpre, "band record layout");
static_assert (offsetof (BandSettings, hasCustomSteps) == 4 * numBandParams, "band record layout");

// Writes one parameter by position instead of by field name: k = 2 addresses byte 8. k must lie in
// 0..30, as neither the table lookup nor the address is checked.
void storeField (BandSettings& band, int k, float value) noexcept
{
    auto* word = reinterpret_cast<unsigned char*> (&band) + 4 * k;

    switch (bandFieldKinds[k])
    {
        // A bool fills the first byte of its slot, so just that byte is written. memcpy, here and
        // below, avoids storing through a pointer of the wrong type.
        case FieldKind::flag:   { const bool flag = value > 0.5f; std::memcpy (word, &flag, sizeof (flag)); break; }
        case FieldKind::choice: { const auto index = (int32_t) value; std::memcpy (word, &index, sizeof (index)); break; }
        case FieldKind::real:   { std::memcpy (word, &value, sizeof (value)); break; }
    }
}

// Largest absolute sample over the channels: a block between -0.8 and 0.5 gives 0.8, because the
// minimum is negated before the comparison.
float blockMagnitude (const float* const* channels, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], numSamples);
        peak = juce::jmax (peak, -range.getStart(), range.getEnd());
    }
    return peak;
}

// Rises at once and falls by a tenth per block: after a peak of 1.0, silent blocks leave 0.9, then
// 0.81. The fall counts blocks, so shorter blocks make it quicker in time.
void holdPeak (std::atomic<float>& meter, float blockPeak) noexcept
{
    meter.exchange (juce::jmax (meter.load() * 0.9f, blockPeak));
}
} // namespace

// Copies the parameter atomics into a member once per block, so the engine sees the same values
// throughout the block even when the host or the editor changes one meanwhile.
void QuorvaneProcessor::snapshotEngineSettings() noexcept
{
    auto& s = engineSettings;

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = s.bands[b];
        for (int k = 0; k < numBandParams; ++k)
            storeField (band, k, bandParamPtrs[b][k]->load());

        // The copied flag decides whether the steps are copied too. While it is false, customSteps
        // keeps whatever an earlier block left there, so read it only when the flag is set.
        band.hasCustomSteps = hasCustomSteps[b].load();
        if (band.hasCustomSteps)
            for (int j = 0; j < numMotionSteps; ++j)
                band.customSteps[j] = customSteps[b][j].load();
    }

    auto value = [this] (GlobalParam g) { return globalParamPtrs[g]->load(); };
    auto flag = [&value] (GlobalParam g) { return value (g) > 0.5f; };

    s.out = value (gpOut);
    s.mix = value (gpMix);
    s.autoGain = flag (gpAutoGain);
    s.delta = flag (gpDelta);
    s.resoOn = flag (gpResoOn);
    s.resoListen = flag (gpResoListen);
    s.resoDepth = value (gpResoDepth);
    s.resoSharp = value (gpResoSharp);
    s.resoSelect = value (gpResoSelect);
    s.resoLo = value (gpResoLo);
    s.resoHi = value (gpResoHi);
    s.resoAtt = value (gpResoAtt);
    s.resoRel = value (gpResoRel);
    s.resoLift = value (gpResoLift);
    s.layerOn = flag (gpLayerOn);
    s.layerSolo = flag (gpLayerSolo);
    s.layerDb = value (gpLayerDb);
    s.layerLow = value (gpLayerLow);
    s.layerHigh = value (gpLayerHigh);
    s.layerWidth = value (gpLayerWidth);
    s.layerPunch = value (gpLayerPunch);
    s.pfOn = flag (gpPfOn);
    s.pfAmount = value (gpPfAmount);
    s.pfH2 = value (gpPfH2);
    s.pfH3 = value (gpPfH3);
    s.pfH4 = value (gpPfH4);
    s.pfH5 = value (gpPfH5);
    s.pfH6 = value (gpPfH6);
    s.pfLow = value (gpPfLow);
    s.pfHigh = value (gpPfHigh);
    s.motRate = (int32_t) value (gpMotRate);
    s.motSmooth = value (gpMotSmooth);
    for (int j = 0; j < numMotionSteps; ++j)
        s.motionSteps[j] = motionStepPtrs[j]->load();
    s.soloBand = soloBand.load();
}

// Starts from TransportInfo's defaults and overwrites what the host supplies. Without a play head,
// a position, a tempo or a beat position, the matching default stands.
TransportInfo QuorvaneProcessor::readTransport() const noexcept
{
    TransportInfo transport;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            transport.isPlaying = position->getIsPlaying();
            if (const auto ppq = position->getPpqPosition())
                transport.ppqPosition = *ppq;
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
        }
    }

    return transport;
}

void QuorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numMain = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    if (numSamples == 0 || numMain == 0)
        return;

    auto mainView = getBusBuffer (buffer, true, 0);
    // On a mono bus both pointers address channel 0, so the feeds can average two channels without
    // a special case: (x + x) * 0.5 is x again. The engine gets the true count in numMainUsed.
    float* main[2] = { mainView.getWritePointer (0), mainView.getWritePointer (numMain >= 2 ? 1 : 0) };
    const int numMainUsed = juce::jmin (numMain, 2);

    const int numSidechain = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
    const float* sidechain[2] = { nullptr, nullptr };
    if (numSidechain > 0)
    {
        auto sidechainView = getBusBuffer (buffer, true, 1);
        sidechain[0] = sidechainView.getReadPointer (0);
        sidechain[1] = sidechainView.getReadPointer (numSidechain != 1 ? 1 : 0);
    }
    const int numSidechainUsed = juce::jmin (numSidechain, 2);

    // The input meter and the dry copy come before engine.process, which works in place and
    // overwrites main. Filling bypassDelay during normal processing means a switch to bypass finds
    // recent input in it.
    holdPeak (inputPeak, blockMagnitude (main, numMainUsed, numSamples));
    bypassDelay.write (main, numMainUsed, numSamples);

    snapshotEngineSettings();
    const auto transport = readTransport();

    engine.process (main, numMainUsed, numSamples, numSidechainUsed > 0 ? sidechain : nullptr, numSidechainUsed,
                    engineSettings, transport);

    // Bounds the analyser feeds by the scratch buffer: with 8192 entries, a 10000-sample block
    // feeds its first 8192 samples, while the engine still gets the whole block.
    const int n = juce::jmin ((int) feedScratch.size(), numSamples);
    inputFifo.write (engine.getInputFeed().data(), n);
    layerFifo.write (engine.getLayerFeed().data(), n);

    float outputMax = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        feedScratch[(size_t) i] = (main[0][i] + main[1][i]) * 0.5f;
        outputMax = juce::jmax (outputMax, std::abs (feedScratch[(size_t) i]));
    }
    outputFifo.write (feedScratch.data(), n);
    holdPeak (outputPeak, outputMax);

    if (numSidechainUsed > 0)
    {
        for (int i = 0; i < n; ++i)
            feedScratch[(size_t) i] = (sidechain[0][i] + sidechain[1][i]) * 0.5f;
        sidechainFifo.write (feedScratch.data(), n);
    }

    sidechainPresent.exchange (engine.meters.sidechainLevel.load() > 1.0e-5f);

    // Has to come last: the sidechain channels lie in this same buffer behind the main ones, and
    // the feed above still reads them.
    for (int ch = numMainUsed; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

// Delays the dry signal by the latency reported to the host, which keeps bypassed audio aligned
// with the host's delay compensation. The main bus comes first in the buffer, so its channels are
// the leading ones.
void QuorvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numMain = getBusCount (true) > 0 ? juce::jmin (getChannelCountOfBus (true, 0), 2) : 0;
    bypassDelay.process (buffer.getArrayOfWritePointers(), numMain, buffer.getNumSamples(), getLatencySamples());

    for (int ch = numMain; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}
