/*
 * Paints the editor's background, title and two bottom panels, and gathers the live texts and band
 * entries they show. panelReadouts() takes one snapshot for the current tab; tick() uses it to
 * decide whether a panel needs repainting, and paint() draws from a snapshot of its own. Both
 * compare against shownPanels, which tick() updates. When paint() finds newer content than that,
 * it sets a stale flag for the next slow refresh to clear. On the five tabs with band lists,
 * paint() hands the entries to paintBandList().
 */
#include "ui/root/QuorvaneUI.h"

#include "processor/params/ParameterLayout.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/widgets/GradientBands.h"
#include "ui/root/PanelContent.h"
#include "ui/widgets/ValueTexts.h"

namespace ui
{
namespace
{
// The list of bands on the TRANSIENT to REVERB tabs: up to eight cards in four columns of two, each with
// the band's number, frequency and level bar; a hint when no band of the tab's kind is on.
void paintBandList (juce::Graphics& g, const juce::Array<panel::BandEntry>& entries, CachedText* labels, EditorTab tab,
                    juce::Rectangle<int> leftPanel, juce::Colour tabColour)
{
    // On the SATURATION tab the list starts 310 px further right. The widths taken off (338 and
    // 28) are the left inset plus a 14 px right margin, so an 828 px panel leaves 800 px, four
    // columns of 200 px, or 490 px on SATURATION.
    const bool saturation = tab == EditorTab::saturation;
    const float x0 = (float) leftPanel.getX() + (saturation ? 324.0f : 14.0f);
    const float y0 = (float) leftPanel.getY() + 34.0f;
    const float usable = (float) juce::jmax (0, leftPanel.getWidth() - (saturation ? 338 : 28));
    const float column = usable / 4.0f;

    const auto labelFont = plainFont (juce::Font::bold, 11.0f);
    for (int n = 0; n < entries.size(); ++n)
    {
        const auto [band, level, freq] = entries[n];
        // Fills downwards first: integer division gives the column and the remainder gives the
        // row. Entry 5 goes to column 2, row 1, at x0 + 2 * column and y0 + 38. Entry 8 would
        // start a fifth column beyond the usable width, so the list must hold at most eight.
        const float x = x0 + (float) (n / 2) * column, y = y0 + (float) (n % 2) * 38.0f;

        g.setColour (juce::Colour (palette::field));
        g.fillRoundedRectangle (x, y, column - 12.0f, 32.0f, 5.0f);
        g.setColour (tabColour);
        g.fillEllipse (x + 7.0f, y + 7.0f, 6.0f, 6.0f);

        g.setColour (juce::Colour (palette::cream));
        g.setFont (labelFont);
        // The cached text is chosen by band number, not by list position, so labels needs a slot
        // for each band number that can appear. The capture [band = band] makes a copy because
        // C++17 does not let a lambda capture a structured binding directly.
        const auto& label = labels[band].get (freq, [band = band] (float hz)
                                              { return bandNumberText (band) + "  " + formatFrequency (hz); });
        g.drawText (label, juce::Rectangle<float> (x + 18.0f, y, juce::jmax (0.0f, column - 30.0f), 18.0f),
                    juce::Justification::centredLeft, true);

        // Inset 7 px from both sides of the card: the card is column - 12 wide and the track
        // column - 26.
        const juce::Rectangle<float> track (x + 7.0f, y + 21.0f, juce::jmax (0.0f, column - 26.0f), 5.0f);
        g.setColour (juce::Colour (0xff0a0d12));
        g.fillRoundedRectangle (track, 2.0f);
        g.setColour (tabColour);
        // The level is a fraction of the track: on a 174 px track, 0.25 fills 43.5 px. Negative
        // levels draw nothing; the upper end is not limited here, so entries must stay at or below
        // 1.
        g.fillRoundedRectangle (track.withWidth (juce::jmax (0.0f, level * track.getWidth())), 2.0f);
    }

    // Set even when the list has entries, because paint() draws "overtone layer" right after this
    // call with whatever font and colour are left. Inside the condition, that text would come out
    // in the bold label font and the tab's colour.
    g.setFont (plainFont (juce::Font::plain, 11.5f));
    g.setColour (juce::Colour (palette::mutedGrey));
    if (entries.isEmpty())
        g.drawFittedText (panel::emptyListHint (tab),
                          juce::Rectangle<float> (x0, y0, usable, (float) juce::jmax (24, leftPanel.getHeight() - 20) - 24.0f)
                              .toNearestInt(),
                          juce::Justification::centredLeft, 3);
}
} // namespace

// Used by both tick() and paint(), so the comparison and the drawing follow the same rules.
// Anything live that paint() draws in the panels as text must be added here, or a change in it
// will not cause a repaint.
panel::Readouts QuorvaneUI::panelReadouts()
{
    panel::Readouts shown;
    shown.tab = tabIndex (currentTab);
    const auto& meters = processor.getEngine().meters;
    switch (currentTab)
    {
        case EditorTab::eq:
            // The cream flag in a readout picks its colour in paint(): cream when set, grey
            // otherwise. Lines built here with false stay grey.
            shown.first = panel::referenceLine (processor.isReferenceLoading(), processor.hasMatchReference(), referenceName (processor));
            shown.second = { panel::learntText (processor.capturedSeconds()), false };
            break;
        case EditorTab::harmonics:
            shown.first = { panel::layerLevelText (meters.layerRms.load()), false };
            shown.second = panel::pitchLine (view.params.global (gpPfOn) > 0.5f, meters.pitchHz.load(), meters.pitchConfidence.load());
            break;
        case EditorTab::resonance:
            shown.first = { panel::resonanceText (view.params.global (gpResoOn) > 0.5f, meters.resoActivity.load()), false };
            break;
        // This tab's line is fixed text drawn by paint(), so there is nothing to gather.
        case EditorTab::motion: break;
        case EditorTab::transient:
        case EditorTab::saturation:
        case EditorTab::width:
        case EditorTab::delay:
        case EditorTab::reverb: shown.bands = panel::bandList (processor, view.params, currentTab); break;
    }
    shown.autoGain = panel::autoGainText (processor);
    return shown;
}

// Background, logo and title, the two bottom panels with their titles and the live content of the left
// panel for the tab, and the auto-gain readout. The panel content is repainted on the slow refresh.
void QuorvaneUI::paint (juce::Graphics& g)
{
    const auto shown = panelReadouts();
    // A paint may cover just part of a panel. If that part shows a new value and the value then
    // returns to the one in shownPanels, tick() would see no difference and leave the panel mixed.
    // The flag forces a full panel repaint, and the "or" keeps an earlier mark until tick() clears
    // it.
    leftPanelStale = leftPanelStale || (g.clipRegionIntersects (leftPanel) && ! shown.sameLeft (shownPanels));
    rightPanelStale = rightPanelStale || (g.clipRegionIntersects (rightPanel) && ! shown.sameRight (shownPanels));

    // The vertical background gradient from 0xff11161e to 0xff0a0d12, resolved once into bands.
    static const GradientBands background (juce::Colour (0xff11161e), juce::Colour (0xff0a0d12), designHeight);
    // Drawn first because everything below paints over it. The static bands are built on the first
    // paint and shared by all editors in the process.
    background.fill (g, 0, 0, designWidth);

    const auto tabColour = kindColour (currentTab);
    // The test also protects the division by the logo's height. The title and subtitle depend on
    // it too, as their positions follow from the logo's width.
    if (logo.isValid())
    {
        // Keeps the logo's proportions at a height of 24 px: a 512 x 256 image becomes 48 px wide,
        // and the title starts at x = 78.
        const float w = 24.0f * (float) logo.getWidth() / (float) logo.getHeight();
        g.drawImage (logo, { 16.0f, 14.0f, w, 24.0f }, juce::RectanglePlacement::centred);
        g.setColour (juce::Colour (palette::cream));
        g.setFont (lookFont (look, 19.0f));
        drawTrackedText (g, "QUORVANE", juce::Justification::left, { w + 30.0f, 10.0f, 220.0f, 32.0f }, 2.2f);
        g.setColour (tabColour.withAlpha (0.9f));
        g.setFont (lookFont (look, 7.5f));
        drawTrackedText (g, "ADAPTIVE HARMONIC EQ", juce::Justification::left, { w + 32.0f, 34.0f, 220.0f, 12.0f }, 1.4f);
    }

    for (const auto& panel : { leftPanel, rightPanel })
    {
        const auto r = panel.toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151b25), 0.0f, r.getY(),
                                                 juce::Colour (0xff10141b), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 9.0f);
        g.setColour (juce::Colour (palette::hairline));
        // The half-pixel inset centres the 1 px line on whole pixels, so it stays sharp and inside
        // the panel.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                                juce::jmax (0.0f, r.getHeight() - 1.0f), 9.0f, 1.0f);
    }

    const auto left = leftPanel.toFloat();
    const auto right = rightPanel.toFloat();
    g.setColour (tabColour.withAlpha (0.7f));
    g.fillRoundedRectangle (left.getX() + 14.0f, left.getY(), 48.0f, 2.0f, 1.0f);

    // Titles; on HARMONICS and RESONANCE the title starts right of the ON pill.
    g.setColour (juce::Colour (palette::cream));
    g.setFont (lookFont (look, 9.5f));
    const float titleInset = (currentTab == EditorTab::harmonics || currentTab == EditorTab::resonance) ? 66.0f : 14.0f;
    drawTrackedText (g, panel::title (currentTab), juce::Justification::left,
                     { left.getX() + titleInset, left.getY() + 9.0f, 260.0f, 22.0f }, 1.6f);
    drawTrackedText (g, "OUTPUT", juce::Justification::left, { right.getX() + 12.0f, right.getY() + 9.0f, 200.0f, 22.0f },
                     1.6f);

    // Starting font and colour for all the cases below. Several draw without setting a colour, so
    // a change here shows on those tabs too.
    g.setFont (plainFont (juce::Font::plain, 11.5f));
    g.setColour (juce::Colour (palette::mutedGrey));
    const auto grey = juce::Colour (palette::mutedGrey), cream = juce::Colour (palette::cream);
    const auto leftAligned = juce::Justification::centredLeft;

    switch (currentTab)
    {
        case EditorTab::eq:
        {
            g.setColour (shown.first.cream ? cream : grey);
            g.drawText (shown.first.text, juce::Rectangle<float> (left.getX() + 180.0f, left.getY() + 9.0f, 420.0f, 22.0f),
                        leftAligned, true);
            g.setColour (grey);
            g.drawText (shown.second.text, juce::Rectangle<float> (left.getRight() - 230.0f, left.getY() + 9.0f, 216.0f, 22.0f),
                        juce::Justification::centredRight, true);
            // Starts 334 px into the panel and ends 14 px before its right edge, since 334 + width
            // - 28 - 320 = width - 14.
            g.drawFittedText ("MATCH writes EQ bands that move this track toward the reference. Pick a reference, "
                              "play this track a few seconds, press MATCH.",
                              { leftPanel.getX() + 334, leftPanel.getY() + 72, juce::jmax (0, leftPanel.getWidth() - 28) - 320, 36 },
                              leftAligned, 2);
            break;
        }
        case EditorTab::harmonics:
        {
            g.drawText (shown.first.text, juce::Rectangle<float> (left.getX() + 238.0f, left.getY() + 9.0f, 90.0f, 22.0f),
                        leftAligned, true);
            g.setColour (shown.second.cream ? cream : grey);
            // Taking the position from the pill keeps the text beside it when the layout moves.
            // This needs the pill's bounds to be in this component's coordinates.
            const auto pill = followPitchPill.getBounds();
            g.drawText (shown.second.text, juce::Rectangle<int> (pill.getRight() + 12, pill.getY(), 220, 24), leftAligned, true);
            break;
        }
        case EditorTab::resonance:
        {
            const auto pill = resoListenPill.getBounds();
            g.drawText (shown.first.text, juce::Rectangle<int> (pill.getRight() + 14, pill.getY(), 160, 22), leftAligned, true);
            break;
        }
        case EditorTab::motion:
            g.drawText ("click the display to add a moving band  |  click a node or a lane to edit its pattern",
                        juce::Rectangle<float> (left.getX() + 120.0f, left.getY() + 9.0f, 560.0f, 22.0f), leftAligned, true);
            break;
        case EditorTab::transient:
        case EditorTab::saturation:
        case EditorTab::width:
        case EditorTab::delay:
        case EditorTab::reverb:
            paintBandList (g, shown.bands, bandListLabels, currentTab, leftPanel, tabColour);
            if (currentTab == EditorTab::saturation)
            {
                const auto pill = satSoloPill.getBounds();
                g.drawText ("overtone layer", juce::Rectangle<int> (pill.getRight() + 10, pill.getY(), 120, 24),
                            leftAligned, true);
            }
            break;
    }

    if (shown.autoGain.isNotEmpty())
    {
        // The HARMONICS case can leave cream as the current colour, so grey is set again.
        g.setColour (grey);
        g.drawText (shown.autoGain, juce::Rectangle<float> (right.getRight() - 96.0f, right.getY() + 9.0f, 86.0f, 22.0f),
                    juce::Justification::centredRight, true);
    }
}
} // namespace ui
