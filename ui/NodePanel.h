#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvaneProcessor;

namespace ui
{
class Look;

// The band card: every control of the one selected band (placeholder until the card is built).
class NodePanel : public juce::Component
{
public:
    NodePanel (QuorvaneProcessor&, Look&);

    void setBand (int newBand);
    void updateDynamicControls();

    std::function<void()> onDelete;
    std::function<void()> onClose;
    QuorvaneProcessor& processor;
    Look& look;
    int band = -1;
    int kind = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodePanel)
};
} // namespace ui
