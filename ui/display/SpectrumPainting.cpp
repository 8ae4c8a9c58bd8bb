/*
 * Paints one frame of the display, back to front: a cached background, the analyser spectra, the
 * summed effect of other tabs' bands, the resonance view, the band curves, the pitch markers, the
 * nodes, and labels and hints on top. Two vertical scales share the plot: analyser levels use a
 * fixed one, while band, resonance and grid values use one that follows dbRange(). Values become
 * paths through linePath, which takes its x positions from pointX. Several stages reuse the member
 * scratchPath, so each must draw its path before the next curve is built into it. The costly parts
 * are kept between frames: the background as an image, the spectra as paths, and the band curves
 * and hints as pictures.
 */
#include "ui/display/SpectrumView.h"

#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/ValueTexts.h"

namespace ui
{
namespace
{
using juce::Colour;

// These are opaque ARGB values. Fainter versions are made with withAlpha where they are drawn, so
// a change here shifts each use of the colour together.
constexpr uint32_t gridLine = 0xff19202a, gridLabel = 0xff5b667a, zeroLine = 0xff2a3443;
constexpr uint32_t sidechainColour = 0xff6fa3a8, inputFill = 0xff3c4b60;
constexpr uint32_t layerTeal = 0xff4fd6c2, layerPink = 0xffec5a86;
constexpr uint32_t resoViolet = 0xffa58cff, liftGreen = 0xff93dc6c;

const Colour cream (palette::cream);

// The frequency grid: 20 to 90 Hz, 100 to 900 Hz, 1 to 9 kHz, 10 and 20 kHz; decades drawn stronger.
struct GridLine
{
    float hz;
    bool decade;
    // Null draws the line without text. The lines at 20 Hz and 20 kHz lie on the plot's side
    // edges, where half of a centred label would fall outside the view.
    const char* label;
};

constexpr GridLine gridLines[] = {
    { 20, false, nullptr },  { 30, false, nullptr },  { 40, false, nullptr },  { 50, false, "50" },
    { 60, false, nullptr },  { 70, false, nullptr },  { 80, false, nullptr },  { 90, false, nullptr },
    { 100, true, "100" },    { 200, false, "200" },   { 300, false, nullptr }, { 400, false, nullptr },
    { 500, false, "500" },   { 600, false, nullptr }, { 700, false, nullptr }, { 800, false, nullptr },
    { 900, false, nullptr }, { 1000, true, "1k" },    { 2000, false, "2k" },   { 3000, false, nullptr },
    { 4000, false, nullptr }, { 5000, false, "5k" },  { 6000, false, nullptr }, { 7000, false, nullptr },
    { 8000, false, nullptr }, { 9000, false, nullptr }, { 10000, true, "10k" }, { 20000, false, nullptr },
};

// Titles and help lines of the kind tabs while they hold no band.
const char* const emptyTabHints[7][2] = {
    { "CLICK TO ADD AN EQ BAND",
      "drag = frequency + gain   |   scroll = Q (Shift = fine)   |   double-click a node = delete   |   drop a reference file for MATCH" },
    { "CLICK WHERE YOU WANT NEW HARMONICS",
      "higher = more overtones of that region   |   scroll = width   |   flavour (warm, even, odd ...) in the panel" },
    { "CLICK A REGION TO SHAPE ITS TRANSIENTS",
      "the node is the ATTACK (up = punchier, down = softer)   |   the small diamond is the SUSTAIN" },
    { "CLICK A REGION TO SATURATE IT",
      "higher = more drive   |   scroll = width   |   character (tube, tape ...) in the panel" },
    { "CLICK A REGION TO WIDEN OR NARROW IT",
      "higher = wider (side up), lower = narrower / mono   |   above 2.5 kHz = high shelf, below 200 Hz = low shelf   |   HAAS in the panel" },
    { "CLICK A REGION TO GIVE IT AN ECHO",
      "higher = louder echo   |   only the region repeats   |   TIME, FEEDBACK, PING-PONG in the panel (up to 4 delay bands)" },
    { "CLICK A REGION TO PUT IT IN A ROOM",
      "higher = more reverb   |   only the region gets a room   |   SIZE, DAMP, PRE-DELAY in the panel (up to 4 reverb bands)" },
};

// "+12", "0", "-6": level labels by dB, built once.
const juce::String& levelLabel (int db)
{
    // Holds 61 strings, index 0 for -30 dB and index 60 for +30 dB. The clamp in the lookup keeps
    // other values inside: 45 returns "+30".
    static const auto labels = []
    {
        std::vector<juce::String> all;
        for (int v = -30; v <= 30; ++v)
            all.push_back ((v > 0 ? "+" : "") + juce::String (v));
        return all;
    }();
    return labels[(size_t) (juce::jlimit (-30, 30, db) + 30)];
}

// v rounded to the nearest whole pixel, ties to even.
int nearestPixel (float v)
{
    // The value is limited first because converting a float outside the range of int is undefined.
    return (int) std::nearbyint (pinned (v, -1.0e6f, 1.0e6f));
}

void strokeDashed (juce::Graphics& g, const juce::Path& path, float dash, float gap, float width)
{
    // The dash pattern is a list of on and off lengths and must have an even count.
    // createDashedStroke returns the outline of the dashes, so the result is filled, not stroked.
    const float lengths[2] = { dash, gap };
    juce::Path dashed;
    juce::PathStrokeType (width).createDashedStroke (dashed, path, lengths, 2);
    g.fillPath (dashed);
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

//==============================================================================
// Paths.

namespace
{
// A line through one y per display point, each limited to lo .. hi; closed, it runs from the baseline at the
// left edge through the points to the baseline at the right edge.
template <typename ToY>
void linePath (juce::Path& out, int n, bool closed, float baseline, float lo, float hi, float left, float right,
               const SpectrumView& view, ToY&& toY)
{
    out.clear();
    // The path is already cleared here, so with fewer than two points callers draw nothing instead
    // of an old shape. It also means pointX, which divides by pointCount - 1, isn't asked about a
    // single point.
    if (n < 2)
        return;

    // A closed path starts on the baseline, so the first point is joined by a line; an open path
    // starts at the first point itself. The closed form is for filling, the open one for stroking,
    // which would otherwise trace the baseline too.
    if (closed)
        out.startNewSubPath (left, baseline);
    for (int i = 0; i < n; ++i)
    {
        const juce::Point<float> p (view.pointX (i), pinned (toY (i), lo, hi));
        if (i == 0 && ! closed)
            out.startNewSubPath (p);
        else
            out.lineTo (p);
    }
    if (closed)
    {
        out.lineTo (right, baseline);
        out.closeSubPath();
    }
}
} // namespace

void SpectrumView::spectrumPath (juce::Path& out, const std::vector<float>& levels, bool closed) const
{
    // The floor lies 2 units below the plot. The spectrum scale puts +6 dB at the top edge and -96
    // dB at the bottom edge, so a curve at its starting level of -120 dB rests on this floor, just
    // under the plot.
    const float floor = plotArea.getBottom() + 2.0f;
    linePath (out, juce::jmin (pointCount, (int) levels.size()), closed, floor, plotArea.getY(), floor,
              plotArea.getX(), plotArea.getRight(), *this, [&] (int i) { return spectrumLineY (levels[(size_t) i]); });
}

void SpectrumView::curvePath (juce::Path& out, const std::vector<float>& values, bool closed) const
{
    // This is the same mapping as dbToY with the range read once for the whole curve. Full range
    // reaches 44 % of the height from the middle: with a range of 12 dB and a height of 400, +6 dB
    // lies 6 / 12 * 400 * 0.44 = 88 units above the middle. Larger values flatten against the
    // plot's edges. If either formula changes, the other must follow, or curves leave the grid.
    const float range = dbRange(), h = plotArea.getHeight(), middle = plotArea.getY() + h * 0.5f;
    linePath (out, juce::jmin (pointCount, (int) values.size()), closed, dbToY (0.0f), plotArea.getY(),
              plotArea.getBottom(), plotArea.getX(), plotArea.getRight(), *this,
              [&] (int i) { return middle - finiteOr (values[(size_t) i], 0.0f) / range * h * 0.44f; });
}

// The path filled with `colour` fading to transparent from `fadeTop` down to `fadeBottom`, as a vertical
// linear gradient would, but drawn as runs of whole device pixel rows of one colour each: over most of the
// plot, a gradient blended pixel by pixel costs several times as much as solid fills.
void SpectrumView::fillFading (juce::Graphics& g, const juce::Path& path, Colour colour, float fadeTop, float fadeBottom) const
{
    // The path becomes the clip region, so the plain rectangles below take on its shape. The saved
    // state gives the caller its own clip back on return.
    juce::Graphics::ScopedSaveState state (g);
    if (! g.reduceClipRegion (path))
        return;

    // Local y of device row n is (n - origin) / scale: the runs' edges lie on device pixel edges, so each
    // row is filled once, whole, and no seam shows where two runs meet.
    const float scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto* top = getTopLevelComponent();
    const float toTop = Component::getApproximateScaleFactorForComponent (this);
    // Origin is the device row of this view's local y = 0: its y in the top-level component times
    // the device pixels per top-level unit. With scale 2, no scaling in between and the view 30
    // units down, origin is 60, and device row 61 lies at local y (61 - 60) / 2 = 0.5.
    const float origin = top->getLocalPoint (this, juce::Point<float>()).y * scale / (toTop > 0.0f ? toTop : 1.0f);
    const auto localY = [scale, origin] (int row) { return ((float) row - origin) / scale; };

    const auto area = path.getBounds().getIntersection (g.getClipBounds().toFloat());
    if (area.isEmpty())
        return;
    // Rounded outwards so that partly covered rows at both ends are included; the clip trims what
    // lies beyond the path.
    const int first = (int) std::floor (area.getY() * scale + origin), last = (int) std::ceil (area.getBottom() * scale + origin);
    // Keeps the division below defined when both fade positions coincide.
    const float span = juce::jmax (1.0e-6f, fadeBottom - fadeTop);

    int runStart = first;
    Colour runColour;
    // The loop goes one step past the last row: that extra step has no colour of its own and
    // exists to draw the run still open.
    for (int row = first; row <= last; ++row)
    {
        // The colour at the row's centre, as the gradient would sample it; after the last row, none.
        Colour rowColour;
        if (row < last)
        {
            const float t = juce::jlimit (0.0f, 1.0f, (localY (row) + 0.5f / scale - fadeTop) / span);
            rowColour = colour.withMultipliedAlpha (1.0f - t);
        }
        if (row == first)
        {
            runColour = rowColour;
            continue;
        }
        // Alpha has 8 bits, so neighbouring rows often get an identical colour and join one run. A
        // fill of alpha 0.06 is 15 of 255, which leaves at most 16 different colours however tall
        // the plot is.
        if (rowColour == runColour && row < last)
            continue;

        if (! runColour.isTransparent())
        {
            g.setColour (runColour);
            g.fillRect (juce::Rectangle<float> (area.getX(), localY (runStart), area.getWidth(), localY (row) - localY (runStart)));
        }
        runStart = row;
        runColour = rowColour;
    }
}

// Draws a curve's fill, then its line. A transparent fill or a width of 0 skips that part; with
// both, the call just brings the cached paths up to date.
void SpectrumView::drawSpectrum (juce::Graphics& g, const SpectrumCurve& curve, Colour stroke, Colour fill, float width)
{
    if (! curve.valid)
        return;

    auto& c = const_cast<SpectrumCurve&> (curve);
    // The paths are rebuilt on the first draw after the flag is set. Code that changes the levels
    // or the plot's layout must set pathsStale, as resized() does, or the old shape stays on
    // screen.
    if (c.pathsStale)
    {
        spectrumPath (c.openPath, c.levels, false);
        spectrumPath (c.closedPath, c.levels, true);
        c.pathsStale = false;
    }

    // The fill keeps full strength over the top quarter and fades to nothing at the bottom: with a
    // plot from 0 to 400, it starts to fade at 100 and is at half strength at 250.
    if (! fill.isTransparent())
        fillFading (g, c.closedPath, fill, plotArea.getY() + 0.25f * plotArea.getHeight(), plotArea.getBottom());
    if (width > 0.0f)
    {
        g.setColour (stroke);
        strokeRounded (g, c.openPath, width);
    }
}

//==============================================================================
// The frame.

void SpectrumView::paint (juce::Graphics& g)
{
    // A display laid out to nothing (the window being built or shrunk away) has no plot to draw into.
    if (! (plotArea.getWidth() > 0.0f && plotArea.getHeight() > 0.0f) || pointCount < 2
        || (int) displayFreqs.size() != pointCount)
    {
        // The view is declared opaque, so it has to cover its bounds even when there is no plot.
        g.fillAll (Colour (0xff080a0e));
        return;
    }

    // Later stages cover earlier ones, so this order decides what stays visible. While the
    // analysers stand still, tick() repaints on changes in buildFrameKey, so any new state drawn
    // by these stages belongs in that key as well.
    paintBackground (g);
    paintSpectra (g);
    paintOtherKinds (g);
    paintResonance (g);
    paintBandCurves (g);
    paintPitchMarkers (g);
    paintNodes (g);

    // The labelled band may have been switched off or moved to another kind since the pointer set
    // it, so it is checked again here.
    if (labelBand >= 0 && isBandShown (labelBand) && tab != EditorTab::motion)
        drawNodeLabel (g, labelBand);

    if (lasso.getWidth() > 0.0f && lasso.getHeight() > 0.0f)
    {
        const auto tc = kindColour (tab);
        g.setColour (tc.withAlpha (0.08f));
        g.fillRect (lasso);
        g.setColour (tc.withAlpha (0.7f));
        g.drawRect (lasso, 1.0f);
    }

    paintHints (g);

    g.setColour (Colour (palette::hairline));
    g.drawRect (getLocalBounds(), 1);
}

void SpectrumView::paintBackground (juce::Graphics& g)
{
    const float scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const float range = dbRange();
    // These five values are what the static drawing depends on: the tab sets the tint, the range
    // sets the level grid, and scale and bounds set the pixels. Anything further that
    // drawStaticBackground reads must be compared here too, or the old image stays.
    if (backgroundImage.isNull() || backgroundTab != tabIndex (tab) || backgroundRange != range || backgroundScale != scale
        || backgroundBounds != getLocalBounds())
    {
        backgroundTab = tabIndex (tab);
        backgroundRange = range;
        backgroundScale = scale;
        backgroundBounds = getLocalBounds();
        // The image has one pixel per device pixel, so the grid lines stay sharp. It has no alpha
        // and isn't cleared, which means drawStaticBackground must cover all of it.
        backgroundImage = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                                       juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), false,
                                       juce::SoftwareImageType());
        juce::Graphics cache (backgroundImage);
        // The factor comes from the rounded image size, not from scale: 801 units at scale 1.25
        // give 1001 pixels, and 1001 / 801 makes the drawing end exactly at the image's edge.
        // Width and height are above zero here because paint() returns earlier for an empty plot.
        cache.addTransform (juce::AffineTransform::scale ((float) backgroundImage.getWidth() / (float) getWidth(),
                                                          (float) backgroundImage.getHeight() / (float) getHeight()));
        drawStaticBackground (cache);
    }
    g.drawImage (backgroundImage, getLocalBounds().toFloat());
}

void SpectrumView::drawStaticBackground (juce::Graphics& g)
{
    const auto tc = kindColour (tab);
    const float x = plotArea.getX(), y = plotArea.getY(), w = plotArea.getWidth();
    const float bottom = plotArea.getBottom(), right = plotArea.getRight();

    g.setGradientFill (juce::ColourGradient (Colour (0xff0d1118), 0.0f, 0.0f, Colour (0xff080a0e), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
    // A radial glow in the tab's colour, centred on the middle of the bottom edge and faded out at
    // a distance of the plot's height.
    g.setGradientFill (juce::ColourGradient (tc.withAlpha (0.05f), x + w * 0.5f, bottom, tc.withAlpha (0.0f),
                                             x + w * 0.5f, y, true));
    g.fillRect (plotArea);

    // Frequency grid and its labels.
    g.setFont (gridFont);
    for (const auto& line : gridLines)
    {
        const float lx = freqToX (line.hz);
        g.setColour (Colour (gridLine).withAlpha (line.decade ? 1.0f : 0.55f));
        g.drawVerticalLine (nearestPixel (lx), y, bottom);
        if (line.label != nullptr)
        {
            g.setColour (Colour (gridLabel));
            g.drawText (line.label, juce::Rectangle<float> (lx - 20.0f, bottom + 2.0f, 40.0f, 14.0f),
                        juce::Justification::centred, false);
        }
    }

    // Level grid of the band scale.
    const float r = dbRange();
    // The step keeps the number of lines moderate: 7 for a range of 6 dB, 9 for 12, 7 for 18 and
    // 11 for 30. Each range is a multiple of its step, so a line falls on 0 dB and the labels are
    // whole numbers.
    const float step = r <= 6.0f ? 2.0f : r <= 12.0f ? 3.0f : 6.0f;
    for (float db = -r; db <= r + 0.01f; db += step)
    {
        const bool zero = std::abs (db) < 0.001f;
        const float ly = dbToY (db);
        g.setColour (zero ? Colour (zeroLine) : Colour (gridLine).withAlpha (0.7f));
        g.drawHorizontalLine (nearestPixel (ly), x, right);
        g.setColour (zero ? tc.withAlpha (0.7f) : Colour (gridLabel));
        g.drawText (levelLabel ((int) db), juce::Rectangle<float> (right - 34.0f, ly - 7.0f, 30.0f, 14.0f),
                    juce::Justification::centredRight, false);
    }
}

// Draws the analyser curves on the spectrum scale, with the output last so that it lies over the
// others. A curve that isn't valid is skipped by drawSpectrum; the masking zones need two valid
// curves and check for themselves.
void SpectrumView::paintSpectra (juce::Graphics& g)
{
    drawSpectrum (g, inputCurve, {}, Colour (inputFill).withAlpha (0.55f), 0.0f);

    if (sidechainCurve.valid)
    {
        if (inputCurve.valid)
        {
            // Masking zones: where input and sidechain are both present and within 9 dB of each other.
            const float bottom = plotArea.getBottom();
            const int n = juce::jmin ((int) inputCurve.levels.size(), (int) sidechainCurve.levels.size(), pointCount);
            // Every second point is enough: points lie about 2 units apart, so strips 4.2 units
            // wide just overlap and leave no gaps.
            for (int k = 0; k < n; k += 2)
            {
                const float a = inputCurve.levels[(size_t) k], b = sidechainCurve.levels[(size_t) k];
                const float difference = std::abs (a - b);
                if (a > -72.0f && b > -72.0f && difference < 9.0f)
                {
                    // The strip starts at the quieter of the two levels and runs to the bottom,
                    // marking the part both signals occupy. tick() extends its repaint area to the
                    // bottom for this reason.
                    const float top = spectrumDbToY (juce::jmin (a, b));
                    // The closer the levels, the stronger the strip: alpha 0.2 at equal levels,
                    // about 0.17 at 3 dB apart, and close to 0.1 just under 9 dB.
                    g.setColour (Colour (sidechainColour).withAlpha (0.1f + 0.1f * (1.0f - difference / 9.0f)));
                    g.fillRect (juce::Rectangle<float> (pointX (k) - 2.0f, top, 4.2f, bottom - top));
                }
            }
        }
        drawSpectrum (g, sidechainCurve, Colour (sidechainColour).withAlpha (0.85f), {}, 1.2f);
    }

    const Colour layer (tab == EditorTab::saturation ? layerPink : layerTeal);
    drawSpectrum (g, layerCurve, layer.withAlpha (0.8f), layer.withAlpha (0.14f), 1.1f);

    if (frozen && frozenCurve.valid)
    {
        drawSpectrum (g, frozenCurve, {}, {}, 0.0f); // brings its paths up to date
        g.setColour (cream.withAlpha (0.45f));
        strokeDashed (g, frozenCurve.openPath, 4.0f, 4.0f, 1.0f);
    }

    // This is the widest analyser line. measureSpectrumMove allows a margin for a width of 1.3, so
    // a wider line needs a larger margin there, or traces of the old line remain.
    drawSpectrum (g, outputCurve, cream.withAlpha (0.78f), cream.withAlpha (0.06f), 1.3f);
}

void SpectrumView::paintOtherKinds (juce::Graphics& g)
{
    if (tab == EditorTab::eq || tab == EditorTab::motion)
        return;

    // What the bands of the other tabs do to the spectrum, as one faint line.
    otherSum.assign ((size_t) pointCount, 0.0f);
    bool any = false;
    for (int b = 0; b < numBands; ++b)
    {
        const int kind = bandKind (b);
        // Bands that belong to the open tab are left to paintBandCurves; bands that are off or
        // bypassed add nothing.
        if (! params.bandOn (b) || isBandBypassed (b) || isTabOfKind (tab, kind))
            continue;
        // Of the remaining bands, those of kinds 0 and 2 count, and those for which
        // isCuttingHarmonics holds, a test of kind and gain together.
        if (! (kind == 0 || kind == 2 || isCuttingHarmonics (b)))
            continue;

        const auto& live = bandCurve (b, true);
        // The values are in dB, so effects in series add up: +3 dB from one band and -1 dB from
        // another give +2 dB. Both sizes limit the loop, so a shorter curve leaves the remaining
        // points unchanged.
        for (size_t i = 0; i < otherSum.size() && i < live.size(); ++i)
            otherSum[i] += live[i];
        any = true;
    }

    if (any)
    {
        curvePath (scratchPath, otherSum, false);
        g.setColour (cream.withAlpha (0.22f));
        strokeRounded (g, scratchPath, 1.2f);
    }
}

// Resamples the engine's 128 resonance readings to one value per display point, lift minus
// reduction in dB. Returns whether any point differs from 0 by more than 0.05 dB, so that a caller
// can skip a flat curve.
bool SpectrumView::resonanceValues (std::vector<float>& out) const
{
    out.resize ((size_t) pointCount);
    const auto& engine = processor.getEngine();
    const auto& lift = engine.meters.resoLift;
    const auto& reduction = engine.meters.resoReduction;
    bool visible = false;

    for (int k = 0; k < pointCount; ++k)
    {
        // The readings are spaced evenly in log frequency from 20 Hz to 20 kHz, each standing for
        // the centre of its slot, hence the - 0.5. At 632.5 Hz the logarithm gives half of the
        // span, so pos is 64 - 0.5 = 63.5: halfway between readings 63 and 64.
        const float pos = 128.0f * std::log (displayFreqs[(size_t) k] / 20.0f) / 6.9077554f - 0.5f;
        const int i = juce::jlimit (0, 127, (int) std::floor (pos));
        // The upper neighbour stops at 127. At 20 kHz pos is 127.5, so i and j are both 127 and
        // the last reading is used; at 20 Hz pos is -0.5, and the limits on i and t select reading
        // 0 alone.
        const int j = juce::jmin (i, 126) + 1;
        const float t = juce::jlimit (0.0f, 1.0f, pos - (float) i);
        const float up = (1.0f - t) * finiteOr (lift[i].load(), 0.0f) + t * finiteOr (lift[j].load(), 0.0f);
        const float down = (1.0f - t) * finiteOr (reduction[i].load(), 0.0f) + t * finiteOr (reduction[j].load(), 0.0f);
        out[(size_t) k] = up - down;
        visible = visible || std::abs (up - down) > 0.05f;
    }
    return visible;
}

// On its own tab this draws the full view with focus handles and a hint; on the others, a faint
// overlay that appears while the suppressor is on and has a visible effect.
void SpectrumView::paintResonance (juce::Graphics& g)
{
    const bool on = params.global (gpResoOn) > 0.5f;
    const float x = plotArea.getX(), y = plotArea.getY(), w = plotArea.getWidth(), h = plotArea.getHeight();
    const float bottom = plotArea.getBottom();
    // Rounded as the grid's zero line is, so the colours change exactly on it. The two clip areas
    // share this row as their border and don't overlap, which lets one closed path be filled twice
    // in different colours.
    const int zeroY = juce::jlimit ((int) y, (int) bottom, nearestPixel (dbToY (0.0f)));
    const juce::Rectangle<int> above ((int) x, (int) y, (int) w, zeroY - (int) y);
    const juce::Rectangle<int> below ((int) x, zeroY, (int) w, (int) bottom - zeroY);

    const auto fillClipped = [&g] (const juce::Path& path, juce::Rectangle<int> clip, const juce::FillType& fill)
    {
        g.saveState();
        g.reduceClipRegion (clip);
        g.setFillType (fill);
        g.fillPath (path);
        g.restoreState();
    };

    if (tab != EditorTab::resonance)
    {
        if (! on || ! resonanceValues (resonanceCurve))
            return;

        curvePath (scratchPath, resonanceCurve, true);
        fillClipped (scratchPath, below, Colour (resoViolet).withAlpha (0.3f));
        fillClipped (scratchPath, above, Colour (liftGreen).withAlpha (0.3f));
        curvePath (scratchPath, resonanceCurve, false);
        g.setColour (Colour (resoViolet).brighter (0.3f).withAlpha (0.8f));
        g.strokePath (scratchPath, juce::PathStrokeType (1.0f));
        g.setColour (Colour (resoViolet).withAlpha (0.9f));
        g.setFont (badgeFont);
        g.drawText ("RESONANCE", juce::Rectangle<float> (x + 8.0f, dbToY (0.0f) + 4.0f, 90.0f, 11.0f),
                    juce::Justification::centredLeft, false);
        return;
    }

    // The RESONANCE tab: what the suppressor turns down (below 0 dB) and lifts (above), then its focus range.
    const auto tc = kindColour (EditorTab::resonance);
    const float r = dbRange();
    // The result is ignored here: on this tab the line is drawn even when flat. While the
    // suppressor is off, zeros replace the readings left from earlier.
    if (on)
        resonanceValues (resonanceCurve);
    else
        resonanceCurve.assign ((size_t) pointCount, 0.0f);

    curvePath (scratchPath, resonanceCurve, true);
    fillClipped (scratchPath, above,
                 juce::ColourGradient (Colour (liftGreen).withAlpha (0.5f), 0.0f, dbToY (r / 2.0f),
                                       Colour (liftGreen).withAlpha (0.1f), 0.0f, dbToY (0.0f), false));
    // Each gradient gains strength away from 0 dB and reaches full colour before the range ends:
    // with a range of 12 dB, at +6 dB above and at -7.2 dB below.
    fillClipped (scratchPath, below,
                 juce::ColourGradient (tc.withAlpha (0.12f), 0.0f, dbToY (0.0f), tc.withAlpha (0.55f), 0.0f,
                                       dbToY (-0.6f * r), false));
    curvePath (scratchPath, resonanceCurve, false);
    g.setColour (cream.withAlpha (on ? 0.9f : 0.3f));
    g.strokePath (scratchPath, juce::PathStrokeType (1.6f));

    for (const auto focus : { gpResoLo, gpResoHi })
    {
        const float fx = freqToX (params.global (focus));
        scratchPath.clear();
        scratchPath.startNewSubPath (fx, y + 4.0f);
        scratchPath.lineTo (fx, bottom);
        g.setColour (tc.withAlpha (0.6f));
        strokeDashed (g, scratchPath, 3.0f, 4.0f, 1.0f);

        const juce::Rectangle<float> handle (fx - 22.0f, bottom - 22.0f, 44.0f, 16.0f);
        g.setColour (Colour (palette::tooltipPanel));
        g.fillRoundedRectangle (handle, 8.0f);
        g.setColour (tc);
        g.drawRoundedRectangle (handle, 8.0f, 1.0f);
        g.setFont (plainFont (juce::Font::bold, 9.5f));
        g.drawText ("FOCUS", handle, juce::Justification::centred, false);
    }

    // The hint gets 18 units of height, or what a low plot leaves under the top margin of 8: a
    // plot 20 high leaves 12.
    const juce::Rectangle<int> hintArea ((int) x, (int) y + 8, (int) w, (int) juce::jmin (h - 8.0f, 18.0f));
    g.setColour (Colour (palette::mutedGrey));
    g.setFont (plainFont (juce::Font::plain, 11.5f));
    if (on)
        g.drawText ("down = ringing frequencies turned down    |    up = weak partials lifted (LIFT)    |    drag FOCUS to set the range",
                    hintArea, juce::Justification::centred, false);
    else
        g.drawText ("RESONANCE is off - switch it on in the card below (adds "
                        + juce::String (processor.getEngine().getResonanceFftSize()) + " samples latency)",
                    hintArea, juce::Justification::centred, false);
}

// Collects everything the band curves depend on into a key, then lets bandLayer paint them through
// drawBandCurves. Whatever drawBandCurves reads has to be in this key, or a change to it may not
// show.
void SpectrumView::paintBandCurves (juce::Graphics& g)
{
    if (tab == EditorTab::resonance)
        return;

    // The curves change only with the bands' responses, what is selected, the tab, the plot and the range.
    auto& key = bandLayer.beginKey();
    key.insert (key.end(), { (float) tabIndex (tab), dbRange(), plotArea.getX(), plotArea.getY(), plotArea.getWidth(),
                             plotArea.getHeight(), (float) pointCount });
    bool anyShown = false;
    for (int b = 0; b < numBands; ++b)
    {
        if (! isBandShown (b))
            continue;
        anyShown = true;
        // This must stay the same test as in drawBandCurves, since emphasis decides which curves
        // are drawn and how strongly.
        const bool emphasised = b == selectedBand || multiSelection.contains (b);
        key.insert (key.end(), { (float) b, (float) bandKind (b), isBandBypassed (b) ? 1.0f : 0.0f, emphasised ? 1.0f : 0.0f });
        // Both responses go in because both are drawn: the live one moves with the signal or
        // motion, the static one also serves bypassed bands.
        for (const bool live : { true, false })
        {
            const auto& curve = bandCurve (b, live);
            key.insert (key.end(), curve.begin(), curve.end());
        }
    }
    // Without a shown band there is no total either, so no line is drawn along 0 dB.
    if (! anyShown)
        return;

    bandLayer.paint (g, getLocalBounds(), juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor()),
                     [this] (juce::Graphics& layer) { drawBandCurves (layer); });
}

// Draws the single bands first and their total over them. The sums are gathered in the same pass,
// live and static apart, and bypassed bands stay out of both.
void SpectrumView::drawBandCurves (juce::Graphics& g)
{
    const auto tc = kindColour (tab);
    liveSum.assign ((size_t) pointCount, 0.0f);
    staticSum.assign ((size_t) pointCount, 0.0f);

    for (int b = 0; b < numBands; ++b)
    {
        if (! isBandShown (b))
            continue;

        const bool bypassed = isBandBypassed (b);
        const auto& live = bandCurve (b, true);
        if (! bypassed)
            for (size_t i = 0; i < liveSum.size() && i < live.size(); ++i)
                liveSum[i] += live[i];

        const bool emphasised = b == selectedBand || multiSelection.contains (b);
        const auto kc = kindColour (bandKind (b));
        // A band's own shape appears when it is selected; on the motion tab every band in use gets
        // one, fainter unless selected.
        if (! bypassed && (emphasised || tab == EditorTab::motion))
        {
            curvePath (scratchPath, live, true);
            g.setColour (kc.withAlpha (emphasised ? 0.2f : 0.07f));
            g.fillPath (scratchPath);
            curvePath (scratchPath, live, false);
            g.setColour (kc.withAlpha (emphasised ? 0.65f : 0.3f));
            g.strokePath (scratchPath, juce::PathStrokeType (1.0f));
        }

        const auto& stat = bandCurve (b, false);
        // A bypassed band shows where it would act, as a dashed static curve, under the same
        // conditions as the shapes above.
        if (! bypassed)
            for (size_t i = 0; i < staticSum.size() && i < stat.size(); ++i)
                staticSum[i] += stat[i];
        else if (emphasised || tab == EditorTab::motion)
        {
            curvePath (scratchPath, stat, false);
            g.setColour (kc.withAlpha (0.5f));
            strokeDashed (g, scratchPath, 3.0f, 4.0f, 1.0f);
        }
    }

    // The motion tab shows its bands one by one, without a total.
    if (tab == EditorTab::motion)
        return;

    bool moving = false;
    // One point more than 0.05 dB apart is enough, and the search ends there. If the static total
    // is +6 dB somewhere and the live one +4.5, the static total is drawn faintly beneath as the
    // resting position.
    for (size_t i = 0; i < liveSum.size() && ! moving; ++i)
        moving = std::abs (liveSum[i] - staticSum[i]) > 0.05f;

    if (moving)
    {
        curvePath (scratchPath, staticSum, false);
        g.setColour (tc.withAlpha (0.35f));
        g.strokePath (scratchPath, juce::PathStrokeType (1.1f));
    }

    curvePath (scratchPath, liveSum, false);
    g.setColour (tc.withAlpha (0.2f));
    // One path is stroked twice, first as a wide glow, then as the line itself. The glow reaches 3
    // units to either side, which belowPlotReach in the view's repaint area has to cover when the
    // curve lies on the bottom edge.
    strokeRounded (g, scratchPath, 6.0f);
    g.setColour (tab == EditorTab::eq ? cream : tc.brighter (0.25f));
    strokeRounded (g, scratchPath, 2.0f);
}

void SpectrumView::paintPitchMarkers (juce::Graphics& g)
{
    const auto& meters = processor.getEngine().meters;
    const float pitch = finiteOr (meters.pitchHz.load(), 0.0f);
    // Written as negated comparisons so that a NaN reading also ends here. buildFrameKey tests the
    // same tab and two switches before it follows the pitch, so the conditions must change
    // together.
    if (tab != EditorTab::harmonics || params.global (gpPfOn) <= 0.5f || params.global (gpLayerOn) <= 0.5f || ! (pitch > 0.0f)
        || ! (finiteOr (meters.pitchConfidence.load(), 0.0f) > 0.3f))
        return;

    const auto tc = kindColour (EditorTab::harmonics);
    const float bottom = plotArea.getBottom(), right = plotArea.getRight();
    const float x0 = freqToX (pitch);
    g.setColour (cream.withAlpha (0.6f));
    g.drawVerticalLine ((int) x0, bottom - 26.0f, bottom);
    g.setFont (lookFont (look, 8.5f));
    g.drawText (formatNote (pitch, false), juce::Rectangle<float> (x0 - 20.0f, bottom - 40.0f, 40.0f, 12.0f),
                juce::Justification::centred, false);

    const float amount = params.global (gpPfAmount);
    // The loop reads this by h - 2, so the order must run from the second harmonic to the sixth.
    const GlobalParam levels[5] = { gpPfH2, gpPfH3, gpPfH4, gpPfH5, gpPfH6 };
    for (int h = 2; h <= 6; ++h)
    {
        const float x = freqToX ((float) h * pitch);
        // Harmonics rise with h, so once one lies past the right edge the rest do too. At a pitch
        // of 5 kHz the fifth, at 25 kHz, ends the loop.
        if (x > right)
            break;
        const float a = params.global (levels[h - 2]) * amount;
        // A level of 0.5 with an amount of 0.8 gives a = 0.4, a bar 24.4 units high with alpha
        // 0.59. At zero a stub of 6 units still marks where the harmonic lies.
        const float height = a * 46.0f + 6.0f;
        g.setColour (tc.withAlpha (juce::jlimit (0.0f, 1.0f, a * 0.6f + 0.35f)));
        g.fillRoundedRectangle (x - 1.5f, bottom - height, 3.0f, height, 1.5f);
    }
}

// Shows how to begin on a tab that has no band yet; a single shown band is enough to remove the
// text. Tabs that are neither a kind nor motion have no hint.
void SpectrumView::paintHints (juce::Graphics& g)
{
    const auto centre = plotArea.getCentre();
    // Boxes are 20 high and raised from the plot's centre. With the centre at y = 200, the title
    // (raised by 30) takes 160 to 180 and the help line (raised by 6) takes 184 to 204.
    const auto box = [centre] (float width, float raise)
    { return juce::Rectangle<float> (width, 20.0f).withCentre (centre).translated (0.0f, -raise); };

    const char* title = nullptr;
    const char* line = nullptr;
    float tracking = 1.5f, width = 700.0f, lineWidth = 760.0f;

    if (isKindTab (tab))
    {
        for (int b = 0; b < numBands; ++b)
            if (isBandShown (b))
                return;
        title = emptyTabHints[tabIndex (tab)][0];
        line = emptyTabHints[tabIndex (tab)][1];
    }
    else if (tab == EditorTab::motion)
    {
        for (int b = 0; b < numBands; ++b)
            if (params.bandOn (b))
                return;
        title = "CLICK TO ADD A MOVING EQ BAND";
        line = "right-click = add a moving HARMONICS / SATURATION / DELAY / REVERB ... band   |   right-click a node = change what it is";
        tracking = 1.3f;
        width = lineWidth = 800.0f;
    }
    else
    {
        return;
    }

    // The analysers move under the hint on every frame: its text is set once per tab and copied.
    const auto area = box (width, 30.0f).getUnion (box (lineWidth, 6.0f)).getSmallestIntegerContainer();
    hintPicture.paint (g, area, tabIndex (tab), [&] (juce::Graphics& picture)
    {
        // The picture's origin is the corner of area, while the boxes are in view coordinates.
        // This shift lets the same boxes serve both for measuring the area and for drawing.
        picture.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
        picture.setColour (kindColour (tab).withAlpha (tab == EditorTab::motion ? 1.0f : 0.9f));
        picture.setFont (lookFont (look, 11.0f));
        drawTrackedText (picture, title, juce::Justification::centred, box (width, 30.0f), tracking);
        picture.setColour (Colour (palette::mutedGrey).withAlpha (0.9f));
        picture.setFont (plainFont (juce::Font::plain, 12.5f));
        picture.drawText (line, box (lineWidth, 6.0f), juce::Justification::centred, false);
    });
}
} // namespace ui
