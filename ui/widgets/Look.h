#pragma once

#include "ui/widgets/StrokeOutlines.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// Names of the component properties that the look reads (see Look.cpp for their effect).
namespace props
{
inline const juce::Identifier accent { "accent" };     // int ARGB; gold when absent
inline const juce::Identifier bipolar { "bipolar" };   // slider: value arc starts at the middle
inline const juce::Identifier status { "status" };     // text button: green "ON" / red "OFF"
inline const juce::Identifier flat { "flat" };         // text button: no background while off
inline const juce::Identifier tab { "tab" };           // text button: tab pill with a dot
inline const juce::Identifier preset { "preset" };     // text button: bold preset-name text
} // namespace props

// The editor's single look-and-feel: a dark palette with a gold accent, the embedded Michroma typeface
// and its own drawing of text buttons, knobs, combo boxes, popup menus and tooltips.
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool buttonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    const juce::Typeface::Ptr& typeface() const noexcept { return michroma; }

private:
    juce::Typeface::Ptr michroma;
    StrokeOutlines arcOutlines { 96 };       // the knobs' arcs
    StrokeOutlines buttonOutlines { 96 };    // the buttons' rounded outlines

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};

// The look's Michroma typeface at the given height.
juce::Font lookFont (const Look& look, float height);

// The default sans-serif typeface; styleFlags 0 plain, 1 bold.
juce::Font plainFont (int styleFlags, float height);

// One line of text in the context's current font and colour with `tracking` extra pixels between
// letters. Only the horizontally-centred and the right flags of the justification are read.
void drawTrackedText (juce::Graphics&, const juce::String& text, juce::Justification,
                      juce::Rectangle<float> area, float tracking);

// The component's `accent` property, or `fallback` when it has none.
juce::Colour accentOf (const juce::Component&, juce::Colour fallback);
} // namespace ui
