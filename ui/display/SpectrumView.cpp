#include "ui/display/SpectrumView.h"

#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateChoices.h"
#include "ui/cards/CardBody.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "engine/stages/HarmonicCut.h"

namespace ui
{
namespace
{
constexpr float lnThousand = 6.9077554f; // ln (20000 / 20)
constexpr float labelStripHeight = 18.0f;
constexpr int cardWidth = 820, cardHeight = 138;
constexpr int belowPlotReach = 5; // how far under the plot its drawing reaches (the floor, a line's width, smoothing)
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

    for (auto* curve : { &inputCurve, &outputCurve, &sidechainCurve, &layerCurve })
        curve->analysedCount = -1; // the targets start again from the floor: analyse anew

    placeCards();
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
    return ranges[processor.stateChoice (StateChoice::analyserRange)];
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

float SpectrumView::spectrumLineY (float db) const noexcept
{
    return pinned (spectrumDbToY (db), plotArea.getY(), plotArea.getBottom() + 2.0f);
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
    if (tab == EditorTab::motion)
        return true;
    return isTabOfKind (tab, bandKind (band));
}

bool SpectrumView::isBandBypassed (int band) const noexcept
{
    return params.band (band, bpByp) > 0.5f;
}

bool SpectrumView::isCuttingHarmonics (int band) const noexcept
{
    return bandCutsHarmonics (bandKind (band), params.band (band, bpGain));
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
        placeCards();
        if (isKindTab (tab))
        {
            nodePanel.setBand (band);
            nodePanel.setVisible (true);
            motionPanel.setVisible (false);
        }
        else if (tab == EditorTab::motion)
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

void SpectrumView::setTab (EditorTab newTab)
{
    tab = newTab;
    hoverBand = -1;
    labelBand = -1;

    if (selectedBand < 0)
        selectBand (-1);
    else if (isBandShown (selectedBand))
        selectBand (selectedBand);
    else
        closeBandPanels();
}

void SpectrumView::followSelectedBand()
{
    if (selectedBand < 0)
        return;

    if (! params.bandOn (selectedBand))
    {
        closeBandPanels();
        return;
    }

    // A card built for another kind would write that kind's parameters into this band. A drag on it
    // ends first: its gesture must not outlive the control it began on.
    const int kind = bandKind (selectedBand);
    if (nodePanel.isVisible() && nodePanel.kind != kind)
    {
        cancelDrag();
        if (isBandShown (selectedBand))
            selectBand (selectedBand);
        else
            closeBandPanels();
    }
    else if (motionPanel.isVisible() && motionPanel.builtForKind != kind)
    {
        motionPanel.setBand (selectedBand); // its knobs end their drags as they attach again
    }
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

    // An analyser's line and the fill below it change only between where the line was and where it is now;
    // a curve that appears or goes, or a plot laid out anew, repaints the whole plot. What the plot draws
    // reaches a little below it: an analyser's line at the floor lies 2 units under the plot's bottom edge,
    // and the total curve's glow is 6 units wide.
    const auto plot = plotArea.getSmallestIntegerContainer().withBottom (
        juce::jmin (getHeight(), (int) std::ceil (plotArea.getBottom()) + belowPlotReach));
    CurveSpans change;
    change.reset (plot);
    bool moved = false, wholePlot = false;
    for (const auto& source : sources)
    {
        const bool wasValid = source.curve.valid;
        bool changed = false;
        if (source.on)
            changed = updateSpectrumCurve (source.fifo, source.curve, dt);
        else
            source.curve.valid = false;

        if (wasValid != source.curve.valid || (source.curve.valid && ! source.curve.spans.measures (plot)))
            wholePlot = true;
        if (source.curve.valid && (changed || ! source.curve.spans.measures (plot)))
        {
            measureSpectrumMove (source.curve, plot, change);
            moved = true;
        }
    }

    // The masking zones between the input and the sidechain reach down to the plot's bottom.
    if (inputCurve.valid && sidechainCurve.valid)
        change.extendToBottom();

    followSelectedBand();

    if (frozen)
    {
        if (! frozenCurve.valid)
        {
            frozenCurve.levels = outputCurve.levels;
            frozenCurve.targets = outputCurve.targets;
            frozenCurve.valid = outputCurve.valid;
            frozenCurve.pathsStale = true;
            wholePlot = wholePlot || frozenCurve.valid;
        }
    }
    else
    {
        wholePlot = wholePlot || frozenCurve.valid;
        frozenCurve.valid = false;
    }

    placeCards();

    // With the analysers off, frozen or fed nothing new, the plot repaints only when something else it
    // shows has changed.
    auto& key = frameKey.beginKey();
    buildFrameKey (key);
    if (frameKey.changed() || wholePlot)
        repaintCurves (plot);
    else if (moved)
        repaintCurves (change.rectangles());

    // The motion card's body is left out of the plot's repaint: it repaints when its playhead or steps move.
    if (motionPanel.isVisible() && juce::isPositiveAndBelow (selectedBand, numBands))
    {
        auto& card = motionCardKey.beginKey();
        card.insert (card.end(), { (float) selectedBand, (float) processor.getEngine().meters.currentMotionStep.load(),
                                   processor.hasCustomSteps[selectedBand].load() ? 1.0f : 0.0f });
        for (int i = 0; i < numMotionSteps; ++i)
            card.push_back (processor.motionStep (selectedBand, i));
        if (motionCardKey.changed())
            motionPanel.repaint();
    }
}

// Adds to `change` where the curve's line lay and where it lies now; the curve keeps where it lies.
void SpectrumView::measureSpectrumMove (SpectrumCurve& curve, juce::Rectangle<int> plot, CurveSpans& change)
{
    CurveSpans now;
    now.reset (plot);
    const auto& levels = curve.levels;
    // The widest line is 1.3 units, with a pixel of antialiasing on either side.
    now.addLine (juce::jmin (pointCount, (int) levels.size()), [this] (int i) { return pointX (i); },
                 [this, &levels] (int i) { return spectrumLineY (levels[(size_t) i]); }, 3.0f);
    change.add (curve.spans);
    change.add (now);
    curve.spans = std::move (now);
}

// Everything the plot draws besides the analyser curves: the view's own state, every parameter and the engine
// readouts that the curves, nodes and resonance view show.
void SpectrumView::buildFrameKey (std::vector<float>& key) const
{
    const auto& meters = processor.getEngine().meters;
    key.insert (key.end(), { (float) tabIndex (tab), (float) selectedBand, (float) hoverBand, (float) dragBand, (float) dragMode,
                             (float) labelBand, frozen ? 1.0f : 0.0f, lasso.getX(), lasso.getY(), lasso.getWidth(),
                             lasso.getHeight(), dbRange(), (float) processor.getCurrentSampleRate(),
                             (float) processor.soloBand.load(), (float) multiSelection.size() });
    // The pitch shows only on HARMONICS with pitch follow and the layer on.
    if (tab == EditorTab::harmonics && params.global (gpPfOn) > 0.5f && params.global (gpLayerOn) > 0.5f)
        key.insert (key.end(), { meters.pitchHz.load(), meters.pitchConfidence.load() });
    for (const int b : multiSelection)
        key.push_back ((float) b);
    for (int p = 0; p < numGlobalParams; ++p)
        key.push_back (params.global ((GlobalParam) p));
    for (int b = 0; b < numBands; ++b)
    {
        for (int p = 0; p < numBandParams; ++p)
            key.push_back (params.band (b, (BandParam) p));
        key.insert (key.end(), { meters.liveGainDb[b].load(), meters.liveFreqHz[b].load(), meters.harmonicRms[b].load(),
                                 meters.motionFactor[b].load() });
    }
    for (int j = 0; j < resoDisplayBins; ++j)
        key.insert (key.end(), { meters.resoReduction[j].load(), meters.resoLift[j].load() });
}

// The cards sit over the bottom of the plot, centred. When the selected band's node lies there, the card goes
// where it leaves that node clear and hides the fewest other nodes the user may want to click: over the top of
// the plot, or over the bottom pushed to one side. The card keeps a place it has taken while the node stays
// clear of it; it takes another only once the node is clear of that one by a wider margin, so a node dragged
// along the card's edge does not make it jump back and forth.
void SpectrumView::placeCards()
{
    const int centre = (getWidth() - cardWidth) / 2;
    const int bottomY = (int) plotArea.getBottom() - (cardHeight - 1), topY = (int) plotArea.getY();
    const juce::Rectangle<int> usual (centre, bottomY, cardWidth, cardHeight);

    auto card = usual;
    if (selectedBand >= 0 && isBandShown (selectedBand))
    {
        const auto node = nodePosition (selectedBand);
        const auto current = nodePanel.getBounds();
        const auto clear = [&] (juce::Rectangle<int> place)
        { return ! place.toFloat().expanded (place == current ? 12.0f : 24.0f).contains (node); };
        const auto hidden = [&] (juce::Rectangle<int> place)
        {
            int count = 0;
            for (int b = 0; b < numBands; ++b)
                if (b != selectedBand && isBandShown (b) && place.toFloat().expanded (6.0f).contains (nodePosition (b)))
                    ++count;
            return count;
        };

        if (! clear (usual))
        {
            const int right = juce::jmax (0, getWidth() - cardWidth);
            const juce::Rectangle<int> places[] = { { centre, topY, cardWidth, cardHeight }, { 0, bottomY, cardWidth, cardHeight },
                                                    { right, bottomY, cardWidth, cardHeight }, { 0, topY, cardWidth, cardHeight },
                                                    { right, topY, cardWidth, cardHeight } };
            int best = -1, bestHidden = 0;
            for (int i = 0; i < (int) std::size (places); ++i)
            {
                if (! clear (places[i]))
                    continue;
                const int h = hidden (places[i]);
                // The place the card has stays while no other hides fewer nodes.
                if (best < 0 || h < bestHidden || (h == bestHidden && places[i] == current))
                {
                    best = i;
                    bestHidden = h;
                }
            }
            if (best >= 0)
                card = places[best];
        }
    }

    nodePanel.setBounds (card);
    motionPanel.setBounds (card);
}

void SpectrumView::forgetPictures()
{
    backgroundImage = {};
    labelShadow.forget();
    hintPicture.forget();
    bandLayer.forget();
    nodePanel.forgetPictures();
    motionPanel.forgetPictures();
}

void SpectrumView::repaintCurves (const juce::RectangleList<int>& changed)
{
    // The plot is all that moves; an open card's opaque body covers its part of it and repaints on its own.
    auto area = changed;
    for (auto* card : { (juce::Component*) &nodePanel, (juce::Component*) &motionPanel })
        if (card->isVisible())
            area.subtract (cardBody::cover (card->getBounds()));

    for (const auto& r : area)
        repaint (r);
}
} // namespace ui
