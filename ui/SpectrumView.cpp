#include "ui/SpectrumView.h"

#include "processor/QuorvaneProcessor.h"
#include "ui/BandCommands.h"
#include "ui/Palette.h"

namespace ui
{
SpectrumView::SpectrumView (QuorvaneProcessor& owner, Look& lookToUse)
    : nodePanel (owner, lookToUse), motionPanel (owner, lookToUse), processor (owner), look (lookToUse)
{
    addChildComponent (nodePanel);
    addChildComponent (motionPanel);
    nodePanel.onDelete = [this] { deleteBand (selectedBand); };
    nodePanel.onClose = [this]
    {
        closeBandPanels();
        repaint();
    };
    motionPanel.onClose = nodePanel.onClose;
    setWantsKeyboardFocus (false);
}

SpectrumView::~SpectrumView()
{
    cancelDrag();
}

void SpectrumView::setTab (int newTab)
{
    tab = juce::jlimit (0, numTabs - 1, newTab);
    hoverBand = -1;
    labelBand = -1;
    if (selectedBand < 0)
        selectBand (-1);
    else if (isBandShownOnTab (processor, selectedBand, tab))
        selectBand (selectedBand);
    else
        closeBandPanels();
    repaint();
}

void SpectrumView::tick (double) {}

void SpectrumView::selectBand (int band)
{
    selectedBand = band;
    multiSelection.clear();
    if (band < 0)
    {
        clearAuditionedBand (processor);
        nodePanel.setVisible (false);
        motionPanel.setVisible (false);
    }
    else
    {
        multiSelection.add (band);
        const bool kindTab = tab < resonanceTab;
        if (kindTab)
            nodePanel.setBand (band);
        else if (tab == motionTab)
            motionPanel.setBand (band);
        nodePanel.setVisible (kindTab);
        motionPanel.setVisible (tab == motionTab);
    }
    if (onSelect)
        onSelect (band);
    repaint();
}

void SpectrumView::setSelection (const juce::Array<int>& bands)
{
    if (bands.isEmpty())
    {
        closeBandPanels();
        repaint();
        return;
    }
    selectBand (bands.getFirst());
    multiSelection = bands;
    if (bands.size() > 1 && onStatus)
        onStatus (bandsSelectedText (bands.size()));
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
    repaint();
}

void SpectrumView::resized()
{
    plotArea = getLocalBounds().toFloat().withTrimmedBottom (18.0f);
    const int cardY = (int) plotArea.getBottom() - 137;
    nodePanel.setBounds ((getWidth() - 820) / 2, cardY, 820, 138);
    motionPanel.setBounds (nodePanel.getBounds());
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
