// The A/B comparison slots: switching, copying, and how they travel in the saved state.
#include "support/StateTestHelpers.h"
#include "support/TestProcessor.h"

using namespace testing_support;

namespace
{
float slotValue (const juce::ValueTree& slot, const char* id)
{
    return (float) slot.getChildWithProperty ("id", id).getProperty ("value");
}

// Makes a parameter change undoable the way an edit would, flushed into the history at once.
void undoableEdit (QuorvaneProcessor& p, const char* id, float value)
{
    p.getUndoManager().beginNewTransaction();
    p.setParameterPlain (id, value);
    p.flushParametersToState();
}
} // namespace

TEST (ABSlots, SwitchingToAnEmptySlotKeepsTheSoundAndSwitchingBackRestoresEachSide)
{
    QuorvaneProcessor p;
    p.setParameterPlain ("b0gain", 5.0f);
    p.setMotionStep (1, 0, 0.25f);

    p.switchAB (1);
    EXPECT_EQ (p.getActiveAbSlot(), 1);
    EXPECT_EQ (p.rawParameterValue ("b0gain"), 5.0f) << "an empty slot loads nothing";
    EXPECT_FALSE (p.getAbSlot (1).isValid());
    EXPECT_EQ (slotValue (p.getAbSlot (0), "b0gain"), 5.0f);

    // Edit B's sound, including its patterns.
    p.setParameterPlain ("b0gain", -7.0f);
    p.clearMotionPattern (1);
    p.setMotionStep (2, 0, 0.75f);

    p.switchAB (0);
    EXPECT_EQ (p.rawParameterValue ("b0gain"), 5.0f);
    EXPECT_TRUE (p.hasCustomSteps[1].load());
    EXPECT_FALSE (p.hasCustomSteps[2].load());
    EXPECT_EQ (slotValue (p.getAbSlot (1), "b0gain"), -7.0f) << "leaving B stored B's edited sound";

    p.switchAB (1);
    EXPECT_EQ (p.rawParameterValue ("b0gain"), -7.0f);
    EXPECT_FALSE (p.hasCustomSteps[1].load());
    EXPECT_FLOAT_EQ (p.motionStep (2, 0), 0.75f);
}

TEST (ABSlots, SwitchingToTheActiveSlotDoesNothing)
{
    QuorvaneProcessor p;
    const struct { int slot; int active; } cases[] = { { 0, 0 }, { -2, 0 }, { 1, 1 }, { 5, 1 } };

    p.switchAB (0);
    EXPECT_FALSE (p.getAbSlot (0).isValid()) << "nothing stored by a switch to the active slot";

    for (const auto& c : cases)
    {
        p.switchAB (c.slot);
        EXPECT_EQ (p.getActiveAbSlot(), c.active) << c.slot;
    }

    // B is active and was never stored: switching to it again neither stores nor loads anything.
    p.setParameterPlain ("b0gain", 1.0f);
    p.switchAB (1);
    EXPECT_FALSE (p.getAbSlot (1).isValid());
    EXPECT_EQ (p.rawParameterValue ("b0gain"), 1.0f);
}

TEST (ABSlots, CopyOverwritesTheOtherSlotWithADeepCopy)
{
    QuorvaneProcessor p;
    p.setParameterPlain ("b3freq", 440.0f);
    p.copyToOtherAB();

    EXPECT_EQ (p.getActiveAbSlot(), 0);
    EXPECT_FALSE (p.getAbSlot (0).isValid());
    EXPECT_NEAR (slotValue (p.getAbSlot (1), "b3freq"), 440.0f, 0.01f);

    // Later edits do not reach the stored copy; switching loads it.
    p.setParameterPlain ("b3freq", 880.0f);
    EXPECT_NEAR (slotValue (p.getAbSlot (1), "b3freq"), 440.0f, 0.01f);
    p.switchAB (1);
    EXPECT_NEAR (p.rawParameterValue ("b3freq"), 440.0f, 0.01f);
    p.setParameterPlain ("b3freq", 1000.0f);
    EXPECT_NEAR (slotValue (p.getAbSlot (1), "b3freq"), 440.0f, 0.01f) << "the slot keeps its content after loading";

    // Copying from B overwrites A.
    p.copyToOtherAB();
    EXPECT_NEAR (slotValue (p.getAbSlot (0), "b3freq"), 1000.0f, 0.01f);
}

TEST (ABSlots, LoadingAFilledSlotClearsTheUndoHistoryButAnEmptyOneDoesNot)
{
    QuorvaneProcessor p;
    undoableEdit (p, "b0gain", 2.0f);
    ASSERT_TRUE (p.getUndoManager().canUndo());

    p.switchAB (1);  // empty: nothing loaded
    EXPECT_TRUE (p.getUndoManager().canUndo());

    undoableEdit (p, "b0gain", 3.0f);
    p.switchAB (0);  // A was stored by the first switch
    EXPECT_FALSE (p.getUndoManager().canUndo());
    EXPECT_EQ (p.rawParameterValue ("b0gain"), 2.0f);
}

TEST (ABSlots, SavesFillTheActiveSlotAndWriteEmptyForTheOther)
{
    QuorvaneProcessor p;
    p.setParameterPlain ("b0gain", 4.0f);

    auto first = savedXml (p);
    auto second = savedXml (p);
    auto* ab = first->getChildByName ("AB");
    EXPECT_TRUE (ab->isEquivalentTo (second->getChildByName ("AB"), false));
    EXPECT_EQ (ab->getChildElement (1)->getTagName(), "Empty");
    EXPECT_EQ (paramElement (*ab->getChildElement (0), "b0gain")->getDoubleAttribute ("value"), 4.0);

    // Switched to B, a save stores B and keeps the A that the switch stored.
    p.switchAB (1);
    p.setParameterPlain ("b0gain", -4.0f);
    auto third = savedXml (p);
    auto* ab3 = third->getChildByName ("AB");
    EXPECT_EQ (ab3->getIntAttribute ("active"), 1);
    EXPECT_EQ (paramElement (*ab3->getChildElement (0), "b0gain")->getDoubleAttribute ("value"), 4.0);
    EXPECT_EQ (paramElement (*ab3->getChildElement (1), "b0gain")->getDoubleAttribute ("value"), -4.0);

    // Both slots and the active one travel to a fresh instance.
    QuorvaneProcessor other;
    restoreXml (other, *third);
    EXPECT_EQ (other.getActiveAbSlot(), 1);
    other.switchAB (0);
    EXPECT_EQ (other.rawParameterValue ("b0gain"), 4.0f);
}
