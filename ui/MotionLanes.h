#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvaneProcessor;

namespace ui
{
// The MOTION tab's lanes, one per band that is on (placeholder until the lanes are built).
class MotionLanes : public juce::Component
{
public:
    MotionLanes (int highlightedBand, std::function<void (int)> selectCallback, QuorvaneProcessor* owner)
        : highlightBand (highlightedBand), onSelect (std::move (selectCallback)), processor (owner)
    {
    }

    int highlightBand = -1;
    std::function<void (int)> onSelect;
    QuorvaneProcessor* processor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionLanes)
};
} // namespace ui
