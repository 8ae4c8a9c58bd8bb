#include "processor/plugin/QuorvaneProcessor.h"
#include "support/GestureCounter.h"
#include "ui/params/ParameterDoor.h"

#include <gtest/gtest.h>

// The door names a parameter by its enum: each name must reach the parameter the host sees under it, with
// that parameter's own range and choice names.
TEST (ParameterDoor, EveryEnumReachesItsParameterWithItsOwnRangeAndNames)
{
    QuorvaneProcessor processor;
    auto& tree = processor.getValueTreeState();
    const int band = 7;

    for (int i = 0; i < numBandParams; ++i)
    {
        const auto p = (BandParam) i;
        auto* parameter = ui::parameterOf (processor, band, p);
        ASSERT_EQ (parameter, tree.getParameter (bandParamId (band, bandParamSuffixes[i].toRawUTF8()))) << i;

        const auto& shape = bandParamRows[i].shape;
        if (shape.kind == ParamKind::linear || shape.kind == ParamKind::logarithmic)
        {
            const auto range = parameter->getNormalisableRange();
            EXPECT_EQ (ui::limitPlain (p, -1.0e9f), range.start) << shape.id;
            EXPECT_EQ (ui::limitPlain (p, 1.0e9f), range.end) << shape.id;
        }
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            EXPECT_EQ (ui::choiceNames (p), choice->choices) << shape.id;
        }
    }

    for (int i = 0; i < numGlobalParams; ++i)
        EXPECT_EQ (ui::parameterOf (processor, (GlobalParam) i), tree.getParameter (globalParamIds[i])) << i;

    EXPECT_EQ (ui::parameterOf (processor, -1, bpGain), nullptr);
    EXPECT_EQ (ui::parameterOf (processor, numBands, bpGain), nullptr);
    EXPECT_EQ (ui::plainValue (processor, numBands, bpFreq), 0.0f);
    EXPECT_EQ (ui::choiceName (bpType, 5), "Notch");
    EXPECT_EQ (ui::choiceName (bpType, 8), "");
}

// Held across a drag, the gesture opens and closes once however many sets it carries.
TEST (ParameterDoor, AGestureHeldAcrossSetsIsOnePairForTheHost)
{
    QuorvaneProcessor processor;
    auto* gain = ui::parameterOf (processor, 2, bpGain);
    testing_support::GestureCounter counter (gain);

    ui::beginGesture (gain);
    for (const float v : { 1.0f, -4.0f, 12.5f })
        ui::setPlain (gain, v);
    ui::endGesture (gain);
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (counter.changes, 3);
    EXPECT_FLOAT_EQ (ui::plainValue (processor, 2, bpGain), 12.5f);

    ui::writePlain (processor, 2, bpGain, 3.0f);
    EXPECT_EQ (counter.begun, 2);
    EXPECT_EQ (counter.ended, 2);
}
