// The display's band commands: what the mouse, the node and add menus, the card and the root's keys
// ask for. The parameter work is in BandCommands; here the selection and the reports follow it.
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/params/BandCommands.h"
#include "ui/params/ParameterDoor.h"
#include "ui/widgets/Palette.h"
#include "ui/display/SpectrumView.h"

namespace ui
{
void SpectrumView::selectAll()
{
    setSelection (shownBands (processor, tab));
}

void SpectrumView::deleteSelectedBands()
{
    // A copy, used as the work list. With no group, the single selected band is deleted; with
    // neither, the method returns before it touches an open drag.
    juce::Array<int> bands = multiSelection;
    if (bands.isEmpty() && selectedBand >= 0)
        bands.add (selectedBand);
    if (bands.isEmpty())
        return;

    // The drag's gestures must close first, so that the deletion starts its own undo step.
    cancelDrag();
    deleteBands (processor, bands, "Delete bands");
    labelBand = -1;
    closeBandPanels();
    repaint();
}

void SpectrumView::deleteBand (int band)
{
    if (band < 0 || band >= numBands)
        return;

    // As for a group, an open drag ends before its band disappears.
    cancelDrag();
    deleteBands (processor, { band }, "Delete band");
    if (labelBand == band)
        labelBand = -1;
    closeBandPanels();
    repaint();
}

// Adds a band at a point of the plot and returns its index, or -1 after reporting that all bands
// are in use. A plain click passes -1 as the kind, the add menu a real one.
int SpectrumView::addBand (int kind, juce::Point<float> point)
{
    AddRequest request;
    request.kind = kind;
    request.tab = tab;
    request.freq = limitPlain (bpFreq, xToFreq (point.x));
    request.gain = yToDb (point.y);
    // 0 at the plot's left edge, 1 at its right: 200 px into an 800 px plot gives 0.25.
    request.xFraction = (point.x - plotArea.getX()) / plotArea.getWidth();

    const int band = ui::addBand (processor, request);
    if (band < 0)
    {
        if (onStatus)
            onStatus (allBandsInUseText());
        return -1;
    }

    // mouseUp and mouseDoubleClick compare against these to recognise a second click on a band
    // just added.
    lastAddedBand = band;
    lastAddTime = juce::Time::getMillisecondCounterHiRes();
    lastAddPoint = point;
    selectBand (band);
    return band;
}

void SpectrumView::changeBandKind (int band, int kind)
{
    if (! ui::changeBandKind (processor, band, kind))
        return;

    if (onStatus)
        onStatus (bandIsNowText (band, kind));
    // The motion tab keeps showing the band whatever its kind. Other tabs switch when they do not
    // belong to the new kind, and the band is selected after that.
    if (tab != EditorTab::motion && ! isTabOfKind (tab, kind) && onTabChange)
        onTabChange (tabIndex (tabOfKind (kind)));
    selectBand (band);
}

int SpectrumView::duplicateBand (int source)
{
    const auto result = ui::duplicateBand (processor, source);
    if (result.band < 0)
    {
        if (onStatus)
            onStatus (result.failure);
        return -1;
    }
    selectBand (result.band);
    return result.band;
}

juce::PopupMenu SpectrumView::createAddMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tab == EditorTab::motion ? "Add a moving band here" : "Add a band here");
    // Item ids are kind + 1, because a menu result of 0 means it was dismissed; addMenuResult
    // subtracts the 1 again.
    for (int kind = 0; kind < numBandKinds; ++kind)
        menu.addColouredItem (kind + 1, bandKindName (kind), kindColour (kind), true, false, nullptr);
    return menu;
}

void SpectrumView::showAddMenu (juce::Point<float> point)
{
    // The menu answers later, when this component may already be gone.
    juce::Component::SafePointer<SpectrumView> safeThis (this);
    openMenu (createAddMenu(), [safeThis, point] (int result)
              {
                  if (safeThis != nullptr)
                      safeThis->addMenuResult (result, point);
              });
}

void SpectrumView::addMenuResult (int result, juce::Point<float> point)
{
    if (result <= 0)
        return;

    const int kind = result - 1;
    const int band = addBand (kind, point);
    if (band < 0)
        return;

    labelBand = band;
    if (tab != EditorTab::motion && ! isTabOfKind (tab, kind) && onTabChange)
        onTabChange (tabIndex (tabOfKind (kind)));
    // addBand has selected the band already; this repeats it after a possible tab switch.
    selectBand (band);
}
} // namespace ui
