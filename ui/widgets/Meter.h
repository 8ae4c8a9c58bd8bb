#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// A horizontal peak meter from -60 to +6 dB with a 0 dB tick; label and level are set by the owner.
class Meter : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    juce::String label;
    float level = 0.0f; // linear peak amplitude
};
} // namespace ui
