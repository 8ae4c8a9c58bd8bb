// The editor's look: embedded typeface, tracked text, knob, button and tooltip drawing.
#include "support/PixelProbe.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/Pill.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
// A component that draws one tracked text in the look's font.
struct TrackedTextProbe : juce::Component
{
    TrackedTextProbe (ui::Look& l, juce::String t, juce::Justification j, float track)
        : look (l), text (std::move (t)), justification (j), tracking (track)
    {
        // The tests rely on this width: the middle of the area lies at 200 and its last pixel
        // column is 399.
        setSize (400, 40);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::white);
        g.setFont (ui::lookFont (look, 20.0f));
        ui::drawTrackedText (g, text, justification, getLocalBounds().toFloat(), tracking);
    }

    // Held by reference, so the look must outlive the probe.
    ui::Look& look;
    juce::String text;
    juce::Justification justification;
    float tracking;
};
} // namespace

TEST (Look, EmbedsTheMichromaTypeface)
{
    ui::Look look;
    // Fatal, because the next line dereferences the typeface.
    ASSERT_NE (look.typeface(), nullptr);
    EXPECT_EQ (look.typeface()->getName(), "Michroma");
    // Compares pointers, not names: the font has to carry the look's own typeface object, not
    // another one found under the same name.
    EXPECT_EQ (ui::lookFont (look, 12.0f).getTypefacePtr(), look.typeface());
    EXPECT_FLOAT_EQ (ui::lookFont (look, 12.0f).getHeight(), 12.0f);
    EXPECT_TRUE (ui::plainFont (1, 14.0f).isBold());
    EXPECT_FALSE (ui::plainFont (0, 14.0f).isBold());
}

TEST (Look, SetsThePaletteOnStandardControls)
{
    ui::Look look;
    // The same colour serves the combo box arrow, the focused outline and, at 22 % opacity, the
    // highlighted menu row.
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffe1b062).withAlpha (0.22f));
    EXPECT_EQ (look.findColour (juce::ComboBox::arrowColourId), juce::Colour (0xffe1b062));
    EXPECT_EQ (look.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff121720));
    EXPECT_EQ (look.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xffe1b062));
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff0e1219));
}

TEST (Look, TrackedTextAddsTrackingBetweenLettersAndHonoursJustification)
{
    ui::Look look;
    // The same word without tracking is the baseline: subtracting its ink width cancels the widths
    // of the letters and leaves just the added gaps.
    TrackedTextProbe plain (look, "QUORVANE", juce::Justification::centred, 0.0f);
    TrackedTextProbe tracked (look, "QUORVANE", juce::Justification::centred, 10.0f);
    const auto [a0, b0] = inkExtent (render (plain));
    const auto [a1, b1] = inkExtent (render (tracked));
    ASSERT_GE (a0, 0);
    // Seven gaps of 10 px, rounded to whole pixels per letter.
    EXPECT_NEAR ((b1 - a1) - (b0 - a0), 70, 3);
    // Centred: the ink's middle lies at the area's middle.
    EXPECT_NEAR ((a1 + b1) / 2.0, 200.0, 3.0);

    TrackedTextProbe right (look, "QUORVANE", juce::Justification::right, 10.0f);
    // The last column is 399. Tracking added after the last letter too would end the ink some 10
    // px earlier, outside the tolerance of 4.
    EXPECT_NEAR (inkExtent (render (right)).second, 399, 4);
    TrackedTextProbe left (look, "QUORVANE", juce::Justification::left, 10.0f);
    EXPECT_LE (inkExtent (render (left)).first, 3);
}

TEST (Look, TooltipBoxWrapsLongTextsAndStaysInsideTheParent)
{
    ui::Look look;
    // Measures a text on one line in the 13 px plain font, cut to whole pixels. The expected box
    // widths are derived from it, so it has to use the same font and rounding as the look.
    const auto width = [] (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (ui::plainFont (0, 13.0f), text, 0.0f, 0.0f);
        return (int) glyphs.getBoundingBox (0, -1, true).getWidth();
    };
    const juce::Rectangle<int> parent (0, 0, 2000, 1000);

    const juce::String shortTip ("Input spectrum");
    const auto shortBox = look.getTooltipBounds (shortTip, { 100, 100 }, parent);
    // The box starts 14 px right of and 18 px below the given position, and is 24 px wider than
    // the text. One line makes it 31 px high.
    EXPECT_EQ (shortBox, juce::Rectangle<int> (114, 118, width (shortTip) + 24, 31));

    juce::String longTip;
    // 620 and 930 are two and three times 310 px, so the text is too long for two lines of that
    // width but fits three. Growing it word by word keeps the test independent of the exact glyph
    // widths.
    while (width (longTip) <= 620)
        longTip << "word ";
    ASSERT_LE (width (longTip), 930);
    const auto longBox = look.getTooltipBounds (longTip, { 100, 100 }, parent);
    EXPECT_EQ (longBox.getWidth(), 340);
    // Against the 31 px of a single line, two more lines add 34 px, which is 17 px each.
    EXPECT_EQ (longBox.getHeight(), 65); // three lines

    // Near the bottom-right corner the box is pushed inside, not flipped.
    const auto cornerBox = look.getTooltipBounds (longTip, { 1990, 990 }, parent);
    // The usual offset would start the box at (2004, 1008), outside the parent. Pushed back, its
    // right and bottom edges lie on the parent's, with the corner at (1660, 935).
    EXPECT_EQ (cornerBox, juce::Rectangle<int> (2000 - 340, 1000 - 65, 340, 65));
}

namespace
{
// The colour drawn at angle `fraction` of the rotary range on the value arc of a knob at `value`.
juce::Colour arcPixel (ui::Knob& knob, double value, float fraction)
{
    knob.slider.setValue (value, juce::dontSendNotification);
    const auto image = render (knob);
    // From here on the look's own arc geometry is repeated; if the inset, stroke width or angles
    // change there, they must change here too, or the probe reads beside the arc.
    const auto area = knob.slider.getBounds().toFloat().reduced (2.0f);
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const float tw = juce::jmax (0.12f * radius, 2.6f);
    // The radius of the stroke's middle line, where a pixel is least affected by smoothed edges.
    // With a radius of 30 the stroke is 3.6 px wide and its middle lies at 30 - 1.8 - 0.5 = 27.7;
    // below a radius of about 21.7 the minimum width of 2.6 px applies.
    const float ar = radius - tw / 2.0f - 0.5f;
    // Clockwise from the top, the range runs from 1.22 pi to 2.78 pi. A fraction of 0.5 gives 2
    // pi, straight up; 0.25 lies on the left at about 290 degrees and 0.75 on the right at about
    // 70.
    const float angle = juce::MathConstants<float>::pi * (1.22f + fraction * (2.78f - 1.22f));
    return image.getPixelAt (juce::roundToInt (area.getCentreX() + ar * std::sin (angle)),
                             juce::roundToInt (area.getCentreY() - ar * std::cos (angle)));
}
} // namespace

TEST (Look, KnobValueArcFollowsAccentValueAndEnablement)
{
    ui::Look look;
    const auto red = juce::Colour (0xffff2020);
    ui::Knob knob ("TEST", false, red);
    knob.setLookAndFeel (&look);
    knob.setSize (80, 95);
    knob.slider.setRange (0.0, 1.0);

    // Full value: the arc at a quarter of the range is the accent (brightened towards its end).
    const auto lit = arcPixel (knob, 1.0, 0.25f);
    EXPECT_GT (lit.getFloatRed(), 0.5f);
    EXPECT_LT (lit.getFloatGreen(), 0.35f);

    // At the minimum there is no value arc: only the dark track.
    const auto empty = arcPixel (knob, 0.0, 0.25f);
    EXPECT_LT (empty.getBrightness(), 0.2f);

    // Disabled: muted grey whatever the accent.
    knob.slider.setEnabled (false);
    // Red and blue nearly equal means no tint from the red accent, and a brightness above 0.2
    // tells the muted arc from the bare track, which stayed below that at the minimum.
    const auto disabled = arcPixel (knob, 1.0, 0.25f);
    EXPECT_LT (std::abs (disabled.getFloatRed() - disabled.getFloatBlue()), 0.12f);
    EXPECT_GT (disabled.getBrightness(), 0.2f);
    // The component refers to the look without owning it, so it is detached before the look is
    // destroyed.
    knob.setLookAndFeel (nullptr);
}

TEST (Look, KnobTurnedDrawsAsAFreshKnob)
{
    // The look keeps the outlines of the knobs' arcs between paints: a knob turned, resized or drawn beside
    // others must look exactly as one drawn by a new look.
    const auto draw = [] (ui::Look& look, double value, int width)
    {
        // The knob is new for each drawing, so whatever carries over from one step to the next can
        // only come from the look.
        ui::Knob knob ("TEST", false, juce::Colour (0xffff2020));
        knob.setLookAndFeel (&look);
        knob.setSize (width, 95);
        knob.slider.setRange (0.0, 1.0);
        knob.slider.setValue (value, juce::dontSendNotification);
        auto image = render (knob);
        knob.setLookAndFeel (nullptr);
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return a.getBounds() == b.getBounds();
    };

    ui::Look kept;
    // The order matters, as all steps share one look: a value changes and comes back at the same
    // size, then the width changes at an unchanged value, then the value changes at the new width.
    // Outlines kept for the wrong value or size would show in one of them.
    const struct
    {
        double value;
        int width;
    } steps[] = { { 0.2, 80 }, { 0.7, 80 }, { 0.2, 80 }, { 0.7, 64 }, { 1.0, 64 } };
    for (const auto& step : steps)
    {
        ui::Look fresh;
        EXPECT_TRUE (same (draw (kept, step.value, step.width), draw (fresh, step.value, step.width)))
            << step.value << " at " << step.width;
    }
    // Guards the comparisons above, which would also pass if the knob were drawn the same at both
    // values.
    EXPECT_FALSE (same (draw (kept, 0.2, 80), draw (kept, 0.7, 80))) << "the value shows";
}

TEST (Look, ButtonResizedDrawsAsAFreshButton)
{
    // The look keeps the buttons' rounded outlines between paints: a button resized or toggled must look
    // exactly as one drawn by a new look.
    const auto draw = [] (ui::Look& look, int width, int height, bool on)
    {
        juce::TextButton button ("SAVE");
        button.setLookAndFeel (&look);
        button.setSize (width, height);
        button.setToggleState (on, juce::dontSendNotification);
        auto image = render (button);
        button.setLookAndFeel (nullptr);
        return image;
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first, so the loops below read the same coordinates inside both
        // images.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    ui::Look kept;
    // The first step fills the look's store, the second changes the width alone, the third the
    // height and the toggle state, and the last returns to the first size with the other state.
    const struct
    {
        int width, height;
        bool on;
    } steps[] = { { 100, 24, false }, { 60, 24, false }, { 60, 30, true }, { 100, 24, true } };
    for (const auto& step : steps)
    {
        ui::Look fresh;
        EXPECT_TRUE (same (draw (kept, step.width, step.height, step.on), draw (fresh, step.width, step.height, step.on)))
            << step.width << " x " << step.height;
    }
}

TEST (Look, BipolarKnobAtItsCentreDrawsNoValueArc)
{
    ui::Look look;
    ui::Knob knob ("TEST", true, juce::Colour (0xffff2020));
    knob.setLookAndFeel (&look);
    knob.setSize (80, 95);
    knob.slider.setRange (-1.0, 1.0);
    // 0.45 lies just before the middle. An arc drawn from the minimum up to the centre value, as
    // on a knob that is not bipolar, would cover this point.
    EXPECT_LT (arcPixel (knob, 0.0, 0.45f).getBrightness(), 0.2f);
    EXPECT_GT (arcPixel (knob, 1.0, 0.75f).getFloatRed(), 0.5f);
    // Positive values light the upper half only: the arc begins at the middle.
    EXPECT_LT (arcPixel (knob, 1.0, 0.25f).getBrightness(), 0.2f);
    knob.setLookAndFeel (nullptr);
}

TEST (Look, StatusAndFlatButtonsDrawTheirBackgroundsByState)
{
    ui::Look look;
    const auto grey = juce::Colour (0xff808080);
    // Reads near the left edge at half height, beside the centred caption, so that the background
    // is seen and not a letter. The grey backing shows through wherever the button paints nothing.
    const auto fillAt = [&] (juce::Button& b) { return render (b, grey).getPixelAt (4, b.getHeight() / 2); };

    ui::Pill status ("SOLO", true);
    status.setLookAndFeel (&look);
    status.setSize (60, 24);
    status.setToggleState (true, juce::dontSendNotification);
    const auto on = fillAt (status);
    EXPECT_GT (on.getFloatGreen(), on.getFloatRed());
    status.setToggleState (false, juce::dontSendNotification);
    const auto off = fillAt (status);
    EXPECT_GT (off.getFloatRed(), off.getFloatGreen());

    juce::TextButton flat ("IN");
    flat.setLookAndFeel (&look);
    flat.setSize (40, 22);
    flat.getProperties().set (ui::props::flat, true);
    // Switched off, a flat button leaves the grey backing as it was; switched on, it must differ
    // visibly from it.
    EXPECT_LT (colourDistance (fillAt (flat), grey), 0.01f);
    flat.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (colourDistance (fillAt (flat), grey), 0.05f);

    status.setLookAndFeel (nullptr);
    flat.setLookAndFeel (nullptr);
}

TEST (Look, TabDrawsItsDotInTheAccentAlsoWhenOff)
{
    ui::Look look;
    juce::TextButton tab ("EQ");
    tab.setLookAndFeel (&look);
    tab.setSize (100, 28);
    tab.getProperties().set (ui::props::tab, true);
    // A juce::var has no unsigned integer type, so the ARGB value is stored as a signed int with
    // the same bits.
    tab.getProperties().set (ui::props::accent, (int) 0xff00ff00);
    // The 7 px dot has its left edge at 12.5 px (0.5 px inset), centred vertically.
    const auto dot = render (tab).getPixelAt (16, 14);
    EXPECT_GT (dot.getFloatGreen(), 0.5f);
    EXPECT_LT (dot.getFloatRed(), 0.2f);
    tab.setLookAndFeel (nullptr);
}
