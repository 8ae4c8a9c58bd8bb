// The two A/B comparison slots: whole stored states the user switches between and copies across.
#include "processor/plugin/QuorvaneProcessor.h"

void QuorvaneProcessor::switchAB (int slot)
{
    stateWork.change ([&]
    {
        const int target = slot > 0 ? 1 : 0;
        if (target == activeAbSlot)
            return;

        abSlots[activeAbSlot] = flushedStateCopy();
        activeAbSlot = target;

        // An empty slot loads nothing: the current sound stays and fills it the next time it is stored.
        if (abSlots[target].isValid())
        {
            valueTreeState.replaceState (abSlots[target].createCopy());
            settleParametersOnTheirSteps();
            loadMotionPatterns();
        }
    }, StateWork::Notice::parameters);
}

void QuorvaneProcessor::copyToOtherAB()
{
    stateWork.locked ([&]
    {
        abSlots[1 - activeAbSlot] = flushedStateCopy();
    });
}
