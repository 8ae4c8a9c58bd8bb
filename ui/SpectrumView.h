#pragma once

#include "ui/MotionPanel.h"
#include "ui/NodePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuorvaneProcessor;
namespace juce { class RangedAudioParameter; }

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

    //==============================================================================
    // Band editing: commands (SpectrumCommands.cpp) and mouse gestures (SpectrumMouse.cpp).
    // The frame's coordinate maps and node positions come from SpectrumMaps.h.

    // Selection of several bands: the first gets the card, all of them move and delete together.
    void setSelection (const juce::Array<int>& bands);

    int addBand (int kind, juce::Point<float> point); // kind -1: the tab's kind; -1 when none is free
    void deleteBand (int band);
    int duplicateBand (int source);
    void changeBandKind (int band, int kind);
    void showAddMenu (juce::Point<float> point);
    void addMenuResult (int result, juce::Point<float> point);
    juce::PopupMenu createAddMenu() const;
    juce::PopupMenu createNodeMenu (int band) const;
    void nodeMenuResult (int result, int band);

    int nodeAt (juce::Point<float> point) const;
    int sustainAt (juce::Point<float> point) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Shows a popup menu and hands its result on; by default juce::PopupMenu::showMenuAsync.
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> launchMenu;

    float dragStartValue = 0.0f;
    juce::Point<float> dragStart;
    double lastAddTime = 0.0;
    int lastAddedBand = -1;
    juce::Point<float> lastAddPoint;
    juce::Rectangle<float> lasso;
    float dragStartValues[72] {};

private:
    void openMenu (const juce::PopupMenu&, std::function<void (int)> onResult);
    void beginDragGesture (const juce::String& parameterId);
    void endDragGestures();
    void moveNodes (const juce::MouseEvent&, float ddB);

    juce::Array<int> dragBands;                             // the bands a node drag moves
    juce::Array<juce::RangedAudioParameter*> dragGestures;  // parameters whose gesture the drag opened
    //==============================================================================

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};
} // namespace ui
