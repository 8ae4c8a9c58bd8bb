/*
 * Stores the band index and fixes the card's size at 820 x 138.
 */
#include "ui/NodePanel.h"

namespace ui
{
NodePanel::NodePanel (QuorvaneProcessor& owner, Look& lookToUse) : processor (owner), look (lookToUse)
{
    setSize (820, 138);
}

void NodePanel::setBand (int newBand)
{
    band = newBand;
}

void NodePanel::updateDynamicControls() {}
} // namespace ui
