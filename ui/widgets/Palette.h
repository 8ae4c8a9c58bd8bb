#pragma once

#include "ui/params/EditorTab.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The editor's colours. Painters name them by these words.
namespace ui::palette
{
constexpr uint32_t gold = 0xffe1b062;        // default accent, focus and tooltip outlines
constexpr uint32_t lightText = 0xffdfe3ea;   // normal text
constexpr uint32_t cream = 0xffeee6d3;       // toggled-on text, knob pointer line, highlighted menu text
constexpr uint32_t mutedGrey = 0xff7c8798;   // disabled text and arcs, tabs that are off
constexpr uint32_t field = 0xff0e1219;       // button, combo-box and text-field background
constexpr uint32_t panel = 0xff121720;       // popup-menu and alert-window background
constexpr uint32_t tooltipPanel = 0xff1a2130;
constexpr uint32_t hairline = 0xff222b39;    // outlines
constexpr uint32_t statusGreen = 0xff5fbf7a;
constexpr uint32_t statusRed = 0xffd2564a;
constexpr uint32_t editorBackground = 0xff0a0d12;

inline juce::Colour colour (uint32_t argb) { return juce::Colour (argb); }
} // namespace ui::palette

namespace ui
{
// One colour per tab: the seven band kinds, then RESONANCE and MOTION.
constexpr uint32_t kindColours[numTabs] = { 0xffe1b062, 0xff4fd6c2, 0xffff8a5c, 0xffec5a86, 0xff6f86ff,
                                            0xff47c8ff, 0xffd88cff, 0xffa58cff, 0xff93dc6c };

inline juce::Colour kindColour (int tab) { return juce::Colour (kindColours[juce::jlimit (0, numTabs - 1, tab)]); }
inline juce::Colour kindColour (EditorTab tab) { return kindColour (tabIndex (tab)); }
} // namespace ui
