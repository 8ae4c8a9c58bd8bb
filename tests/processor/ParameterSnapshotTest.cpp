#include "processor/plugin/QuorvaneProcessor.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
// Where a field lies in a record, in bytes.
struct FieldPlace
{
    size_t offset, size;
};

template <typename Record, typename Value>
FieldPlace placeOf (Value Record::*member)
{
    static Record record;
    const auto* base = reinterpret_cast<const char*> (&record);
    return { (size_t) (reinterpret_cast<const char*> (&(record.*member)) - base), sizeof (Value) };
}

// What each host parameter must drive in the engine's record, written out here on its own so that a
// table row pointing at the wrong field (Attack feeding release, say) shows up.
const std::vector<std::pair<const char*, FieldPlace>>& expectedBandFields()
{
    static const std::vector<std::pair<const char*, FieldPlace>> fields = {
        { "on", placeOf (&BandSettings::on) },       { "type", placeOf (&BandSettings::type) },
        { "freq", placeOf (&BandSettings::freq) },   { "gain", placeOf (&BandSettings::gain) },
        { "q", placeOf (&BandSettings::q) },         { "slope", placeOf (&BandSettings::slope) },
        { "place", placeOf (&BandSettings::place) }, { "target", placeOf (&BandSettings::target) },
        { "dyn", placeOf (&BandSettings::dyn) },     { "thr", placeOf (&BandSettings::thr) },
        { "att", placeOf (&BandSettings::att) },     { "rel", placeOf (&BandSettings::rel) },
        { "sc", placeOf (&BandSettings::sc) },       { "harm", placeOf (&BandSettings::harm) },
        { "char", placeOf (&BandSettings::character) }, { "mot", placeOf (&BandSettings::mot) },
        { "track", placeOf (&BandSettings::track) }, { "kind", placeOf (&BandSettings::kind) },
        { "hmode", placeOf (&BandSettings::hmode) }, { "sus", placeOf (&BandSettings::sus) },
        { "byp", placeOf (&BandSettings::byp) },     { "tmode", placeOf (&BandSettings::tmode) },
        { "tatk", placeOf (&BandSettings::tatk) },   { "tdec", placeOf (&BandSettings::tdec) },
        { "haas", placeOf (&BandSettings::haas) },   { "dtime", placeOf (&BandSettings::dtime) },
        { "dfb", placeOf (&BandSettings::dfb) },     { "dpp", placeOf (&BandSettings::dpp) },
        { "rsize", placeOf (&BandSettings::rsize) }, { "rdamp", placeOf (&BandSettings::rdamp) },
        { "rpre", placeOf (&BandSettings::rpre) },
    };
    return fields;
}

FieldPlace expectedGlobalField (const juce::String& id)
{
    using E = EngineSettings;
    const std::pair<const char*, FieldPlace> fields[] = {
        { "out", placeOf (&E::out) },               { "mix", placeOf (&E::mix) },
        { "autoGain", placeOf (&E::autoGain) },     { "delta", placeOf (&E::delta) },
        { "resoOn", placeOf (&E::resoOn) },         { "resoDepth", placeOf (&E::resoDepth) },
        { "resoSharp", placeOf (&E::resoSharp) },   { "resoSelect", placeOf (&E::resoSelect) },
        { "resoLo", placeOf (&E::resoLo) },         { "resoHi", placeOf (&E::resoHi) },
        { "resoAtt", placeOf (&E::resoAtt) },       { "resoRel", placeOf (&E::resoRel) },
        { "resoListen", placeOf (&E::resoListen) }, { "layerOn", placeOf (&E::layerOn) },
        { "layerDb", placeOf (&E::layerDb) },       { "layerLow", placeOf (&E::layerLow) },
        { "layerHigh", placeOf (&E::layerHigh) },   { "layerWidth", placeOf (&E::layerWidth) },
        { "layerPunch", placeOf (&E::layerPunch) }, { "layerSolo", placeOf (&E::layerSolo) },
        { "pfOn", placeOf (&E::pfOn) },             { "pfAmount", placeOf (&E::pfAmount) },
        { "pfH2", placeOf (&E::pfH2) },             { "pfH3", placeOf (&E::pfH3) },
        { "pfH4", placeOf (&E::pfH4) },             { "pfH5", placeOf (&E::pfH5) },
        { "pfH6", placeOf (&E::pfH6) },             { "pfLow", placeOf (&E::pfLow) },
        { "pfHigh", placeOf (&E::pfHigh) },         { "motRate", placeOf (&E::motRate) },
        { "motSmooth", placeOf (&E::motSmooth) },   { "resoLift", placeOf (&E::resoLift) },
    };
    for (const auto& f : fields)
        if (id == f.first)
            return f.second;
    for (int j = 0; j < engineNumSteps; ++j)
        if (id == "mot" + juce::String (j))
            return { offsetof (E, motionSteps) + (size_t) j * sizeof (float), sizeof (float) };
    return { 0, 0 }; // "quality" feeds no field
}

FieldPlace expectedField (const juce::String& id)
{
    for (int band = 0; band < engineNumBands; ++band)
        for (const auto& f : expectedBandFields())
            if (id == "b" + juce::String (band) + f.first)
                return { offsetof (EngineSettings, bands) + (size_t) band * sizeof (BandSettings) + f.second.offset,
                         f.second.size };
    return expectedGlobalField (id);
}

// The byte ranges in which two records differ.
std::vector<size_t> differingBytes (const EngineSettings& a, const EngineSettings& b)
{
    std::vector<size_t> bytes;
    const auto* x = reinterpret_cast<const unsigned char*> (&a);
    const auto* y = reinterpret_cast<const unsigned char*> (&b);
    for (size_t i = 0; i < sizeof (EngineSettings); ++i)
        if (x[i] != y[i])
            bytes.push_back (i);
    return bytes;
}
} // namespace

TEST (ParameterSnapshot, EveryHostParameterMovesExactlyItsOwnEngineField)
{
    QuorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (4, 16);
    juce::MidiBuffer midi;
    auto runBlock = [&] {
        buffer.clear();
        processor.processBlock (buffer, midi);
        return processor.getLastEngineSettings();
    };

    int checked = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->paramID;
        const float initial = ranged->getValue();

        // As far from the default as the range goes (against the record just before: putting a logarithmic
        // parameter back may round its plain value).
        const auto before = runBlock();
        ranged->setValueNotifyingHost (initial < 0.5f ? 1.0f : 0.0f);
        const auto after = runBlock();
        ranged->setValueNotifyingHost (initial);

        const auto expected = expectedField (id);
        const auto moved = differingBytes (before, after);
        if (expected.size == 0)
        {
            EXPECT_TRUE (moved.empty()) << id << " should feed no field";
            continue;
        }

        ASSERT_FALSE (moved.empty()) << id << " moved nothing";
        for (const size_t byte : moved)
            ASSERT_TRUE (byte >= expected.offset && byte < expected.offset + expected.size)
                << id << " moved byte " << byte << ", its field is at " << expected.offset;

        // The field holds the parameter's plain value (a flag holds whether it is on).
        const auto* base = reinterpret_cast<const char*> (&after) + expected.offset;
        if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            EXPECT_EQ (*reinterpret_cast<const bool*> (base), initial < 0.5f) << id;
        else if (dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr)
            EXPECT_EQ (*reinterpret_cast<const int32_t*> (base), initial < 0.5f ? ranged->getNumSteps() - 1 : 0) << id;
        else
            EXPECT_EQ (*reinterpret_cast<const float*> (base), ranged->convertFrom0to1 (initial < 0.5f ? 1.0f : 0.0f)) << id;
        ++checked;
    }

    EXPECT_EQ (checked, numParameters - 1); // all but "quality"
}

// A host may send NaN as a parameter value (JUCE's VST3 wrapper passes it on): the engine's record keeps the
// value it had, so the audio stays finite and the previous setting stays in force.
TEST (ParameterSnapshot, NaNFromTheHostLeavesEveryEngineFieldAsItWas)
{
    QuorvaneProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    double phase = 0.0;
    auto runBlock = [&] {
        for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, 0.25f * (float) std::sin (phase));
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    };

    // Some bands on with settings away from their defaults, so that a lost field would show.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID.startsWith ("b0") || ranged->paramID.startsWith ("b5"))
                ranged->setValueNotifyingHost (0.37f);

    ASSERT_TRUE (runBlock());
    const auto before = processor.getLastEngineSettings();

    // JUCE turns NaN into an index of a choice parameter before we see it: those get NaN in a second round.
    const auto sendNaN = [&] (bool choices) {
        for (auto* parameter : processor.getParameters())
            if ((dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr) == choices)
                parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        processor.timerCallback(); // the message thread's turn: "quality" and "resoOn" changed
    };

    sendNaN (false);
    for (int block = 0; block < 8; ++block)
        ASSERT_TRUE (runBlock()) << "block " << block;
    EXPECT_TRUE (differingBytes (before, processor.getLastEngineSettings()).empty());

    sendNaN (true);
    for (int block = 0; block < 8; ++block)
        ASSERT_TRUE (runBlock()) << "block " << block;
}
