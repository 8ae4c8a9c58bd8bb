// Real-time load of the built bundle as a host sees it, beside a peer EQ: loads the bundle (VST3) and LSP's
// 32-band parametric EQ (LV2) through JUCE's hosting, sets each case's parameters by their display texts,
// and times processBlock on pink noise under a slowly swelling level (so that dynamics have work to do).
// Rounds are interleaved, every case once per round, so that a slow spell of the machine hits all cases
// alike. Each line gives the median, least and most load of the rounds: CPU seconds of the processing
// thread per second of audio.
//
//   quorvane_hosted_load [--bundle PATH] [--peer URI] [--seconds S] [--rounds N] [--block B] [--rate R]
//                        [--show]
//
// Then the time a program change from the host takes (setCurrentProgram through the VST3 program parameter, as a
// host's preset list chooses one), over 18 programs a round with a block and the message loop run between them:
// on the plug-in as loaded, after a restore of its own state, and on another instance made from that state (a
// reopened session). The target is at most 3 ms for the slowest change.
//
// --show prints every parameter set and the text the plug-in reads back, to check that a name or value
// text still means what the case asks for.
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
struct Options
{
    juce::String bundle = QUORVANE_VST3_BUNDLE;
    juce::String peer = "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";
    double seconds = 20.0, rate = 48000.0;
    int block = 512, rounds = 5;
    bool show = false;
};

using Setting = std::pair<juce::String, juce::String>; // parameter name or identifier, value text
using Settings = std::vector<Setting>;

constexpr int numBells = 24;

// Bell b of 24, from 30 Hz to 18 kHz at equal steps in log frequency, to 0.1 Hz.
juce::String bellFrequency (int b)
{
    return juce::String (30.0 * std::pow (600.0, b / (numBells - 1.0)), 1);
}

// The settings of every bell: `perBell` with "{f}" standing for the bell's frequency, named by `nameOf`.
Settings eachBell (const Settings& perBell, const std::function<juce::String (int, const juce::String&)>& nameOf)
{
    Settings all;
    for (int b = 0; b < numBells; ++b)
        for (const auto& [name, text] : perBell)
            all.push_back ({ nameOf (b, name), text.replace ("{f}", bellFrequency (b)) });
    return all;
}

Settings quorvaneBells (const Settings& perBell)
{
    return eachBell (perBell, [] (int b, const juce::String& name) { return "Band " + juce::String (b + 1) + " " + name; });
}

// LSP names its band controls by port symbol and band index: "ft_0", "f_0", ...
Settings lspBells (const Settings& perBell)
{
    return eachBell (perBell, [] (int b, const juce::String& name) { return "sym:" + name + "_" + juce::String (b); });
}

Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

const Settings staticBells { { "On", "On" }, { "Freq", "{f} Hz" }, { "Gain", "2 dB" }, { "Q", "1.5" } };

struct Case
{
    const char* title;
    bool peer; // the peer plug-in, else the bundle
    Settings settings;
};

std::vector<Case> cases()
{
    return {
        { "24 static bells", false, quorvaneBells (staticBells) },
        { "24 dynamic bells", false,
          quorvaneBells (staticBells + Settings { { "Dynamic Range", "-6 dB" }, { "Threshold", "-30 dB" } }) },
        { "default", false, {} },
        // Every band a Saturation band, at the highest oversampling, with the resonance suppressor and the
        // pitch-follow generator on.
        { "worst case", false,
          quorvaneBells ({ { "On", "On" }, { "Kind", "Saturation" }, { "Freq", "{f} Hz" }, { "Gain", "12 dB" } })
              + Settings { { "Harmonics Oversampling", "8x" }, { "Resonance On", "On" }, { "Pitch Follow On", "On" } } },
        // LSP's gain is a linear factor: 1.26 is +2 dB.
        { "LSP 24 bells", true,
          lspBells ({ { "ft", "Bell" }, { "f", "{f}" }, { "g", "1.26" }, { "q", "1.5" } }) },
    };
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

juce::AudioPluginFormatManager& formats()
{
    static juce::AudioPluginFormatManager manager;
    if (manager.getNumFormats() == 0)
    {
        manager.addFormat (new juce::VST3PluginFormat());
        manager.addFormat (new juce::LV2PluginFormat());
    }
    return manager;
}

// A bundle path goes to the VST3 format, a URI to the LV2 one. Null, with the reason in `error`, when it
// cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& pathOrUri, const Options& o, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats().getFormats())
        if (pathOrUri.contains ("://") == (format->getName() == "LV2"))
            format->findAllTypesForFile (found, pathOrUri);
    if (found.isEmpty())
    {
        error = "no plug-in found at " + pathOrUri;
        return nullptr;
    }
    return formats().createPluginInstance (*found[0], o.rate, o.block, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        if (parameter->getName (256).equalsIgnoreCase (name) || (hosted != nullptr && hosted->getParameterID().equalsIgnoreCase (name)))
            return parameter;
    }
    return nullptr;
}

// A few silent blocks with the message loop run between them, as a host's idle time would, so that what
// the plug-in updates asynchronously (latency, oversampling) is in place before anything is timed.
void settle (juce::AudioPluginInstance& plugin, const Options& o)
{
    juce::AudioBuffer<float> buffer (std::max ({ 2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() }),
                                     o.block);
    juce::MidiBuffer midi;
    for (int k = 0; k < 6; ++k)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    }
}

// False, with the reason in `error`, when a parameter is missing.
bool apply (juce::AudioPluginInstance& plugin, const Settings& settings, const Options& o, juce::String& error)
{
    for (const auto& [name, text] : settings)
    {
        auto* parameter = findParameter (plugin, name);
        if (parameter == nullptr)
        {
            error = "no parameter " + name;
            return false;
        }
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
        parameter->endChangeGesture();
        if (o.show)
            std::printf ("  %s = %s -> %s\n", name.toRawUTF8(), text.toRawUTF8(), parameter->getCurrentValueAsText().toRawUTF8());
    }
    settle (plugin, o);
    return true;
}

// Stereo pink noise (Paul Kellett's economy filter over white noise) under a level that swells and falls
// every two seconds, the right channel mostly the left one.
juce::AudioBuffer<float> testSignal (const Options& o)
{
    const int total = (int) (o.seconds * o.rate);
    juce::AudioBuffer<float> signal (2, total);
    juce::Random random (1);
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        const float white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        const float level = 0.5f + 0.45f * std::sin (juce::MathConstants<float>::pi * (float) i / (float) o.rate);
        const float x = (b0 + b1 + b2 + white * 0.1848f) * 0.1f * level;
        signal.setSample (0, i, x);
        signal.setSample (1, i, 0.8f * x + 0.01f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return signal;
}

// The plug-in's load over one pass of the signal.
double timePass (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal, const Options& o)
{
    const int channels = std::max ({ 2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() });
    juce::AudioBuffer<float> buffer (channels, o.block);
    juce::MidiBuffer midi;
    const double start = threadCpuSeconds();
    for (int pos = 0; pos < signal.getNumSamples(); pos += o.block)
    {
        const int n = std::min (o.block, signal.getNumSamples() - pos);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal, c, pos, n);
        plugin.processBlock (buffer, midi);
    }
    return (threadCpuSeconds() - start) / o.seconds;
}

// The wall-clock milliseconds of each of 18 program changes a round, a processed block and a little idle time
// between them.
std::vector<double> timeProgramChanges (juce::AudioPluginInstance& plugin, const Options& o)
{
    std::vector<double> ms;
    const int programs = plugin.getNumPrograms();
    if (programs < 2)
        return ms;
    juce::AudioBuffer<float> buffer (std::max ({ 2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() }),
                                     o.block);
    juce::MidiBuffer midi;
    for (int r = 0; r < o.rounds; ++r)
        for (int k = 0; k < 18; ++k)
        {
            const int program = (k * 7 + r * 3 + 1) % programs;
            const auto start = juce::Time::getHighResolutionTicks();
            plugin.setCurrentProgram (program);
            ms.push_back (1000.0 * juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
            buffer.clear();
            plugin.processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    return ms;
}

void printProgramChanges (const char* title, std::vector<double> ms)
{
    if (ms.empty())
        return;
    std::sort (ms.begin(), ms.end());
    std::printf ("  %-36s median %.3f, least %.3f, most %.3f\n", title, ms[ms.size() / 2], ms.front(), ms.back());
}

// The program changes on the plug-in as it was loaded, then on the same plug-in once its own state has been
// restored (a host restoring a session, or reverting to its saved state), and on another instance made from
// that state (a session reopened).
void timeProgramChangesFreshAndRestored (juce::AudioPluginInstance& plugin, const Options& o)
{
    if (plugin.getNumPrograms() < 2)
        return;
    std::printf ("\nprogram change from the host (ms), %d changes a line (target: the slowest at most 3)\n", 18 * o.rounds);
    printProgramChanges ("as loaded", timeProgramChanges (plugin, o));

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    settle (plugin, o);
    printProgramChanges ("after a restore of its own state", timeProgramChanges (plugin, o));

    juce::String error;
    if (auto reopened = load (o.bundle, o, error))
    {
        reopened->prepareToPlay (o.rate, o.block);
        reopened->setStateInformation (state.getData(), (int) state.getSize());
        settle (*reopened, o);
        printProgramChanges ("on an instance made from that state", timeProgramChanges (*reopened, o));
        reopened->releaseResources();
    }
    else
    {
        std::fprintf (stderr, "reopened instance: %s\n", error.toRawUTF8());
    }
}

bool parseOptions (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const juce::String value = i + 1 < argc ? juce::String (argv[i + 1]) : juce::String();
        if (arg == "--show")
        {
            o.show = true;
            continue;
        }
        if (value.isEmpty())
            return false;
        if (arg == "--bundle")
            o.bundle = value;
        else if (arg == "--peer")
            o.peer = value;
        else if (arg == "--seconds")
            o.seconds = value.getDoubleValue();
        else if (arg == "--rate")
            o.rate = value.getDoubleValue();
        else if (arg == "--block")
            o.block = value.getIntValue();
        else if (arg == "--rounds")
            o.rounds = value.getIntValue();
        else
            return false;
        ++i;
    }
    return o.seconds > 0.0 && o.rate > 0.0 && o.block > 0 && o.rounds > 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    if (! parseOptions (argc, argv, o))
    {
        std::fprintf (stderr, "usage: %s [--bundle PATH] [--peer URI] [--seconds S] [--rounds N] [--block B] "
                              "[--rate R] [--show]\n",
                      argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    struct Loaded
    {
        Case what;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::vector<double> loads;
    };
    std::vector<Loaded> loaded;
    for (auto& c : cases())
    {
        if (o.show)
            std::printf ("%s\n", c.title);
        juce::String error;
        auto plugin = load (c.peer ? o.peer : o.bundle, o, error);
        if (plugin == nullptr && c.peer)
        {
            // The peer is there to compare with; without it the bundle's cases still run.
            std::fprintf (stderr, "%s skipped: %s (Debian: apt-get install lsp-plugins-lv2)\n", c.title, error.toRawUTF8());
            continue;
        }
        if (plugin != nullptr)
        {
            plugin->prepareToPlay (o.rate, o.block);
            if (apply (*plugin, c.settings, o, error))
            {
                loaded.push_back ({ c, std::move (plugin), {} });
                continue;
            }
        }
        std::fprintf (stderr, "%s: %s\n", c.title, error.toRawUTF8());
        return 2;
    }

    const auto signal = testSignal (o);
    for (int r = 0; r < o.rounds; ++r)
        for (auto& l : loaded)
            l.loads.push_back (timePass (*l.plugin, signal, o));

    std::printf ("real-time load (CPU s per audio s), %g Hz, %d-sample blocks, %d rounds of %g s\n", o.rate, o.block,
                 o.rounds, o.seconds);
    std::printf ("%-18s %9s %9s %9s\n", "case", "median", "least", "most");
    for (auto& l : loaded)
    {
        std::sort (l.loads.begin(), l.loads.end());
        std::printf ("%-18s %9.5f %9.5f %9.5f\n", l.what.title, l.loads[l.loads.size() / 2], l.loads.front(),
                     l.loads.back());
    }

    for (auto& l : loaded)
        if (! l.what.peer)
        {
            timeProgramChangesFreshAndRestored (*l.plugin, o);
            break;
        }

    for (auto& l : loaded)
        l.plugin->releaseResources();
    return 0;
}
