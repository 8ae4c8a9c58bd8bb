#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvaneProcessor;

namespace ui
{
class ParameterCache;

// The MOTION tab's bottom-panel group: one small lane per band that is on (moving bands first), with
// the band's number, its 16 step values as bars and the playhead; a click on a lane selects its band.
class MotionLanes : public juce::Component
{
public:
    MotionLanes (int highlightedBand, std::function<void (int)> selectCallback, QuorvaneProcessor* owner,
                 const ParameterCache* parameters)
        : highlightBand (highlightedBand), onSelect (std::move (selectCallback)), processor (owner), params (parameters)
    {
    }

    static constexpr int maxLanes = 16;

    // The bands shown: those that are on, moving ones ("mot" above 0.001) first, each group in band
    // order; at most 16.
    juce::Array<int> laneBands() const;

    // Lane i of the area (x, y, w): four lanes a column, four columns, 19 px high.
    static juce::Rectangle<float> laneBounds (int lane, float x, float y, float w);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int highlightBand = -1;
    std::function<void (int)> onSelect;
    QuorvaneProcessor* processor = nullptr;
    const ParameterCache* params = nullptr; // the band parameters, looked up once by the owner

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionLanes)
};
} // namespace ui
