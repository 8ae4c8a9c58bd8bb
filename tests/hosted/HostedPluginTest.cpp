// Loads the built bundle through JUCE's VST3 hosting, exactly as a host would.
#include "support/TestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace testing_support;

namespace
{
// Finds the plug-in in the bundle and creates one instance of it, for the given rate and block
// size. The constructor can't report failure, so a failed lookup or creation leaves `instance`
// null, and a test must assert that it isn't before using anything else here.
struct HostedPlugin
{
    HostedPlugin (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, QUORVANE_VST3_BUNDLE);
        // Without a description there is nothing to dereference below; the null `instance` then
        // fails the test's first assertion.
        if (found.isEmpty())
            return;

        // Copied because `found` owns the descriptions and deletes them when the constructor ends,
        // while the tests read this one later.
        description = *found[0];
        juce::String error;
        instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    }

    // Waits (pumping messages) until the hosted plug-in reports the expected latency.
    int waitForLatency (int expected)
    {
        // The result of the wait is not checked here: if the latency never matches, the value read
        // afterwards goes back to the caller, whose comparison then prints it.
        pumpUntil ([&] { return instance->getLatencySamples() == expected; });
        return instance->getLatencySamples();
    }

    // Takes the first parameter whose name matches exactly, or returns null, so callers check the
    // result before they set a value.
    juce::AudioProcessorParameter* parameter (const juce::String& name)
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    // Declared after `format`, so it is destroyed before the format that created it.
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST (HostedPlugin, DescribesItselfToTheHost)
{
    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr) << QUORVANE_VST3_BUNDLE;

    EXPECT_EQ (host.description.name, "QUORVANE");
    EXPECT_EQ (host.description.manufacturerName, "Tillmoss Audio");
    EXPECT_EQ (host.description.version, "1.5.1");
    EXPECT_EQ (host.description.category, "Fx|EQ");
    EXPECT_FALSE (host.description.isInstrument);

    EXPECT_EQ (host.instance->getTailLengthSeconds(), 5.0);
    EXPECT_FALSE (host.instance->acceptsMidi());
    EXPECT_TRUE (host.instance->hasEditor());
    EXPECT_EQ (host.instance->getBusCount (true), 2);
    EXPECT_EQ (host.instance->getBusCount (false), 1);
    EXPECT_EQ (host.instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (host.instance->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (host.instance->getBus (false, 0)->getName(), "Output");
}

TEST (HostedPlugin, PublishesItsParametersInHostOrder)
{
    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    const auto& params = host.instance->getParameters();

    // 793 of its own, then the wrapper's bypass and program parameters.
    ASSERT_EQ (params.size(), 793 + 2);
    // Each band takes 31 consecutive indices, so band n starts at 31 * (n - 1): "Band 12 Freq" is
    // 31 * 11 + 2 = 343, and band 24 ends at 31 * 23 + 30 = 743. The global parameters follow from
    // 744 to 792. A parameter inserted in between shifts all later indices, which this table
    // catches.
    const struct { int index; const char* name; float plain; const char* text; } cases[] = {
        { 0, "Band 1 On", 0.0f, "Off" },
        { 2, "Band 1 Freq", 50.0f, "50 Hz" },
        { 3, "Band 1 Gain", 0.0f, "0.0 dB" },
        { 4, "Band 1 Q", 1.0f, "1.00" },
        { 10, "Band 1 Attack", 10.0f, "10 ms" },
        { 26, "Band 1 Delay Feedback", 0.35f, "35 %" },
        { 30, "Band 1 Reverb Pre-Delay", 20.0f, "20 ms" },
        { 31, "Band 2 On", 0.0f, "Off" },
        { 31 * 11 + 2, "Band 12 Freq", 18000.0f, "18.0 kHz" },
        { 743, "Band 24 Reverb Pre-Delay", 20.0f, "20 ms" },
        { 744, "Output", 0.0f, "0.0 dB" },
        { 757, "Harmonic Layer On", 1.0f, "On" },
        { 775, "Harmonics Oversampling", 1.0f, "4x" },
        { 776, "Resonance Lift", 0.0f, "0 %" },
        { 777, "Motion Step 1", 1.0f, "100 %" },
        { 792, "Motion Step 16", 1.0f, "100 %" },
    };

    // Reference ranges from a plain processor, to turn plain defaults into the host's normalised values.
    QuorvaneProcessor reference;
    for (const auto& c : cases)
    {
        auto* p = params[c.index];
        EXPECT_EQ (p->getName (100), c.name) << c.index;
        // The same index is used in both lists, so this also relies on the host keeping the
        // processor's own order.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (reference.getParameters()[c.index]);
        EXPECT_NEAR (p->getDefaultValue(), ranged->convertTo0to1 (c.plain), 1e-5) << c.name;
        // The text is made from the normalised default, so the way back from 0..1 to the plain
        // value is checked too.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), c.text) << c.name;
    }

    // The wrapper's own parameters come last.
    ASSERT_NE (host.instance->getBypassParameter(), nullptr);
    EXPECT_GE (host.instance->getBypassParameter()->getParameterIndex(), 793);

    // The logarithmic mapping as the host sees it.
    EXPECT_EQ (params[2]->getText (0.5f, 100), "632 Hz");
    // Halfway along a logarithmic range lies the geometric mean of its ends, not their average:
    // 632 squared, about 400000, is the lowest frequency times the highest, and 1.34 squared,
    // about 1.8, is the same product for Q.
    EXPECT_EQ (params[4]->getText (0.5f, 100), "1.34");
}

TEST (HostedPlugin, BusLayoutsAsTheHostNegotiatesThem)
{
    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (host.instance->checkBusesLayoutSupported (makeLayout (stereo, juce::AudioChannelSet::disabled())));
    EXPECT_TRUE (host.instance->checkBusesLayoutSupported (makeLayout (mono, mono)));
    EXPECT_TRUE (host.instance->checkBusesLayoutSupported (makeLayout (stereo, stereo)));

    // Starts from the layout accepted above and changes only the output, so a refusal can only
    // come from stereo going into mono.
    auto stereoInMonoOut = makeLayout (stereo, juce::AudioChannelSet::disabled());
    stereoInMonoOut.outputBuses.getReference (0) = mono;
    EXPECT_FALSE (host.instance->checkBusesLayoutSupported (stereoInMonoOut));
}

TEST (HostedPlugin, ReportsLatencyOnlyWhileResonanceIsOn)
{
    // The latency in samples grows with the rate so that the time stays similar: 2048 / 44100 is
    // about 46 ms, 4096 / 96000 and 8192 / 192000 about 43 ms.
    const struct { double rate; int latency; } cases[] = { { 44100.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 } };

    for (const auto& c : cases)
    {
        // A new instance for each rate, so that resonance is off again when the zero latency is
        // checked.
        HostedPlugin host (c.rate, 512);
        ASSERT_NE (host.instance, nullptr);
        host.instance->prepareToPlay (c.rate, 512);
        EXPECT_EQ (host.instance->getLatencySamples(), 0);

        auto* resoOn = host.parameter ("Resonance On");
        ASSERT_NE (resoOn, nullptr);
        resoOn->setValueNotifyingHost (1.0f);

        // Run a block so the parameter change reaches the plug-in, then let its update land.
        juce::AudioBuffer<float> buffer (host.instance->getTotalNumInputChannels(), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        host.instance->processBlock (buffer, midi);

        // The new latency arrives through the message loop some time after the block, so it is
        // waited for and not read at once.
        EXPECT_EQ (host.waitForLatency (c.latency), c.latency) << c.rate;
        host.instance->releaseResources();
    }
}

TEST (HostedPlugin, ProcessesBlocksOfAnySizePassingAudioThrough)
{
    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr);
    // Prepared for the largest size used below, since a host may send shorter blocks than
    // announced but not longer ones.
    host.instance->prepareToPlay (48000.0, 2048);

    // One instance takes all the sizes in turn without being prepared again, so whatever it keeps
    // from one block meets a different size in the next.
    for (int size : { 1, 7, 64, 512, 1300, 2048 })
    {
        juce::AudioBuffer<float> buffer (host.instance->getTotalNumInputChannels(), size);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < size; ++i)
                buffer.setSample (ch, i, std::sin (0.05f * (float) i) * 0.5f);

        // Processing overwrites the buffer in place, so the input is copied first.
        const juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        host.instance->processBlock (buffer, midi);

        // Only the first two channels carry the output; the buffer is sized by the inputs, which
        // may include the sidechain. The match must be exact, sample for sample, so at default
        // settings the plug-in may add neither delay nor rounding.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << size;
    }
    host.instance->releaseResources();
}
