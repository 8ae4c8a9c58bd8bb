// The plug-in state the host saves with its project: the state tree as XML with "schema", "preset",
// the reference curve and both A/B slots, and the rules by which such a state is applied again.
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/plugin/RestoreHold.h"
#include "processor/state/StateProperties.h"
#include "processor/state/StateReader.h"
#include "processor/state/StateChoices.h"

#include <cmath>

namespace
{
const juce::Identifier abType ("AB");
const juce::Identifier emptySlotType ("Empty");
constexpr int currentSchema = 2;

int readInt (const juce::ValueTree& tree, const juce::Identifier& name, int absent)
{
    return tree.hasProperty (name) ? readWholeNumber (tree.getProperty (name).toString()) : absent;
}

// A slot element holds a stored state only when its type is exactly the state type.
juce::ValueTree restoredSlot (const juce::ValueTree& element, const juce::Identifier& stateType)
{
    if (! element.hasType (stateType))
        return {};

    auto slot = element.createCopy();
    removeAbSlots (slot);
    storeParameterValuesAsNumbers (slot);
    bringChoicesIntoRange (slot);
    return slot;
}
} // namespace

void QuorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Reads only; the flush writes nothing the host hears of.
    stateWork.locked ([&]
    {
        auto state = flushedStateCopy();
        state.setProperty ("schema", currentSchema, nullptr);
        state.setProperty ("preset", currentProgram.load(), nullptr);
        if (hasReference)
            state.setProperty ("matchRef", formatCurve256 (referenceCurve), nullptr);
        else
            state.removeProperty ("matchRef", nullptr);

        abSlots[activeAbSlot] = state.createCopy();

        juce::ValueTree ab (abType);
        ab.setProperty ("active", activeAbSlot.load(), nullptr);
        for (const auto& slot : abSlots)
            ab.appendChild (slot.isValid() ? slot.createCopy() : juce::ValueTree (emptySlotType), nullptr);
        state.appendChild (ab, nullptr);

        if (auto xml = state.createXml())
            copyXmlToBinary (*xml, destData);
    });
}

void QuorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Once the call has returned, the host and the editor are told the values the restore moved: what the host
    // reads back itself (setComponentState) is the same.
    stateWork.change ([&]
    {
        const auto stateType = valueTreeState.state.getType();
        auto tree = stateTreeFromHostStateBlock (data, sizeInBytes, stateType);
        if (! tree.isValid())
            return;

        if (const auto ab = tree.getChildWithName (abType); ab.isValid())
        {
            activeAbSlot = readInt (ab, "active", 0) > 0 ? 1 : 0;
            for (int slot = 0; slot < juce::jmin (2, ab.getNumChildren()); ++slot)
                abSlots[slot] = restoredSlot (ab.getChild (slot), stateType);
        }
        removeAbSlots (tree);

        currentProgram = juce::jlimit (0, getNumPrograms() - 1, readInt (tree, "preset", 0));

        // Without a valid curve there is no reference, and no stale text to be written back later.
        hasReference = parseCurve256 (tree.getProperty ("matchRef").toString(), referenceCurve);
        if (! hasReference)
            tree.removeProperty ("matchRef", nullptr);

        const int schema = readInt (tree, "schema", 1);

        storeParameterValuesAsNumbers (tree);
        bringChoicesIntoRange (tree);
        valueTreeState.replaceState (tree);
        settleParametersOnTheirSteps();

        if (schema <= 1)
            migrateLegacyHarmonics();

        loadMotionPatterns();

        // What the editor changed before the restore would reach the undo history with the next flush; flush now
        // so that the history really ends up empty.
        recordParameterValues();
        undoManager.clearUndoHistory();
    }, StateWork::Notice::parameters);

#if QUORVANE_TEST_HOOKS
    restoreHold::atTheEndOfARestore();
#endif
}
