#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvaneProcessor;

namespace ui
{
class Look;

// The motion card of the MOTION tab (placeholder until the card is built).
class MotionPanel : public juce::Component
{
public:
    MotionPanel (QuorvaneProcessor&, Look&);

    void setBand (int newBand) { band = newBand; }

    std::function<void()> onClose;
    QuorvaneProcessor& processor;
    Look& look;
    int band = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPanel)
};
} // namespace ui
