/*
 * Paints the controls of the interface and supplies their fonts and colours. The constructor loads
 * the typeface and fills the colour table; after that JUCE calls the draw methods, which read a
 * component's state and the properties set on it (accent, bipolar, tab, status, flat, preset) to
 * choose a style. A button's background and its text are drawn by two separate methods that each
 * test tab and status, so a change to one of these styles usually touches both. Arc and button
 * outlines go through two members that live as long as the Look.
 */
#include "ui/widgets/Look.h"

#include "ui/widgets/Palette.h"

#include <BinaryData.h>

#include <cmath>

namespace ui
{
namespace
{
using namespace palette;

juce::Colour c (uint32_t argb) { return juce::Colour (argb); }

bool flag (const juce::Component& comp, const juce::Identifier& name)
{
    return (bool) comp.getProperties().getWithDefault (name, false);
}

// The point at angle a (clockwise from 12 o'clock) and distance d from (cx, cy).
juce::Point<float> polar (float cx, float cy, float a, float d)
{
    // With a = pi / 2 this is (cx + d, cy), due right; the cosine is subtracted because y grows
    // downwards.
    return { cx + d * std::sin (a), cy - d * std::cos (a) };
}

void strokeArc (juce::Graphics& g, StrokeOutlines& outlines, float cx, float cy, float r, float from, float to,
                float thickness)
{
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The list names every number that shapes the outline, and the colour isn't among them because
    // g already holds it. A new number that alters the arc or the stroke belongs in the list too,
    // or an outline kept for other values could be drawn.
    g.fillPath (outlines.get (g, { cx, cy, r, from, to, thickness }, stroke,
                              [&] (juce::Path& arc) { arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true); }));
}

// Graphics::drawRoundedRectangle with its outline kept between paints.
void drawRoundedOutline (juce::Graphics& g, StrokeOutlines& outlines, juce::Rectangle<float> r, float corner,
                         float thickness)
{
    g.fillPath (outlines.get (g, { r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, thickness },
                              juce::PathStrokeType (thickness), [&] (juce::Path& p) { p.addRoundedRectangle (r, corner); }));
}

void fillCircle (juce::Graphics& g, float cx, float cy, float r)
{
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
}
} // namespace

Look::Look()
{
    michroma = juce::Typeface::createSystemTypefaceFor (BinaryData::MichromaRegular_ttf,
                                                        (size_t) BinaryData::MichromaRegular_ttfSize);

    const auto goldAt22 = c (gold).withAlpha (0.22f);
    const std::pair<int, juce::Colour> colourTable[] = {
        { juce::PopupMenu::backgroundColourId, c (panel) },
        { juce::PopupMenu::highlightedBackgroundColourId, goldAt22 },
        { juce::PopupMenu::textColourId, c (lightText) },
        { juce::PopupMenu::highlightedTextColourId, c (cream) },
        { juce::ComboBox::textColourId, c (lightText) },
        { juce::ComboBox::backgroundColourId, c (field) },
        { juce::ComboBox::outlineColourId, c (hairline) },
        { juce::ComboBox::arrowColourId, c (gold) },
        { juce::TooltipWindow::backgroundColourId, c (tooltipPanel) },
        { juce::TooltipWindow::textColourId, c (lightText) },
        { juce::ToggleButton::textColourId, c (lightText) },
        { juce::ToggleButton::tickColourId, c (gold) },
        { juce::ToggleButton::tickDisabledColourId, c (mutedGrey) },
        { juce::TextEditor::backgroundColourId, c (field) },
        { juce::TextEditor::textColourId, c (lightText) },
        { juce::TextEditor::outlineColourId, c (hairline) },
        { juce::TextEditor::focusedOutlineColourId, c (gold) },
        { juce::AlertWindow::backgroundColourId, c (panel) },
        { juce::AlertWindow::textColourId, c (lightText) },
        { juce::AlertWindow::outlineColourId, c (hairline) },
        { juce::TextButton::buttonColourId, c (field) },
        { juce::TextButton::textColourOffId, c (lightText) },
    };
    for (const auto& [id, colour] : colourTable)
        setColour (id, colour);
}

Look::~Look()
{
    michroma = nullptr;
}

juce::Font lookFont (const Look& look, float height)
{
    return juce::Font (look.typeface()).withHeight (height);
}

juce::Font plainFont (int styleFlags, float height)
{
    return juce::Font (height, styleFlags);
}

juce::Colour accentOf (const juce::Component& comp, juce::Colour fallback)
{
    // The colour is stored as a signed int, so an opaque one is negative: 0xffe1b062 is kept as
    // -1986462. Casting through int and then uint32_t brings back the same bits.
    if (const auto* value = comp.getProperties().getVarPointer (props::accent))
        return juce::Colour ((uint32_t) (int) *value);
    return fallback;
}

void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Justification justification,
                      juce::Rectangle<float> area, float tracking)
{
    const auto& font = g.getCurrentFont();
    juce::GlyphArrangement whole;
    whole.addLineOfText (font, text, 0.0f, 0.0f);
    const float natural = whole.getNumGlyphs() > 0 ? whole.getGlyph (whole.getNumGlyphs() - 1).getRight() : 0.0f;

    const int n = text.length();
    // Tracking lies between characters, not after the last: 5 characters 40 wide with 0.5 tracking
    // make 42, which centres at x = 29 in an area from 0 to 100.
    const float total = natural + (n >= 2 ? (float) (n - 1) * tracking : 0.0f);

    float x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getX() + area.getWidth() / 2.0f - total / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getX() + area.getWidth() - total;

    // The baseline lies on a whole unit, and a fifth of a physical pixel below it. The renderer puts a glyph
    // on the physical row nearest its baseline, counted from the top of the area being repainted, and rounds a
    // tie to the even row: at 1.5x, where every odd unit falls on half a pixel, the same text would land one
    // row apart in a repaint of part of the window and in a repaint of all of it.
    const float offTie = 0.2f / juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // Ascent 8 and descent 2 in an area from 0 to 16 give 8 + 4 - 1 = 11, plus 0.2 at scale 1 or
    // 0.1 at scale 2. Adding offTie before the rounding would lose it.
    const float baseline = (float) juce::roundToInt (area.getY() + area.getHeight() / 2.0f + font.getAscent() / 2.0f
                                                     - font.getDescent() / 2.0f) + offTie;

    // Each character is laid out on its own at (round(x), baseline) and advances x by its own width plus
    // the tracking; the characters are gathered into one arrangement and drawn at once.
    juce::GlyphArrangement glyphs;
    for (int i = 0; i < n; ++i)
    {
        const int first = glyphs.getNumGlyphs();
        // Only the drawn position is rounded while x keeps its fraction, so errors don't add up:
        // steps of 6.8 from 10 are placed at 10, 17 and 24.
        glyphs.addLineOfText (font, juce::String::charToString (text[i]), (float) juce::roundToInt (x), baseline);
        const int count = glyphs.getNumGlyphs() - first;
        // The true makes the box count whitespace, so a space moves x by its own width; a
        // character that yields no glyph adds only the tracking.
        x += (count > 0 ? glyphs.getBoundingBox (first, count, true).getWidth() : 0.0f) + tracking;
    }
    glyphs.draw (g);
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                             float startAngle, float endAngle, juce::Slider& slider)
{
    // The layers below are painted back to front, so their order matters. The 2 unit margin leaves
    // room for the track, whose dark edge ends half a unit outside radius.
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const float cx = area.getCentreX(), cy = area.getCentreY();
    // A 75 x 75 slider has radius 35.5, so tw = 4.26, ar = 32.87 and fr = 24.85. The floor of 2.6
    // applies below a radius of about 21.7.
    const float tw = juce::jmax (0.12f * radius, 2.6f);
    const float ar = radius - tw / 2.0f - 0.5f;
    const float fr = 0.7f * radius;

    const bool enabled = slider.isEnabled();
    const auto arcColour = enabled ? accentOf (slider, c (gold)) : c (mutedGrey).withAlpha (0.6f);
    const bool hovered = slider.isMouseOverOrDragging (false);

    // 1. drop shadow under the face
    g.setColour (juce::Colours::black.withAlpha (0.1f));
    // Four discs of 10% black, each smaller and higher than the last, add up to a soft edge: the
    // rim gets one layer, the middle all four, about 34%.
    const float shadow[4][2] = { { 4.8f, 4.3f }, { 3.2f, 3.7f }, { 1.6f, 3.1f }, { 0.0f, 2.5f } };
    for (const auto& s : shadow)
        fillCircle (g, cx, cy + s[1], fr + s[0]);

    // 2. track
    g.setColour (c (0xff07090d));
    strokeArc (g, arcOutlines, cx, cy, ar, startAngle, endAngle, tw + 2.0f);
    g.setColour (c (0xff1b222d));
    strokeArc (g, arcOutlines, cx, cy, ar, startAngle, endAngle, tw);

    // 3. value arc
    const float v = startAngle + position * (endAngle - startAngle);
    // A bipolar arc starts at the middle of the sweep: with the angles Knob sets that is 2 pi, and
    // position 0.25 puts v at 1.61 pi, so the arc runs backwards from the top.
    const float arcBegin = (bool) slider.getProperties().getWithDefault (props::bipolar, false)
                               ? (startAngle + endAngle) / 2.0f
                               : startAngle;
    // With Knob's sweep this is about 0.1% of the travel. A shorter arc would show as a dot from
    // its rounded ends, so a value at its start shows none.
    if (std::abs (v - arcBegin) > 0.005f)
    {
        const float from = juce::jmin (v, arcBegin), to = juce::jmax (v, arcBegin);
        g.setColour (arcColour.withAlpha (hovered ? 0.3f : 0.18f));
        strokeArc (g, arcOutlines, cx, cy, ar, from, to, 2.4f * tw);

        const auto beginPoint = polar (cx, cy, arcBegin, ar);
        const auto valuePoint = polar (cx, cy, v, ar);
        // The gradient runs from the start point to the value point, not from the smaller to the
        // larger angle, so the bright end stays at the value when v lies below arcBegin.
        g.setGradientFill (juce::ColourGradient (arcColour.darker (0.35f), beginPoint,
                                                 arcColour.brighter (0.25f), valuePoint, false));
        strokeArc (g, arcOutlines, cx, cy, ar, from, to, tw);
    }

    // 4. face
    juce::ColourGradient face (c (0xff434c5c), cx - 0.38f * fr, cy - 0.52f * fr,
                               c (0xff12161d), cx + 0.5f * fr, cy + 0.9f * fr, true);
    // The face gradient is radial from a point up and to the left of the centre, which makes the
    // light seem to come from there.
    face.addColour (0.55, c (0xff232a35));
    g.setGradientFill (face);
    fillCircle (g, cx, cy, fr);
    g.setColour (arcColour.withAlpha (hovered ? 0.13f : 0.06f));
    fillCircle (g, cx, cy, fr);

    // 5. rim
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), cx, cy - fr,
                                             juce::Colours::black.withAlpha (0.55f), cx, cy + fr, false));
    g.drawEllipse (cx - fr + 0.5f, cy - fr + 0.5f, 2.0f * fr - 1.0f, 2.0f * fr - 1.0f, 1.1f);

    // 6. gloss
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.1f), cx, cy - fr,
                                             juce::Colours::transparentWhite, cx, cy, false));
    // The ellipse reaches down to cy + 0.05 fr, but its gradient is clear from cy on, so its lower
    // edge can't be seen.
    g.fillEllipse (cx - 0.72f * fr, cy - 0.9f * fr, 1.44f * fr, 0.95f * fr);

    // 7. pointer
    const float dr = juce::jmax (0.13f * fr, 1.8f);
    const float tip = 0.66f * fr;
    g.setColour (c (cream).withAlpha (enabled ? 0.35f : 0.15f));
    g.drawLine (juce::Line<float> (polar (cx, cy, v, 0.18f * fr), polar (cx, cy, v, tip - dr)), 1.2f);
    const auto tipPoint = polar (cx, cy, v, tip);
    g.setColour (arcColour.withAlpha (0.35f));
    fillCircle (g, tipPoint.x, tipPoint.y, 2.0f * dr);
    g.setColour (arcColour.brighter (0.4f));
    fillCircle (g, tipPoint.x, tipPoint.y, dr);
    g.setColour (juce::Colours::white.withAlpha (enabled ? 0.8f : 0.3f));
    fillCircle (g, tipPoint.x, tipPoint.y, 0.4f * dr);
}

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool highlighted, bool down)
{
    // The half unit inset keeps a 1 unit outline inside the button and on whole pixels at scale 1.
    auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    r.setSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));
    const auto accent = accentOf (button, c (gold));
    const bool on = button.getToggleState();

    // Tabs are finished here and return, so status and flat have no effect on them.
    if (flag (button, props::tab))
    {
        const float corner = r.getHeight() / 2.0f;
        if (on)
        {
            g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.3f), 0.0f, r.getY(),
                                                     accent.withAlpha (0.12f), 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, corner);
            g.setColour (accent.withAlpha (0.85f));
            drawRoundedOutline (g, buttonOutlines, r, corner, 1.2f);
        }
        else
        {
            g.setColour (c (field).withAlpha (highlighted ? 1.0f : 0.7f));
            g.fillRoundedRectangle (r, corner);
            g.setColour (highlighted ? accent.withAlpha (0.45f) : c (hairline));
            drawRoundedOutline (g, buttonOutlines, r, corner, 1.0f);
        }

        // The dot spans 12.5 to 19.5 from the left, so the 20 that drawButtonText trims from a
        // tab's text area clears it.
        const float dotX = r.getX() + 12.0f + 3.5f, dotY = r.getCentreY();
        g.setColour (accent.withAlpha (on ? 1.0f : 0.65f));
        fillCircle (g, dotX, dotY, 3.5f);
        if (on)
        {
            g.setColour (accent.withAlpha (0.35f));
            fillCircle (g, dotX, dotY, 6.5f);
        }
        return;
    }

    const float corner = r.getHeight() / 2.0f > 12.0f ? 6.0f : 0.32f * r.getHeight();
    const bool status = flag (button, props::status);
    juce::Colour fill, outline;
    if (status && on)
        fill = c (statusGreen).withAlpha (0.18f), outline = c (statusGreen).withAlpha (0.7f);
    else if (status)
        fill = c (statusRed).withAlpha (0.12f), outline = c (statusRed).withAlpha (0.55f);
    else if (on)
        fill = accent.withAlpha (0.2f), outline = accent.withAlpha (0.8f);
    else
        fill = c (field), outline = c (hairline);

    // This has to come before the hover step, which lifts the alpha to at least 0.6: a flat button
    // that is off shows nothing until the mouse is over it, then a dark fill without an outline.
    if (flag (button, props::flat) && ! on)
        fill = outline = juce::Colours::transparentBlack;
    if (highlighted)
        fill = fill.brighter (0.08f).withAlpha (juce::jmax (0.6f, fill.getFloatAlpha()));
    if (down)
        fill = fill.darker (0.2f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (outline);
    drawRoundedOutline (g, buttonOutlines, r, corner, 1.0f);
}

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const bool on = button.getToggleState();
    const bool enabled = button.isEnabled();
    const bool status = flag (button, props::status);

    auto colour = enabled ? c (lightText) : c (mutedGrey).withAlpha (0.6f);
    if (status)
        colour = on ? c (statusGreen).brighter (0.3f) : c (statusRed).brighter (0.25f);
    else if (on)
        colour = c (cream);
    if (highlighted && enabled)
        colour = colour.brighter (0.2f);

    const auto bounds = button.getLocalBounds();
    if (flag (button, props::preset))
    {
        g.setColour (colour);
        g.setFont (plainFont (juce::Font::bold, 14.0f));
        // The text is centred in what is left after trimming 12 and 36, not in the button: at a
        // width of 200 it centres on 88. drawFittedText squeezes or shortens a long name.
        g.drawFittedText (button.getButtonText(), bounds.withTrimmedLeft (12).withTrimmedRight (36),
                          juce::Justification::centred, 1);
    }
    else if (flag (button, props::tab))
    {
        // Tabs pick their colour anew, so the status, enabled and hover choices above don't reach
        // them.
        if (on)
            colour = c (cream);
        else
            colour = c (mutedGrey).brighter (highlighted ? 0.4f : 0.15f);
        g.setColour (colour);
        g.setFont (lookFont (*this, 9.2f));
        drawTrackedText (g, button.getButtonText(), juce::Justification::centred,
                         bounds.withTrimmedLeft (20).toFloat(), 1.0f);
    }
    else
    {
        g.setColour (colour);
        // A height of 20 gives 8.4; from 24 up the cap of 10 holds.
        g.setFont (lookFont (*this, juce::jmin (0.42f * (float) button.getHeight(), 10.0f)));
        const auto text = status ? juce::String (on ? "ON" : "OFF") : button.getButtonText();
        drawTrackedText (g, text, juce::Justification::centred, bounds.toFloat(), 0.6f);
    }
}

void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                    juce::jmax (0.0f, (float) height - 1.0f));
    g.setColour (c (field));
    g.fillRoundedRectangle (r, 5.0f);
    // The true also counts focus held by a child, such as the box's text editor while typing.
    g.setColour (box.hasKeyboardFocus (true) ? c (gold).withAlpha (0.6f) : c (hairline));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const float w = (float) width, h = (float) height;
    juce::Path arrow;
    arrow.addTriangle (w - 15.5f, h / 2.0f - 1.5f, w - 8.5f, h / 2.0f - 1.5f, w - 12.0f, h / 2.0f + 2.5f);
    g.setColour (accentOf (box, c (gold)));
    g.fillPath (arrow);
}

juce::Font Look::getComboBoxFont (juce::ComboBox&)
{
    return plainFont (juce::Font::plain, 12.5f);
}

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 0, box.getWidth() - 20, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (c (panel));
    g.setColour (c (hairline));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font Look::getPopupMenuFont()
{
    return plainFont (juce::Font::plain, 14.0f);
}

void Look::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (c (tooltipPanel));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (c (gold).withAlpha (0.5f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f, 1.0f);
    g.setColour (c (lightText));
    g.setFont (plainFont (juce::Font::plain, 13.0f));
    // The 10 and 6 unit margins and the 13 high font belong together with the sums in
    // getTooltipBounds, which has to reserve enough room for the wrapped text.
    g.drawFittedText (text, 10, 6, width - 20, height - 12, juce::Justification::centredLeft, 6);
}

juce::Rectangle<int> Look::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                             juce::Rectangle<int> parentArea)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (plainFont (juce::Font::plain, 13.0f), tipText, 0.0f, 0.0f);
    const int w = (int) glyphs.getBoundingBox (0, -1, true).getWidth();
    // A tip 700 wide gets a box of 316 + 24 = 340, which leaves 320 for the text after
    // drawTooltip's margins.
    const int boxWidth = juce::jmin (w, 316) + 24;
    // Dividing by 310 rather than the 320 available allows for lines that wrap early at a word:
    // 700 gives 3 lines and a height of 17 * 3 + 14 = 65. An empty tip still gets one line.
    const int lines = juce::jmax (1, (int) std::ceil ((double) w / 310.0));
    return juce::Rectangle<int> (screenPos.x + 14, screenPos.y + 18, boxWidth, 17 * lines + 14)
        .constrainedWithin (parentArea);
}
} // namespace ui
