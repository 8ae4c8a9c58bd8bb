#pragma once

#include "ui/MotionPanel.h"
#include "ui/NodePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvaneProcessor;

namespace ui
{
class Look;

// The central display: analyser curves, band curves and nodes, the band and motion cards.
// (Frame only: selection state, tab and the root's entry points; drawing and mouse editing come later.)
class SpectrumView : public juce::Component
{
public:
    SpectrumView (QuorvaneProcessor&, Look&);
    ~SpectrumView() override;

    void setTab (int newTab);
    void tick (double seconds);
    void selectBand (int band);
    void closeBandPanels();
    void deleteSelectedBands();
    void selectAll();

    // Ends a mouse gesture in progress (the root calls it on Escape, focus loss, tab switch and close):
    // every parameter gesture the drag began must end here.
    void cancelDrag();

    void paint (juce::Graphics&) override;
    void resized() override;

    bool frozen = false;
    std::function<void (const juce::String&)> onStatus;
    std::function<void (int)> onSelect;
    std::function<void (int)> onTabChange;
    NodePanel nodePanel;
    MotionPanel motionPanel;
    QuorvaneProcessor& processor;
    Look& look;
    juce::Rectangle<float> plotArea;
    int selectedBand = -1;
    int hoverBand = -1;
    int dragBand = -1;
    int dragMode = 0;
    int labelBand = -1;
    int tab = 0;
    juce::Array<int> multiSelection;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};
} // namespace ui
