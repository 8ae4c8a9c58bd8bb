#include "support/ReferenceRun.h"

#include "engine/BandChoices.h"
#include "engine/BandEngine.h"
#include "support/EngineHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace testing_support
{
namespace
{
constexpr double twoPi = 6.283185307179586;

struct Scenario
{
    const char* name;
    std::function<void (EngineSettings&)> setup;
    double rate = 48000.0;
    int channels = 2;
    bool sidechain = false;
    int quality = 1;
    std::function<void (EngineSettings&, int block)> change = {};   // called before each block
};

// Input: a 110 Hz saw note that moves to 165 Hz half way (for the pitch tracker), a slow sine sweep, a
// plucked 2.5 kHz tone every 250 ms (for the detectors) and a little noise; the right channel differs.
std::vector<float> makeInput (double rate, int numSamples, int channel)
{
    std::vector<float> x ((size_t) numSamples);
    uint32_t seed = 12345u + (uint32_t) channel * 977u;
    double sawPhase = 0.0, sweepPhase = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        const double noteHz = i < numSamples / 2 ? 110.0 : 165.0;
        sawPhase += noteHz / rate;
        sawPhase -= std::floor (sawPhase);
        const double saw = 2.0 * sawPhase - 1.0;

        sweepPhase += (100.0 * std::pow (100.0, t)) / rate;
        const double sweep = std::sin (twoPi * sweepPhase);

        const double sincePluck = std::fmod (t, 0.25);
        const double pluck = std::sin (twoPi * 2500.0 * t) * std::exp (-sincePluck * 30.0);

        seed = seed * 1664525u + 1013904223u;
        const double noise = ((double) (seed >> 8) / 16777216.0 - 0.5);

        const double value = 0.25 * saw + (channel == 0 ? 0.15 : 0.1) * sweep + 0.3 * pluck + 0.02 * noise;
        x[(size_t) i] = (float) value;
    }
    return x;
}

// A kick-like key for the sidechain: 60 Hz bursts every 500 ms.
std::vector<float> makeKey (double rate, int numSamples)
{
    std::vector<float> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = std::fmod (i / rate, 0.5);
        x[(size_t) i] = (float) (0.8 * std::sin (twoPi * 60.0 * t) * std::exp (-t * 12.0));
    }
    return x;
}

BandSettings& on (EngineSettings& s, int b, int kind, float freq, float gain)
{
    return switchBandOn (s, b, kind, freq, gain);
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;

    list.push_back ({ "idle", [] (EngineSettings&) {} });

    // Every filter type with a different slope and stereo place.
    static const char* const typeNames[] = { "eq bell", "eq low shelf", "eq high shelf", "eq low cut",
                                             "eq high cut", "eq notch", "eq band pass", "eq tilt" };
    for (int type = 0; type < 8; ++type)
        list.push_back ({ typeNames[type], [type] (EngineSettings& s) {
            auto& b = on (s, 3, BandKind::eq, 900.0f, 7.5f);
            b.type = type;
            b.slope = type % 6;
            b.place = type % 5;
            b.q = 0.7f + 0.4f * (float) type;
            b.harm = type == 0 ? 0.6f : 0.0f;
        } });

    list.push_back ({ "eq dynamics attack target", [] (EngineSettings& s) {
        auto& b = on (s, 1, BandKind::eq, 2500.0f, 3.0f);
        b.dyn = -12.0f; b.thr = -36.0f; b.att = 2.0f; b.rel = 90.0f; b.target = BandTarget::attack;
        auto& c = on (s, 5, BandKind::eq, 200.0f, -4.0f);
        c.type = 1; c.target = BandTarget::sustain; c.dyn = 6.0f; c.thr = -20.0f;
    } });

    list.push_back ({ "eq keyed by the sidechain", [] (EngineSettings& s) {
        auto& b = on (s, 0, BandKind::eq, 110.0f, 0.0f);
        b.dyn = -18.0f; b.thr = -40.0f; b.sc = true; b.att = 1.0f; b.rel = 200.0f;
    }, 48000.0, 2, true });

    list.push_back ({ "transient shape and punch", [] (EngineSettings& s) {
        auto& a = on (s, 2, BandKind::transient, 2500.0f, 9.0f);
        a.sus = -6.0f; a.tatk = 0.5f; a.tdec = 60.0f;
        auto& b = on (s, 7, BandKind::transient, 300.0f, 6.0f);
        b.type = 1; b.tmode = TransientMode::punch; b.sus = -9.0f;
    } });

    for (int flavour = 0; flavour < 5; ++flavour)
        list.push_back ({ flavour == 0 ? "harmonics flavours 0" : flavour == 1 ? "harmonics flavours 1"
                          : flavour == 2 ? "harmonics flavours 2" : flavour == 3 ? "harmonics flavours 3"
                                                                  : "harmonics flavours 4",
                          [flavour] (EngineSettings& s) {
            auto& b = on (s, 4, BandKind::harmonics, 220.0f, 14.0f);
            b.hmode = flavour;
            b.place = flavour % 5;
            b.target = flavour % 3;
        } });

    for (int character = 0; character < 6; ++character)
        list.push_back ({ character == 0 ? "saturation 0" : character == 1 ? "saturation 1"
                          : character == 2 ? "saturation 2" : character == 3 ? "saturation 3"
                          : character == 4 ? "saturation 4" : "saturation 5",
                          [character] (EngineSettings& s) {
            auto& b = on (s, 9, BandKind::saturation, 600.0f, 20.0f);
            b.character = character;
            b.type = character % 3;
        } });

    list.push_back ({ "harmonic cut", [] (EngineSettings& s) {
        on (s, 4, BandKind::harmonics, 110.0f, -18.0f).hmode = 4;
        on (s, 6, BandKind::saturation, 165.0f, -12.0f).place = BandPlace::mid;
    } });

    list.push_back ({ "width, delay and reverb", [] (EngineSettings& s) {
        on (s, 0, BandKind::width, 2000.0f, 3.0f).haas = 12.0f;
        auto& d = on (s, 1, BandKind::delay, 1000.0f, -3.0f);
        d.dtime = 2; d.dfb = 0.6f;
        auto& p = on (s, 2, BandKind::delay, 3000.0f, 0.0f);
        p.dpp = true; p.dtime = 7; p.type = 2;
        auto& r = on (s, 3, BandKind::reverb, 800.0f, 2.0f);
        r.rsize = 0.8f; r.rdamp = 0.3f; r.rpre = 35.0f;
        on (s, 8, BandKind::reverb, 4000.0f, -6.0f).type = 1;
    } });

    list.push_back ({ "motion with custom steps", [] (EngineSettings& s) {
        auto& a = on (s, 2, BandKind::eq, 1200.0f, 9.0f);
        a.mot = 0.9f;
        a.hasCustomSteps = true;
        for (int j = 0; j < engineNumSteps; ++j)
            a.customSteps[j] = (float) ((j * 5) % 7) / 6.0f;
        on (s, 6, BandKind::harmonics, 330.0f, 10.0f).mot = 0.5f;
        s.motRate = 0;
        s.motSmooth = 0.05f;
        for (int j = 0; j < engineNumSteps; ++j)
            s.motionSteps[j] = (float) (j % 2);
    } });

    list.push_back ({ "note following", [] (EngineSettings& s) {
        auto& a = on (s, 1, BandKind::eq, 500.0f, 8.0f);
        a.track = 2; a.q = 6.0f;
        auto& b = on (s, 10, BandKind::harmonics, 500.0f, 12.0f);
        b.track = 1;
    } });

    list.push_back ({ "resonance with lift", [] (EngineSettings& s) {
        s.resoOn = true; s.resoDepth = 0.8f; s.resoSharp = 0.7f; s.resoSelect = 0.1f; s.resoLift = 0.6f;
        s.resoLo = 80.0f; s.resoHi = 9000.0f;
        on (s, 3, BandKind::eq, 1000.0f, 4.0f);
    } });

    list.push_back ({ "resonance listen", [] (EngineSettings& s) {
        s.resoOn = true; s.resoListen = true; s.resoAtt = 1.0f; s.resoRel = 300.0f;
    } });

    list.push_back ({ "layer shaping and pitch follow", [] (EngineSettings& s) {
        on (s, 4, BandKind::harmonics, 440.0f, 12.0f).place = BandPlace::side;
        on (s, 5, BandKind::saturation, 1500.0f, 16.0f).character = 2;
        s.layerDb = 4.0f; s.layerLow = 300.0f; s.layerHigh = 6000.0f; s.layerWidth = 1.6f; s.layerPunch = 0.7f;
        s.pfOn = true; s.pfAmount = 0.9f; s.pfLow = 60.0f; s.pfHigh = 400.0f;
    } });

    list.push_back ({ "layer solo with negative punch", [] (EngineSettings& s) {
        on (s, 4, BandKind::harmonics, 440.0f, 12.0f);
        s.layerSolo = true; s.layerPunch = -0.6f; s.layerWidth = 0.3f;
    } });

    list.push_back ({ "output: auto gain, mix, out", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 300.0f, 12.0f).type = 1;
        s.autoGain = true; s.mix = 0.7f; s.out = -3.0f;
    } });

    list.push_back ({ "delta with resonance", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 3000.0f, -9.0f);
        s.delta = true; s.resoOn = true;
    } });

    list.push_back ({ "audition", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 3000.0f, -9.0f);
        on (s, 5, BandKind::saturation, 800.0f, 12.0f);
        s.soloBand = 5;
    } });

    list.push_back ({ "mono", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 700.0f, 6.0f).place = BandPlace::side;
        on (s, 1, BandKind::harmonics, 220.0f, 12.0f).place = BandPlace::right;
        on (s, 2, BandKind::delay, 1000.0f, 0.0f).dpp = true;
        on (s, 3, BandKind::reverb, 1000.0f, 0.0f);
        on (s, 4, BandKind::width, 1000.0f, 3.0f).haas = 8.0f;
        s.resoOn = true;
        s.pfOn = true;
    }, 48000.0, 1 });

    list.push_back ({ "96 kHz, 8x oversampling", [] (EngineSettings& s) {
        on (s, 1, BandKind::saturation, 400.0f, 18.0f).character = 3;
        on (s, 2, BandKind::eq, 12000.0f, 5.0f).type = 2;
        s.resoOn = true; s.resoLift = 0.4f;
    }, 96000.0, 2, false, 2 });

    list.push_back ({ "44.1 kHz, 2x oversampling", [] (EngineSettings& s) {
        on (s, 1, BandKind::harmonics, 400.0f, 18.0f);
        on (s, 2, BandKind::eq, 80.0f, 5.0f).type = 3;
    }, 44100.0, 2, false, 0 });

    list.push_back ({ "automation and band switching", [] (EngineSettings& s) {
        on (s, 0, BandKind::eq, 1000.0f, 0.0f);
        on (s, 1, BandKind::transient, 2500.0f, 6.0f);
    }, 48000.0, 2, false, 1, [] (EngineSettings& s, int block) {
        s.bands[0].gain = (float) ((block * 7) % 25) - 12.0f;
        s.bands[0].freq = 200.0f * (float) (1 + block % 9);
        s.bands[0].type = (block / 10) % 3;
        s.bands[1].on = (block / 15) % 2 == 0;
        s.bands[1].byp = (block / 7) % 3 == 1;
        s.out = (float) (block % 5) - 2.0f;
    } });

    return list;
}

void append (std::vector<float>& out, float v) { out.push_back (v); }

void appendMeters (std::vector<float>& out, const BandEngine& engine)
{
    const auto& m = engine.meters;
    for (int b = 0; b < engineNumBands; ++b)
    {
        append (out, m.liveGainDb[b].load());
        append (out, m.liveFreqHz[b].load());
        append (out, m.harmonicRms[b].load());
        append (out, m.attackLevel[b].load());
        append (out, m.detectorDb[b].load());
        append (out, m.motionFactor[b].load());
    }
    for (int j = 0; j < resoDisplayBins; ++j)
    {
        append (out, m.resoReduction[j].load());
        append (out, m.resoLift[j].load());
    }
    append (out, m.resoActivity.load());
    append (out, m.pitchHz.load());
    append (out, m.pitchConfidence.load());
    append (out, m.layerRms.load());
    append (out, m.sidechainLevel.load());
    append (out, m.autoGainDb.load());
    append (out, (float) m.currentMotionStep.load());
    append (out, (float) engine.getResonanceFftSize());
}

ReferenceCase runScenario (const Scenario& scenario)
{
    constexpr int blockSizes[] = { 512, 300, 1024, 64, 777, 512, 129 };
    const double rate = scenario.rate;
    const int total = (int) rate;   // one second

    std::vector<float> channels[2] = { makeInput (rate, total, 0), makeInput (rate, total, 1) };
    const auto key = makeKey (rate, total);

    auto engine = std::make_unique<BandEngine>();
    engine->prepare (1024, scenario.quality, rate);

    EngineSettings settings;
    scenario.setup (settings);
    TransportInfo transport;
    transport.isPlaying = true;
    transport.bpm = 128.0;

    ReferenceCase result;
    result.name = scenario.name;

    int pos = 0;
    for (int block = 0; pos < total; ++block)
    {
        const int n = std::min (blockSizes[block % 7], total - pos);
        if (scenario.change)
            scenario.change (settings, block);
        transport.ppqPosition = pos / rate * transport.bpm / 60.0 - 1.0;   // starts in a pre-roll

        float* io[2] = { channels[0].data() + pos, channels[1].data() + pos };
        const float* keys[2] = { key.data() + pos, key.data() + pos };
        engine->process (io, scenario.channels, n, scenario.sidechain ? keys : nullptr, scenario.sidechain ? 2 : 0,
                         settings, transport);

        for (int i = 0; i < n; ++i)
        {
            append (result.values, engine->getInputFeed()[(size_t) i]);
            append (result.values, engine->getLayerFeed()[(size_t) i]);
        }
        appendMeters (result.values, *engine);
        pos += n;
    }

    for (int ch = 0; ch < scenario.channels; ++ch)
        result.values.insert (result.values.end(), channels[ch].begin(), channels[ch].end());

    return result;
}
} // namespace

std::vector<ReferenceCase> runReferenceTable()
{
    std::vector<ReferenceCase> cases;
    for (const auto& scenario : scenarios())
        cases.push_back (runScenario (scenario));
    return cases;
}

bool writeReferenceFile (const std::string& path, const std::vector<ReferenceCase>& cases)
{
    std::ofstream file (path, std::ios::binary);
    const auto count = (uint32_t) cases.size();
    file.write (reinterpret_cast<const char*> (&count), sizeof (count));
    for (const auto& c : cases)
    {
        const auto nameLength = (uint32_t) c.name.size();
        const auto valueCount = (uint64_t) c.values.size();
        file.write (reinterpret_cast<const char*> (&nameLength), sizeof (nameLength));
        file.write (c.name.data(), nameLength);
        file.write (reinterpret_cast<const char*> (&valueCount), sizeof (valueCount));
        file.write (reinterpret_cast<const char*> (c.values.data()), (std::streamsize) (valueCount * sizeof (float)));
    }
    return (bool) file;
}

bool readReferenceFile (const std::string& path, std::vector<ReferenceCase>& cases)
{
    std::ifstream file (path, std::ios::binary);
    uint32_t count = 0;
    if (! file.read (reinterpret_cast<char*> (&count), sizeof (count)) || count > 10000)
        return false;

    cases.clear();
    for (uint32_t k = 0; k < count; ++k)
    {
        uint32_t nameLength = 0;
        uint64_t valueCount = 0;
        ReferenceCase c;
        if (! file.read (reinterpret_cast<char*> (&nameLength), sizeof (nameLength)) || nameLength > 1000)
            return false;
        c.name.resize (nameLength);
        file.read (c.name.data(), nameLength);
        if (! file.read (reinterpret_cast<char*> (&valueCount), sizeof (valueCount)) || valueCount > (1u << 28))
            return false;
        c.values.resize ((size_t) valueCount);
        if (! file.read (reinterpret_cast<char*> (c.values.data()), (std::streamsize) (valueCount * sizeof (float))))
            return false;
        cases.push_back (std::move (c));
    }
    return true;
}

std::string compareReferenceRuns (const std::vector<ReferenceCase>& recorded, const std::vector<ReferenceCase>& now)
{
    std::ostringstream report;
    if (recorded.size() != now.size())
        report << "case count " << recorded.size() << " recorded, " << now.size() << " now\n";

    for (size_t k = 0; k < std::min (recorded.size(), now.size()); ++k)
    {
        const auto& a = recorded[k];
        const auto& b = now[k];
        if (a.name != b.name || a.values.size() != b.values.size())
        {
            report << "case " << k << " \"" << b.name << "\": shape differs from \"" << a.name << "\"\n";
            continue;
        }

        if (std::memcmp (a.values.data(), b.values.data(), a.values.size() * sizeof (float)) == 0)
            continue;

        size_t first = a.values.size(), differing = 0;
        double largest = 0.0;
        for (size_t i = 0; i < a.values.size(); ++i)
        {
            if (std::memcmp (&a.values[i], &b.values[i], sizeof (float)) == 0)
                continue;
            first = std::min (first, i);
            ++differing;
            largest = std::max (largest, std::abs ((double) a.values[i] - (double) b.values[i]));
        }
        report << "case \"" << b.name << "\": " << differing << " values differ, first at " << first
               << ", largest difference " << largest << "\n";
    }
    return report.str();
}
} // namespace testing_support
