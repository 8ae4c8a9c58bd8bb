/*
 * Draws the band nodes of the spectrum display and works out where they and their sustain diamonds
 * sit. paintNodes goes through the bands in index order and hands the shown ones to paintNode,
 * which works from back to front: live markers and guide lines first, then the halo, the disc with
 * its number, the bypass slash and the badge. The mouse code uses the same position methods, so
 * what is drawn and what can be grabbed stay in step. Painting only reads parameters and engine
 * meters; the one state it writes is the cached badge text.
 */
#include "ui/display/SpectrumView.h"

#include "engine/filter/BandFilterTypes.h"
#include "engine/stages/SaturationShapes.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/ValueTexts.h"

namespace ui
{
namespace
{
using juce::Colour;

const Colour cream (palette::cream);
constexpr uint32_t bypassRed = 0xffd9674e, motionGreen = 0xff93dc6c;
} // namespace

// The node's height is normally the band's gain. A cut-like type of kind 0 uses its filter
// response at f instead, and the result stays 9 px inside the plot's top and bottom.
juce::Point<float> SpectrumView::nodePosition (int band) const
{
    const float f = bandFrequency (band, true);
    float value = params.band (band, bpGain);

    if (bandKind (band) == 0 && isCutLikeType (params.bandInt (band, bpType)))
    {
        // A cut, notch or band pass sits on its own response at its frequency.
        const double sr = processor.getCurrentSampleRate();
        const float r = dbRange();
        // finiteOr runs before the clamp, so a NaN or infinite response counts as 0 dB. A sample
        // rate that is not finite and positive falls back to 48000.
        value = juce::jlimit (-r, r, finiteOr (filterResponseDb (bandFilterSpec (band, false), f,
                                                                 std::isfinite (sr) && sr > 0.0 ? sr : 48000.0),
                                               0.0f));
    }

    return { freqToX (f), pinned (dbToY (value), plotArea.getY() + 9.0f, plotArea.getBottom() - 9.0f) };
}

// The diamond sits 16 px right of the node, at the height of the sustain value, so it follows the
// node sideways but moves up and down on its own.
juce::Point<float> SpectrumView::sustainPosition (int band) const
{
    return { nodePosition (band).x + 16.0f,
             pinned (dbToY (params.band (band, bpSus)), plotArea.getY() + 7.0f, plotArea.getBottom() - 7.0f) };
}

// Hit test for the diamonds, within 9 px (81 is the squared distance). The lowest band index wins
// when several overlap, and -1 means no hit.
int SpectrumView::sustainAt (juce::Point<float> p) const
{
    if (tab != EditorTab::transient)
        return -1;
    for (int b = 0; b < numBands; ++b)
        if (isBandShown (b) && sustainPosition (b).getDistanceSquaredFrom (p) < 81.0f)
            return b;
    return -1;
}

void SpectrumView::paintNodes (juce::Graphics& g)
{
    // The resonance tab shows no nodes, only its own content.
    if (tab == EditorTab::resonance)
        return;
    for (int b = 0; b < numBands; ++b)
        if (isBandShown (b))
            paintNode (g, b);
}

void SpectrumView::paintNode (juce::Graphics& g, int band)
{
    const auto& meters = processor.getEngine().meters;
    const auto node = nodePosition (band);
    const auto kc = kindColour (bandKind (band));
    const int kind = bandKind (band);
    const bool active = band == hoverBand || band == dragBand;
    const bool selected = band == selectedBand;
    const bool bypassed = isBandBypassed (band);
    const float rn = selected ? 10.5f : 9.0f;
    const float top = plotArea.getY(), bottom = plotArea.getBottom(), right = plotArea.getRight();
    const float gain = params.band (band, bpGain);
    // Meter values pass through finiteOr before they become coordinates, so a non-finite reading
    // is drawn at 0 dB.
    const float liveGainY = pinned (dbToY (finiteOr (meters.liveGainDb[band].load(), 0.0f)), top, bottom);

    // Harmonic markers: where the band's overtones land and how strong they are.
    if ((kind == 1 || kind == 3) && tab != EditorTab::motion && params.global (gpLayerOn) > 0.5f && gain > 0.05f && ! bypassed)
    {
        const float rms = finiteOr (meters.harmonicRms[band].load(), 0.0f);
        // Maps -66 dB to 0 and -12 dB to 1. The 1.0e-9 floor keeps log10 away from zero when the
        // band is silent.
        const float level = (20.0f * std::log10 (juce::jmax (rms, 1.0e-9f)) + 66.0f) / 54.0f;
        const float height = level < 0.0f ? 0.0f : juce::jmin (level, 1.0f) * 46.0f;
        const float amount = juce::jlimit (0.0f, 1.25f, gain / 24.0f);
        // The measured level sets the height, the gain scales it from 35 to 100 percent, and 8 px
        // always remain. An rms of 0.01 is -40 dB, so level is 0.48 and height 22 px; a gain of 12
        // gives 0.675 * 22 + 8, about 23 px.
        const float length = (juce::jmin (amount, 1.0f) * 0.65f + 0.35f) * height + 8.0f;
        const float liveFreq = finiteOr (meters.liveFreqHz[band].load(), 0.0f);
        // A live frequency of zero or below counts as no reading, and the parameter's frequency is
        // used.
        const float f = liveFreq > 0.0f ? liveFreq : params.band (band, bpFreq);
        const int flavour = juce::jlimit (0, numHarmonicFlavours - 1, params.bandInt (band, bpHmode));

        for (int h = 2; h <= 6; ++h)
        {
            const float x = freqToX ((float) h * f);
            // Higher harmonics lie further right, so the first one past the edge ends the loop.
            if (x > right - 4.0f)
                break;
            // Kind 1 takes its weights from the flavour table, where column 0 is harmonic 2. Kind
            // 3 uses a fixed falloff: 1 for harmonic 2, about 0.57 for harmonic 3.
            const float weight = kind == 1 ? harmonicFlavours[flavour][h - 2] : 1.0f / std::pow ((float) (h - 1), 0.8f);
            if (weight <= 0.001f)
                continue;

            const float barTop = node.y - weight * length;
            g.setColour (kc.withAlpha (0.1f));
            g.drawVerticalLine ((int) x, barTop, bottom);
            g.setGradientFill (juce::ColourGradient (kc.brighter (0.3f).withAlpha (0.95f), x, barTop,
                                                     kc.withAlpha (0.25f), x, node.y + 4.0f, false));
            g.fillRoundedRectangle (x - 1.4f, barTop, 2.8f, weight * length, 1.4f);
            g.setColour (kc.brighter (0.4f));
            g.fillEllipse (x - 2.6f, barTop - 2.6f, 5.2f, 5.2f);
        }
    }

    // Dynamics: the range the gain may move through, and where it is now.
    if (kind == 0 && params.band (band, bpDyn) != 0.0f && ! isCutLikeType (params.bandInt (band, bpType)))
    {
        // Both ends are pinned to the plot before the height is taken. The dynamics amount may be
        // negative, hence the min and the abs: gain 3 with -6 spans +3 to -3 dB.
        const float y1 = pinned (dbToY (gain), top, bottom);
        const float y2 = pinned (dbToY (gain + params.band (band, bpDyn)), top, bottom);
        g.setColour (kc.withAlpha (0.35f));
        g.fillRoundedRectangle (node.x - 2.0f, juce::jmin (y1, y2), 4.0f, std::abs (y2 - y1), 2.0f);
        g.setColour (kc);
        g.drawEllipse (node.x - 4.0f, liveGainY - 4.0f, 8.0f, 8.0f, 1.5f);
    }

    // Transient bands: the sustain diamond beside the attack node, and the live attack gain.
    if (kind == 2 && tab == EditorTab::transient)
    {
        const auto diamond = sustainPosition (band);
        g.setColour (kc.withAlpha (0.35f));
        g.drawLine ({ node, diamond }, 1.0f);

        // Two triangles that share the horizontal diagonal form the diamond, so the stroke below
        // also draws a line across its middle.
        juce::Path shape;
        shape.addTriangle (diamond.x - 6.0f, diamond.y, diamond.x, diamond.y - 6.0f, diamond.x + 6.0f, diamond.y);
        shape.addTriangle (diamond.x - 6.0f, diamond.y, diamond.x, diamond.y + 6.0f, diamond.x + 6.0f, diamond.y);
        g.setColour (Colour (0xff10141b));
        g.fillPath (shape);
        // sustainAt returns the lowest band in reach, so another result at this diamond's own
        // centre means a lower band would take the press. Such a diamond is drawn fainter unless
        // it is being dragged.
        const bool covered = sustainAt (diamond) != band;
        const bool dragging = dragMode == 2 && dragBand == band;
        g.setColour (kc.withAlpha (covered && ! dragging ? 0.8f : 1.0f));
        g.strokePath (shape, juce::PathStrokeType (1.4f));

        g.setColour (kc.withAlpha (0.9f));
        g.fillEllipse (node.x - 3.0f, liveGainY - 3.0f, 6.0f, 6.0f);
    }

    // A band that follows a note.
    if (params.bandInt (band, bpTrack) != 0)
    {
        juce::Path line, dashed;
        line.startNewSubPath (node.x, top);
        line.lineTo (node.x, bottom);
        const float dashes[2] = { 2.0f, 4.0f };
        // Dashes of 2 px with gaps of 4 px. The result is already an outline, so it is filled, not
        // stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (cream.withAlpha (0.3f));
        g.fillPath (dashed);
    }

    // The motion arc: how far the band's motion has taken it.
    if (tab == EditorTab::motion && params.band (band, bpMot) > 0.001f)
    {
        const float motion = finiteOr (meters.motionFactor[band].load(), 0.0f);
        // A full circle stands for a motion of 1. Below 0.02 the arc stays at 2 percent of the
        // circle (0.1257 rad), so a moving band always shows a mark.
        const float angle = motion < 0.02f ? 0.12566371f : juce::MathConstants<float>::twoPi * juce::jmin (motion, 1.0f);
        juce::Path arc;
        arc.addCentredArc (node.x, node.y, rn + 5.0f, rn + 5.0f, 0.0f, 0.0f, angle, true);
        g.setColour (Colour (motionGreen));
        g.strokePath (arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Painted before the disc, which covers its middle and leaves a 6 px halo.
    if (selected || active)
    {
        g.setColour (kc.withAlpha (selected ? 0.25f : 0.14f));
        g.fillEllipse (node.x - rn - 6.0f, node.y - rn - 6.0f, 2.0f * (rn + 6.0f), 2.0f * (rn + 6.0f));
    }
    // The ring marks the other members of a group; the selected band itself is told apart by its
    // larger, filled disc.
    if (! selected && multiSelection.contains (band))
    {
        g.setColour (cream.withAlpha (0.75f));
        g.drawEllipse (node.x - rn - 4.0f, node.y - rn - 4.0f, 2.0f * (rn + 4.0f), 2.0f * (rn + 4.0f), 1.2f);
    }

    // The node itself, dimmed while bypassed.
    if (bypassed)
    {
        // The layer covers only the node, not the whole clip.
        g.saveState();
        // The 2 px margin on each side leaves room for the outline. saveState and
        // beginTransparencyLayer must be undone in reverse order after the number is drawn.
        g.reduceClipRegion (juce::Rectangle<float> (2.0f * rn + 4.0f, 2.0f * rn + 4.0f).withCentre (node).getSmallestIntegerContainer());
        g.beginTransparencyLayer (0.45f);
    }

    const auto circle = juce::Rectangle<float> (2.0f * rn, 2.0f * rn).withCentre (node);
    if (selected)
        g.setGradientFill (juce::ColourGradient (kc.brighter (0.35f), 0.0f, node.y - rn, kc.darker (0.25f), 0.0f,
                                                 node.y + rn, false));
    else
        g.setGradientFill (juce::ColourGradient (Colour (0xff1c222d), 0.0f, node.y - rn, Colour (0xff0c0f14), 0.0f,
                                                 node.y + rn, false));
    g.fillEllipse (circle);
    g.setColour (selected ? cream : kc.withAlpha (active ? 1.0f : 0.85f));
    g.drawEllipse (circle, 1.6f);

    g.setColour (selected ? Colour (0xff12100a) : cream);
    g.setFont (numberFont);
    g.drawText (bandNumberText (band), circle, juce::Justification::centred, false);

    if (bypassed)
    {
        g.endTransparencyLayer();
        g.restoreState();
        // Drawn after the layer has ended, so the slash keeps its full strength over the dimmed
        // node.
        g.setColour (Colour (bypassRed));
        g.drawLine (node.x - 0.8f * rn, node.y + 0.8f * rn, node.x + 0.8f * rn, node.y - 0.8f * rn, 1.6f);
    }

    // Badge of tags: attack or sustain target, placement, sidechain key, motion.
    if (kind == 0 || kind == 1 || kind == 3)
    {
        const int target = params.bandInt (band, bpTarget);
        const int place = params.bandInt (band, bpPlace);
        // A sidechain key is tagged only while the band has a dynamics amount.
        const bool keyed = params.band (band, bpSc) > 0.5f && params.band (band, bpDyn) != 0.0f;
        const bool moving = params.band (band, bpMot) > 0.001f && tab != EditorTab::motion;
        // Packs everything the badge shows into one number, with a digit each for target and
        // place. Target 2, place 3, keyed and not moving gives 232, shown as "SUS L SC". A new tag
        // must be added to this code too, or the cached text will not change with it.
        const int code = juce::jlimit (0, 3, target) * 100 + juce::jlimit (0, 9, place) * 10 + (keyed ? 2 : 0) + (moving ? 1 : 0);

        // The strings are rebuilt only when the code changes, not on every paint.
        if (code != badgeCodes[band])
        {
            juce::StringArray tags;
            if (target == 1)
                tags.add ("ATK");
            else if (target == 2)
                tags.add ("SUS");
            if (place >= 1 && place <= 4)
                tags.add (juce::String::charToString ("S M S L R"[2 * place]));
            if (keyed)
                tags.add ("SC");
            if (moving)
                tags.add ("MOT");
            badgeTexts[band] = tags.joinIntoString (" ");
            badgeCodes[band] = code;
        }

        if (badgeTexts[band].isNotEmpty())
        {
            g.setColour (cream.withAlpha (0.7f));
            g.setFont (badgeFont);
            g.drawText (badgeTexts[band], juce::Rectangle<float> (node.x - 40.0f, node.y + rn + 3.0f, 80.0f, 11.0f),
                        juce::Justification::centred, false);
        }
    }
}
} // namespace ui
