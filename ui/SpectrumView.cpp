#include "ui/SpectrumView.h"

#include "processor/QuorvaneProcessor.h"
#include "ui/Look.h"
#include "ui/Palette.h"

namespace ui
{
namespace
{
constexpr float lnThousand = 6.9077554f; // ln (20000 / 20)
constexpr float labelStripHeight = 18.0f;
} // namespace

SpectrumView::SpectrumView (QuorvaneProcessor& owner, Look& lookToUse)
    : nodePanel (owner, lookToUse), motionPanel (owner, lookToUse), processor (owner), look (lookToUse),
      frameBuffer ((size_t) analysis.size, 0.0f), params (owner)
{
    for (auto& code : badgeCodes)
        code = -1;
    gridFont = plainFont (juce::Font::plain, 10.5f);
    numberFont = plainFont (juce::Font::bold, 10.5f);
    badgeFont = lookFont (look, 7.5f);

    addChildComponent (nodePanel);
    addChildComponent (motionPanel);

    const auto closeCards = [this]
    {
        closeBandPanels();
        repaint();
    };
    nodePanel.onClose = closeCards;
    motionPanel.onClose = closeCards;
    nodePanel.onDelete = [this] { deleteBand (selectedBand); };

    setWantsKeyboardFocus (false);
    setOpaque (true);
}

SpectrumView::~SpectrumView()
{
    cancelDrag();
}

//==============================================================================
// Layout and coordinate maps.

void SpectrumView::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    plotArea = bounds.withHeight (juce::jmax (0.0f, bounds.getHeight() - labelStripHeight));

    pointCount = juce::jmax (64, (int) (plotArea.getWidth() * 0.5f));
    displayFreqs.resize ((size_t) pointCount);
    warpedFreqs.resize ((size_t) pointCount);

    // Points spread evenly in x from 20 Hz to 20 kHz (computed from the fraction, so a plot without width
    // still gets its frequencies).
    for (int i = 0; i < pointCount; ++i)
        displayFreqs[(size_t) i] = 20.0f * std::pow (1000.0f, (float) i / (float) (pointCount - 1));
    warpedSampleRate = 0.0;

    for (auto* curve : { &inputCurve, &outputCurve, &sidechainCurve, &layerCurve, &frozenCurve })
    {
        curve->levels.assign ((size_t) pointCount, -120.0f);
        curve->targets.assign ((size_t) pointCount, -120.0f);
        curve->pathsStale = true;
    }

    const juce::Rectangle<int> card ((getWidth() - 820) / 2, (int) plotArea.getBottom() - 137, 820, 138);
    nodePanel.setBounds (card);
    motionPanel.setBounds (card);
}

float SpectrumView::freqToX (float hz) const noexcept
{
    const float f = hz > 1.0f ? juce::jmin (hz, 1.0e9f) : 1.0f; // NaN reads as 1 Hz
    return plotArea.getX() + plotArea.getWidth() * std::log (f / 20.0f) / lnThousand;
}

float SpectrumView::xToFreq (float px) const noexcept
{
    const float w = plotArea.getWidth();
    if (! (w > 0.0f))
        return 20.0f;
    return 20.0f * std::pow (1000.0f, (px - plotArea.getX()) / w);
}

float SpectrumView::dbRange() const
{
    static constexpr float ranges[4] = { 6.0f, 12.0f, 18.0f, 30.0f };
    return ranges[juce::jlimit (0, 3, intProperty (anaRange, 1))];
}

float SpectrumView::dbToY (float db) const
{
    const float h = plotArea.getHeight();
    return plotArea.getY() + h * 0.5f - db / dbRange() * h * 0.44f;
}

float SpectrumView::yToDb (float py) const
{
    const float h = plotArea.getHeight();
    if (! (h > 0.0f))
        return 0.0f;
    return (plotArea.getY() + h * 0.5f - py) / (h * 0.44f) * dbRange();
}

float SpectrumView::spectrumDbToY (float db) const noexcept
{
    return plotArea.getY() + (6.0f - db) * plotArea.getHeight() / 102.0f;
}

float SpectrumView::pointX (int i) const noexcept
{
    return plotArea.getX() + (float) i * plotArea.getWidth() / (float) (pointCount - 1);
}

//==============================================================================
// State-tree properties.

bool SpectrumView::boolProperty (const juce::Identifier& id, bool fallback) const
{
    return (bool) processor.stateProperty (id, fallback);
}

double SpectrumView::doubleProperty (const juce::Identifier& id, double fallback) const
{
    const double v = processor.stateProperty (id, fallback);
    return std::isfinite (v) ? v : fallback;
}

int SpectrumView::intProperty (const juce::Identifier& id, int fallback) const
{
    return (int) juce::jlimit (-1.0e6, 1.0e6, doubleProperty (id, fallback));
}

//==============================================================================
// Per-band predicates.

int SpectrumView::bandKind (int band) const noexcept
{
    return params.bandInt (band, bpKind);
}

bool SpectrumView::isBandShown (int band) const noexcept
{
    if (band < 0 || ! params.bandOn (band))
        return false;
    if (tab == 8)
        return true;
    if (tab == 7)
        return false;
    return bandKind (band) == tab;
}

bool SpectrumView::isBandBypassed (int band) const noexcept
{
    return params.band (band, bpByp) > 0.5f;
}

bool SpectrumView::isCuttingHarmonics (int band) const noexcept
{
    const int kind = bandKind (band);
    return (kind == 1 || kind == 3) && params.band (band, bpGain) < -0.05f;
}

//==============================================================================
// Selection.

void SpectrumView::selectBand (int band)
{
    selectedBand = band;
    multiSelection.clear();

    if (band < 0)
    {
        if (processor.soloBand.load() >= 0)
            processor.soloBand.exchange (-1);
        nodePanel.setVisible (false);
        motionPanel.setVisible (false);
    }
    else
    {
        multiSelection.add (band);
        if (tab <= 6)
        {
            nodePanel.setBand (band);
            nodePanel.setVisible (true);
            motionPanel.setVisible (false);
        }
        else if (tab == 8)
        {
            motionPanel.setBand (band);
            motionPanel.setVisible (true);
            nodePanel.setVisible (false);
        }
        else
        {
            nodePanel.setVisible (false);
            motionPanel.setVisible (false);
        }
    }

    if (onSelect)
        onSelect (band);
    repaint();
}

void SpectrumView::closeBandPanels()
{
    selectedBand = -1;
    multiSelection.clear();
    if (processor.soloBand.load() >= 0)
        processor.soloBand.exchange (-1);
    nodePanel.setVisible (false);
    motionPanel.setVisible (false);
    if (onSelect)
        onSelect (-1);
    repaint();
}

void SpectrumView::setTab (int newTab)
{
    tab = juce::jlimit (0, numTabs - 1, newTab);
    hoverBand = -1;
    labelBand = -1;

    if (selectedBand < 0)
        selectBand (-1);
    else if (isBandShown (selectedBand))
        selectBand (selectedBand);
    else
        closeBandPanels();
}

void SpectrumView::setSelection (const juce::Array<int>& bands)
{
    if (bands.isEmpty())
    {
        closeBandPanels();
        return;
    }

    selectBand (bands.getFirst());
    multiSelection = bands;
    if (bands.size() > 1 && onStatus)
        onStatus (juce::String (bands.size()) + " bands selected - drag one to move them all, Delete removes them");
}

//==============================================================================
// Refresh.

void SpectrumView::tick (double dt)
{
    const auto& meters = processor.getEngine().meters;
    const struct
    {
        bool on;
        const AnalyserFifo& fifo;
        SpectrumCurve& curve;
    } sources[] = {
        { boolProperty (anaPre, true), processor.getInputFifo(), inputCurve },
        { boolProperty (anaPost, true), processor.getOutputFifo(), outputCurve },
        { boolProperty (anaSc, true) && processor.sidechainPresent.load(), processor.getSidechainFifo(), sidechainCurve },
        { boolProperty (anaLayer, true) && meters.layerRms.load() > 1.0e-6f, processor.getLayerFifo(), layerCurve },
    };

    for (const auto& source : sources)
    {
        if (source.on)
            updateSpectrumCurve (source.fifo, source.curve, dt);
        else
            source.curve.valid = false;
    }

    if (selectedBand >= 0 && ! params.bandOn (selectedBand))
        closeBandPanels();

    if (frozen)
    {
        if (! frozenCurve.valid)
        {
            frozenCurve.levels = outputCurve.levels;
            frozenCurve.targets = outputCurve.targets;
            frozenCurve.valid = outputCurve.valid;
            frozenCurve.pathsStale = true;
        }
    }
    else
    {
        frozenCurve.valid = false;
    }

    repaintCurves();
}

void SpectrumView::repaintCurves()
{
    // The plot is all that moves; an opaque card covers its part of it and repaints on its own.
    const auto plot = plotArea.getSmallestIntegerContainer();
    juce::RectangleList<int> area (plot);
    for (auto* card : { (juce::Component*) &nodePanel, (juce::Component*) &motionPanel })
        if (card->isVisible() && card->isOpaque())
            area.subtract (card->getBounds());

    for (const auto& r : area)
        repaint (r);
}
} // namespace ui
