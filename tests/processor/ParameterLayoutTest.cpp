/*
 * Pins down what a host sees of the processor's parameters: their order, ids, names, defaults,
 * ranges and displayed text. The fixture gives each test a new processor and reaches parameters by
 * host index or by id, while the text formatters are also called directly, without a processor.
 * Values pass between plain units and the host's 0 to 1 scale, so several checks cover that
 * conversion as well as the stored result.
 */
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/params/ValueText.h"

#include <gtest/gtest.h>

namespace
{
struct ParametersFixture : ::testing::Test
{
    QuorvaneProcessor processor;
    // Bound to the processor's own list, so it must stay declared after processor, which has to be
    // constructed first.
    const juce::Array<juce::AudioProcessorParameter*>& params = processor.getParameters();

    // Pass only ids that exist, since the returned reference needs a real parameter behind it.
    juce::RangedAudioParameter& byId (const juce::String& id)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    juce::String idAt (int index) const
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index])->paramID;
    }
};
} // namespace

TEST_F (ParametersFixture, HostOrderIdsAndNames)
{
    // Each band takes 31 places, so 24 bands fill 0 to 743 and the other 49 parameters fill 744 to
    // 792. This is an ASSERT because the checks below index into the list.
    ASSERT_EQ (params.size(), 793);

    // Ids count bands and steps from 0, names from 1: "b23rpre" sits at 23 * 31 + 30 = 743 and
    // reads "Band 24".
    const struct { int index; const char* id; const char* name; } cases[] = {
        { 0, "b0on", "Band 1 On" },         { 2, "b0freq", "Band 1 Freq" },
        { 30, "b0rpre", "Band 1 Reverb Pre-Delay" }, { 31, "b1on", "Band 2 On" },
        { 743, "b23rpre", "Band 24 Reverb Pre-Delay" }, { 744, "out", "Output" },
        { 766, "pfH2", "Pitch Follow H2" },  { 775, "quality", "Harmonics Oversampling" },
        { 776, "resoLift", "Resonance Lift" }, { 777, "mot0", "Motion Step 1" },
        { 792, "mot15", "Motion Step 16" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (idAt (c.index), c.id) << c.index;
        EXPECT_EQ (params[c.index]->getName (100), c.name) << c.index;
    }

    // Every band block follows the suffix order, then the globals in their table order.
    for (int band = 0; band < numBands; ++band)
        for (int k = 0; k < numBandParams; ++k)
            ASSERT_EQ (idAt (band * numBandParams + k), bandParamId (band, bandParamSuffixes[k].toRawUTF8()));
    for (int g = 0; g < numGlobalParams; ++g)
        ASSERT_EQ (idAt (numBands * numBandParams + g), globalParamIds[g]);

    for (auto* p : params)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getVersionHint(), 1);
}

TEST_F (ParametersFixture, DefaultsDescribeATransparentStart)
{
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("b0freq"), 50.0f);
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("b10freq"), 30.0f);
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("b11freq"), 18000.0f);
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("b23freq"), 600.0f);

    for (int band = 0; band < numBands; ++band)
    {
        EXPECT_EQ (processor.rawParameterValue (bandParamId (band, "on")), 0.0f);
        EXPECT_EQ (processor.rawParameterValue (bandParamId (band, "kind")), 0.0f);
        EXPECT_EQ (processor.rawParameterValue (bandParamId (band, "type")), 0.0f);
        EXPECT_EQ (processor.rawParameterValue (bandParamId (band, "slope")), 3.0f);
        EXPECT_EQ (processor.rawParameterValue (bandParamId (band, "dtime")), 5.0f);
    }

    EXPECT_EQ (processor.rawParameterValue ("layerOn"), 1.0f);
    EXPECT_EQ (processor.rawParameterValue ("quality"), 1.0f);
    EXPECT_EQ (processor.rawParameterValue ("thr"), 0.0f); // no such global: 0
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("pfH5"), 0.15f);
    for (int j = 0; j < numMotionSteps; ++j)
        EXPECT_EQ (processor.rawParameterValue (motionStepId (j)), 1.0f);

    // Choice parameters store an index, not the quantity shown: the raw 5 of "dtime" reads "1/8"
    // and the raw 1 of "quality" reads "4x".
    EXPECT_EQ (byId ("b3dtime").getCurrentValueAsText(), "1/8");
    EXPECT_EQ (byId ("quality").getCurrentValueAsText(), "4x");
    EXPECT_EQ (byId ("motRate").getCurrentValueAsText(), "1 bar");
}

TEST (ValueText, FormatsAsHostsShowThem)
{
    // The unit and the decimals are chosen from the value before rounding: 999.6 stays in Hz as
    // "1000 Hz", and 9999 keeps two decimals as "10.00 kHz", while 10000 gets one.
    const struct { ValueTextFunction fn; float value; const char* text; } cases[] = {
        { hzText, 999.4f, "999 Hz" },    { hzText, 999.6f, "1000 Hz" },    { hzText, 1000.0f, "1.00 kHz" },
        { hzText, 9999.0f, "10.00 kHz" }, { hzText, 10000.0f, "10.0 kHz" }, { hzText, 100.5f, "100 Hz" },
        { hzText, 20.0f, "20 Hz" },
        { dbText, 3.0f, "+3.0 dB" },     { dbText, 0.0f, "0.0 dB" },        { dbText, -6.0f, "-6.0 dB" },
        { msText, 9.5f, "9.5 ms" },      { msText, 10.0f, "10 ms" },        { msText, 2000.0f, "2000 ms" },
        { percentText, 0.35f, "35 %" },  { percentText, 2.0f, "200 %" },    { percentText, -1.0f, "-100 %" },
        { plainText2, 1.0f, "1.00" },    { plainText2, 1.3416f, "1.34" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.value, 0), c.text) << c.value;
}

TEST_F (ParametersFixture, RangesMapSnapAndLimit)
{
    auto& freq = byId ("b0freq");
    auto& q = byId ("b0q");
    // The middle of the scale is the geometric mean of 20 and 20000, the square root of 400000; a
    // linear range would give 10010.
    EXPECT_NEAR (freq.convertFrom0to1 (0.5f), 632.456f, 0.01f);
    EXPECT_NEAR (q.convertFrom0to1 (0.5f), 1.3416f, 1.0e-4f);
    EXPECT_NEAR (freq.convertTo0to1 (632.456f), 0.5f, 1.0e-5f);

    // Gain snaps to steps of 0.01, so 1.234 is stored as 1.23, and a value past the end of the
    // range is held at the limit.
    processor.setParameterPlain ("b0gain", 1.234f);
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("b0gain"), 1.23f);
    processor.setParameterPlain ("b0gain", 40.0f);
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("b0gain"), 30.0f);
    processor.setParameterPlain ("b0freq", 1234.5f);
    EXPECT_NEAR (processor.rawParameterValue ("b0freq"), 1234.5f, 0.01f);
    processor.setParameterPlain ("b0freq", 30000.0f);
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("b0freq"), 20000.0f);
    processor.setParameterPlain ("noSuchParameter", 1.0f); // does nothing

    // getText takes the 0 to 1 value, so 1000 Hz is converted there and back; landing just below
    // 1000 would read "1000 Hz" instead.
    EXPECT_EQ (freq.getText (freq.convertTo0to1 (1000.0f), 0), "1.00 kHz");
    EXPECT_EQ (byId ("b0on").getText (1.0f, 0), "On");
    EXPECT_EQ (byId ("b0on").getText (0.0f, 0), "Off");
}
