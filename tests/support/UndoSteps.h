#pragma once

#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/params/ParameterDoor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testing_support
{
// Every parameter's plain value, in layout order.
inline std::vector<float> parameterValues (QuorvaneProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    return values;
}

inline void expectSameValues (QuorvaneProcessor& processor, const std::vector<float>& expected, const juce::String& what)
{
    const auto actual = parameterValues (processor);
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        if (std::abs (actual[i] - expected[i]) > 1.0e-4f * (1.0f + std::abs (expected[i])))
        {
            auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[(int) i]);
            ADD_FAILURE() << what << ": " << (p != nullptr ? p->paramID : juce::String()) << " is " << actual[i]
                          << ", expected " << expected[i];
            return;
        }
    }
}

// Runs `edit` right after an earlier edit whose change is still pending (the parameter tree has not yet
// recorded it) and right before a later edit that opens its transaction at once, as a host or another
// control may. Then one UNDO at a time must take back exactly the later edit, the edit, and the earlier one.
inline void expectOwnUndoStep (QuorvaneProcessor& processor, const juce::String& what, const std::function<void()>& edit)
{
    auto& undo = processor.getUndoManager();
    processor.flushParametersToState();
    undo.clearUndoHistory();

    const auto before = parameterValues (processor);
    undo.beginNewTransaction ("earlier");
    ui::writePlain (processor, gpOut, 3.25f);
    const auto afterEarlier = parameterValues (processor);

    edit();
    const auto afterEdit = parameterValues (processor);
    ASSERT_NE (afterEdit, afterEarlier) << what << " changed nothing";

    undo.beginNewTransaction ("later");
    ui::writePlain (processor, gpMix, 0.37f);
    processor.flushParametersToState(); // what the flush's timer does a little later

    ASSERT_TRUE (undo.undo()) << what;
    expectSameValues (processor, afterEdit, what + ", first UNDO takes back the later edit only");
    ASSERT_TRUE (undo.undo()) << what;
    expectSameValues (processor, afterEarlier, what + ", second UNDO takes back the edit only");
    ASSERT_TRUE (undo.undo()) << what;
    expectSameValues (processor, before, what + ", third UNDO takes back the earlier edit");
}
} // namespace testing_support
