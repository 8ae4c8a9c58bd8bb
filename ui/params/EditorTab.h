#pragma once

#include "engine/core/BandChoices.h"

// The editor's tabs: the seven band kinds in their kind order, then RESONANCE and MOTION. A tab is kept
// as its index where it is saved, chosen by number key or drawn from a per-tab table; everywhere else it
// goes by name.
namespace ui
{
enum class EditorTab : int { eq, harmonics, transient, saturation, width, delay, reverb, resonance, motion };

constexpr int numTabs = 9;

constexpr int tabIndex (EditorTab tab) noexcept { return (int) tab; }

// The tab at an index, held to the tabs there are.
constexpr EditorTab tabAt (int index) noexcept
{
    return (EditorTab) (index < 0 ? 0 : index >= numTabs ? numTabs - 1 : index);
}

// The tab of a band kind (0..6).
constexpr EditorTab tabOfKind (int kind) noexcept { return tabAt (kind); }

// Whether a tab shows the bands of one kind (the seven kind tabs), and whether that kind is `kind`.
constexpr bool isKindTab (EditorTab tab) noexcept { return tab < EditorTab::resonance; }
constexpr bool isTabOfKind (EditorTab tab, int kind) noexcept { return isKindTab (tab) && tabIndex (tab) == kind; }

static_assert (tabIndex (EditorTab::transient) == BandKind::transient && tabIndex (EditorTab::reverb) == BandKind::reverb,
               "the kind tabs follow the band kinds' order");
} // namespace ui
