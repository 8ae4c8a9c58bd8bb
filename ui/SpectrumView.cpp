#include "ui/SpectrumView.h"

#include "processor/QuorvaneProcessor.h"
#include "ui/Palette.h"

namespace ui
{
SpectrumView::SpectrumView (QuorvaneProcessor& owner, Look& lookToUse)
    : nodePanel (owner, lookToUse), motionPanel (owner, lookToUse), processor (owner), look (lookToUse)
{
    addChildComponent (nodePanel);
    addChildComponent (motionPanel);
}

SpectrumView::~SpectrumView()
{
    cancelDrag();
}

void SpectrumView::setTab (int newTab)
{
    tab = juce::jlimit (0, numTabs - 1, newTab);
    repaint();
}

void SpectrumView::tick (double) {}

void SpectrumView::selectBand (int band)
{
    selectedBand = band;
    multiSelection.clearQuick();
    if (band >= 0)
        multiSelection.add (band);
    repaint();
}

void SpectrumView::closeBandPanels()
{
    selectedBand = -1;
    multiSelection.clearQuick();
    if (processor.soloBand.load() >= 0)
        processor.soloBand.exchange (-1);
    nodePanel.setVisible (false);
    motionPanel.setVisible (false);
    if (onSelect)
        onSelect (-1);
}

void SpectrumView::deleteSelectedBands() {}

void SpectrumView::selectAll() {}

void SpectrumView::cancelDrag()
{
    dragBand = -1;
    dragMode = 0;
}

void SpectrumView::resized()
{
    plotArea = getLocalBounds().toFloat();
}

void SpectrumView::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff0c1017));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (juce::Colour (palette::hairline));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}
} // namespace ui
