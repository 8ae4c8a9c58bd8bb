#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class QuorvaneProcessor;

namespace ui
{
// A row of mutually exclusive segments. Callback mode when getIndex or onPick is set; else bound mode:
// the selected segment is the choice parameter paramId of processor, and a click writes it inside one
// unnamed undo transaction.
class Segmented : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Segmented (const juce::StringArray& labels);

    int currentIndex() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Repaints when the selected segment differs from the one last painted (the choice changed elsewhere).
    void refresh();

    juce::StringArray labels;
    std::function<int()> getIndex;
    std::function<void (int)> onPick;
    // Asked at each click before anything is written; a click it refuses writes nothing. A band card uses
    // it to check that its band still has the kind the card was built for.
    std::function<bool()> mayWrite;
    juce::Colour accentColour { 0xffe1b062 };
    QuorvaneProcessor* processor = nullptr;
    juce::String paramId;

private:
    const std::atomic<float>* boundValue() const;

    mutable const QuorvaneProcessor* cachedProcessor = nullptr;
    mutable juce::String cachedId;
    mutable const std::atomic<float>* cachedValue = nullptr;
    int paintedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};
} // namespace ui
