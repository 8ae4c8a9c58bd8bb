#pragma once

#include "engine/filter/BandFilterDesign.h"
#include "engine/stages/SaturationShapes.h"
#include "processor/reference/FftAnalysisBlock.h"
#include "ui/display/CachedLayer.h"
#include "ui/widgets/CachedPicture.h"
#include "ui/display/CurveSpans.h"
#include "ui/cards/MotionPanel.h"
#include "ui/cards/NodePanel.h"
#include "ui/params/EditorTab.h"
#include "ui/params/ParameterCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AnalyserFifo;
class QuorvaneProcessor;
namespace juce { class RangedAudioParameter; }

namespace ui
{
class Look;

// v limited to lo .. hi without asserting lo <= hi (a plot shrunk to nothing); NaN reads as lo.
inline float pinned (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        v = lo;
    return v > hi ? hi : v;
}

// One analyser spectrum at the display's points: the levels drawn and the targets they move toward.
struct SpectrumCurve
{
    std::vector<float> levels;  // dB, one per display point
    std::vector<float> targets; // dB of the latest analysis
    bool valid = false;         // levels hold a spectrum that may be drawn

    // Its open and closed paths, kept between frames and rebuilt only after the levels or the plot changed.
    juce::Path openPath, closedPath;
    bool pathsStale = true;

    // Where its line lay when the plot was last asked to repaint it.
    CurveSpans spans;

    // What the targets were analysed from: the feed's count of samples written, the tilt and the sample rate.
    int64_t analysedCount = -1;
    float analysedTilt = 0.0f;
    double analysedRate = 0.0;
};

// A band's response at the display's points and the design it was evaluated for.
struct CachedResponse
{
    BandFilterDesign design;
    std::vector<float> response; // dB, one per display point
    bool valid = false;
};

// Magnitude in dB of a design at a prewarped frequency t = tan(pi f / sample rate): the engine's own measure.
float sectionResponseDb (const BandFilterDesign& design, float t);


// The editor's central display: a 20 Hz to 20 kHz plot with the analyser spectra, every band's response and
// node on its tab, the resonance view, the info box beside a node and the band and motion cards.
//
// Where the code lives:
//   SpectrumView.cpp      construction, layout, coordinate maps, per-band predicates, selection, tick
//   SpectrumAnalyser.cpp  analyser curves from the processor's feeds
//   BandResponse.cpp      band filters as drawn, the response cache, harmonic cuts
//   SpectrumPainting.cpp  paint: background, grid, spectra, resonance view, band curves, hints
//   NodePainting.cpp      node and sustain positions, nodes with their decorations
//   NodeLabel.cpp         the info box beside a node
class SpectrumView : public juce::Component
{
public:
    SpectrumView (QuorvaneProcessor&, Look&);
    ~SpectrumView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The root's entry points.
    void setTab (EditorTab newTab);
    void tick (double seconds);
    void selectBand (int band);
    void closeBandPanels();

    // The cards follow their band when it changes without a new selection (undo, automation, a preset):
    // switched off, the cards close; of another kind, the band card is built again for it, or closes
    // when the band has left the tab.
    void followSelectedBand();
    void setSelection (const juce::Array<int>& bands);
    void deleteSelectedBands();
    void selectAll();

    // Ends a mouse gesture in progress (the root calls it on Escape, focus loss, tab switch and close):
    // every parameter gesture the drag began must end here.
    void cancelDrag();

    // Coordinate maps of the plot. A plot without width or height maps every x to 20 Hz and every y to 0 dB.
    float freqToX (float hz) const noexcept;
    float xToFreq (float px) const noexcept;
    float dbRange() const;
    float dbToY (float db) const;
    float yToDb (float py) const;
    float spectrumDbToY (float db) const noexcept;
    float spectrumLineY (float db) const noexcept; // where an analyser's line is drawn: within the plot or at its floor
    float pointX (int i) const noexcept; // x of display point i

    // Per-band predicates.
    int bandKind (int band) const noexcept;
    bool isBandShown (int band) const noexcept;
    bool isBandBypassed (int band) const noexcept;
    bool isCuttingHarmonics (int band) const noexcept;

    // Analyser curves (SpectrumAnalyser.cpp).
    bool updateSpectrumCurve (const AnalyserFifo& fifo, SpectrumCurve& curve, double dt);
    void analyseInto (const AnalyserFifo& fifo, SpectrumCurve& curve, float tilt, double sampleRate);

    // Band responses (BandResponse.cpp).
    void prepareResponsePoints();
    const std::vector<float>& cachedBandResponse (int slot, const BandFilterDesign& design);
    BandFilterDesign bandFilterSpec (int band, bool live) const;
    const std::vector<float>& bandCurve (int band, bool live);
    float bandFrequency (int band, bool live) const noexcept; // set or note-following frequency

    // Nodes (NodePainting.cpp).
    juce::Point<float> nodePosition (int band) const;
    juce::Point<float> sustainPosition (int band) const;
    int sustainAt (juce::Point<float> p) const;

    // Info box (NodeLabel.cpp).
    juce::Rectangle<float> nodeLabelBounds (int band) const;
    void drawNodeLabel (juce::Graphics&, int band);

    // Paths and spectra (SpectrumPainting.cpp); the paths are rebuilt in place.
    void spectrumPath (juce::Path& out, const std::vector<float>& levels, bool closed) const;
    void curvePath (juce::Path& out, const std::vector<float>& values, bool closed) const;
    void drawSpectrum (juce::Graphics&, const SpectrumCurve& curve, juce::Colour stroke, juce::Colour fill, float width);
    void fillFading (juce::Graphics&, const juce::Path&, juce::Colour, float fadeTop, float fadeBottom) const;

    bool frozen = false;
    std::function<void (const juce::String&)> onStatus;
    std::function<void (int)> onSelect;
    std::function<void (int)> onTabChange;
    NodePanel nodePanel;
    MotionPanel motionPanel;
    QuorvaneProcessor& processor;
    Look& look;
    juce::Rectangle<float> plotArea;
    FftAnalysisBlock analysis { 13 };
    std::vector<float> frameBuffer;
    std::vector<float> displayFreqs;
    std::vector<float> warpedFreqs;
    SpectrumCurve inputCurve, outputCurve, sidechainCurve, layerCurve;
    SpectrumCurve frozenCurve;
    CachedResponse responseCache[48];
    int selectedBand = -1;
    int hoverBand = -1;
    int dragBand = -1;
    int dragMode = 0;
    int labelBand = -1;
    EditorTab tab = EditorTab::eq;
    float dragStartValue = 0.0f;
    juce::Point<float> dragStart;
    double lastAddTime = 0.0;
    int lastAddedBand = -1;
    juce::Point<float> lastAddPoint;
    int pointCount = 0;
    double warpedSampleRate = 0.0;
    juce::Array<int> multiSelection;
    juce::Rectangle<float> lasso;
    float dragStartValues[72] {};

    // The narrow bells a band that cuts harmonics draws, per band (static, then live), and the bells they
    // were evaluated for.
    struct CachedHarmonicCut
    {
        SvfSection bells[numFlavourHarmonics];
        std::vector<float> curve;
        bool valid = false;
    };
    CachedHarmonicCut harmonicCutCache[48];

    // Parameters by position, looked up once.
    ParameterCache params;

    // Filter response evaluations so far (one per cache rebuild or harmonic cut); lets tests see the cache work.
    int64_t responseEvaluations = 0;

    // The band curves and their sums, kept as an image while no band's response or emphasis changes.
    CachedLayer bandLayer;

    // The info box's drop shadow, drawn once.
    CachedPicture labelShadow;

    // The hint over an empty tab, set once per tab.
    CachedPicture hintPicture;

    // Drops every picture the display and its cards keep between frames (background, shadows, hint, band
    // curves): the next paint draws everything from scratch, as a first frame does.
    void forgetPictures();

    //==============================================================================
    // Band editing: commands (SpectrumCommands.cpp) and mouse gestures (SpectrumMouse.cpp).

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

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Shows a popup menu and hands its result on; by default juce::PopupMenu::showMenuAsync.
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> launchMenu;

private:
    void openMenu (const juce::PopupMenu&, std::function<void (int)> onResult);
    void beginDragGesture (juce::RangedAudioParameter*);
    void endDragGestures();
    void moveNodes (const juce::MouseEvent&, float ddB);

    juce::Array<int> dragBands;                             // the bands a node drag moves
    juce::Array<juce::RangedAudioParameter*> dragGestures;  // parameters whose gesture the drag opened

    // Paint steps (SpectrumPainting.cpp, NodePainting.cpp).
    void paintBackground (juce::Graphics&);
    void drawStaticBackground (juce::Graphics&);
    void paintSpectra (juce::Graphics&);
    void paintOtherKinds (juce::Graphics&);
    void paintResonance (juce::Graphics&);
    void paintBandCurves (juce::Graphics&);
    void drawBandCurves (juce::Graphics&);
    void paintPitchMarkers (juce::Graphics&);
    void paintNodes (juce::Graphics&);
    void paintNode (juce::Graphics&, int band);
    void paintHints (juce::Graphics&);
    bool resonanceValues (std::vector<float>& out) const;
    void repaintCurves (const juce::RectangleList<int>& area);
    void measureSpectrumMove (SpectrumCurve&, juce::Rectangle<int> plot, CurveSpans& change);
    void buildFrameKey (std::vector<float>& key) const;
    void placeCards();

    // What the plot showed at the last tick, besides the analyser curves, and what the motion card showed.
    FrameKey frameKey, motionCardKey;

    // State-tree properties, read with their defaults at every use (the choices and the tilt through
    // processor/StateChoices).
    bool boolProperty (const juce::Identifier&, bool fallback) const;

    const juce::Identifier anaPre { "anaPre" }, anaPost { "anaPost" }, anaSc { "anaSc" }, anaLayer { "anaLayer" };

    // Paint-time work storage kept between frames, so a frame allocates nothing once the sizes settle.
    std::vector<float> liveSum, staticSum, otherSum, resonanceCurve;
    juce::Path scratchPath, scratchPath2;
    juce::String badgeTexts[24]; // per band: the badge text and the tag code it was built for
    int badgeCodes[24];
    juce::Font gridFont, numberFont, badgeFont;

    // The background, grid and scale labels change only with the size, the tab, the range and the scale
    // the display is drawn at: drawn once into an image and copied every frame.
    juce::Image backgroundImage;
    int backgroundTab = -1;
    float backgroundRange = 0.0f, backgroundScale = 0.0f;
    juce::Rectangle<int> backgroundBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};
} // namespace ui
