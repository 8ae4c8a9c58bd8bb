// The root's painting: the bottom panels' live content for each tab, the auto-gain readout, the logo and
// title, and the whole root at 1.5x.
#include "processor/state/StateProperties.h"
#include "support/MotionFixture.h"
#include "support/PixelProbe.h"
#include "ui/root/PanelContent.h"

using namespace testing_support;
namespace panel = ui::panel;

namespace
{
// Texts and levels are checked directly through the panel functions, and pixels only where the
// drawing itself matters.
struct BottomPanels : MotionFixture
{
    void band (int index, int kind, float freq = 1000.0f, float gain = 0.0f)
    {
        set (index, "on", 1.0f);
        set (index, "kind", (float) kind);
        set (index, "freq", freq);
        set (index, "gain", gain);
    }

    // Keeps the order of the list, so comparing with a vector checks the sorting as well as the
    // selection.
    std::vector<int> listedBands (int tab)
    {
        std::vector<int> bands;
        for (const auto& entry : panel::bandList (h.processor, h.root().view.params, ui::tabAt (tab)))
            bands.push_back (entry.band);
        return bands;
    }

    juce::Image snapshot() { return render (h.root()); }
};

// Counts the pixels close to a colour. Smoothed edges of letters are blends and mostly fall
// outside the tolerance, so callers compare with a low threshold and not with an exact count.
int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, float tolerance = 0.12f)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += colourDistance (image.getPixelAt (x, y), colour) < tolerance;
    return count;
}

const juce::Colour cream (0xffeee6d3), grey (0xff7c8798);
} // namespace

TEST_F (BottomPanels, BandListsShowTheLowestEightBandsOfTheTabsKindThatAreOn)
{
    for (int i = 0; i < 12; ++i)
        band (i, 2);
    set (1, "on", 0.0f);  // off
    set (4, "kind", 0.0f); // another kind
    band (20, 2);          // beyond the eighth
    band (15, 4);

    // Bands 0 to 11 without 1 and 4, plus 20, make eleven candidates; the eighth of them is band
    // 9, where the list has to stop.
    EXPECT_EQ (listedBands (2), (std::vector<int> { 0, 2, 3, 5, 6, 7, 8, 9 }));
    EXPECT_EQ (listedBands (4), (std::vector<int> { 15 }));
    EXPECT_TRUE (listedBands (5).empty());
    EXPECT_TRUE (listedBands (0).empty()) << "EQ has no list";

    // Eight cards in four columns of two, filled column by column: dots in the tab colour at their corners.
    h.root().selectTab (2);
    const auto image = snapshot();
    const auto orange = juce::Colour (0xffff8a5c);
    for (int n = 0; n < 8; ++n)
    {
        // Integer division gives the column and the remainder the row: entry 5 is in column 2, row
        // 1, so its dot is at x 26 + 456 + 10 = 492 and y 618 + 38 + 10 = 666.
        const int x = 26 + (n / 2) * 228 + 10, y = 618 + (n % 2) * 38 + 10;
        EXPECT_LT (colourDistance (image.getPixelAt (x, y), orange), 0.1f) << "entry " << n;
    }
    EXPECT_GT (inkIn (image, { 44, 618, 160, 18 }, cream, 0.25f), 20) << "label of band 1";
}

TEST_F (BottomPanels, ListLabelsFollowTheBandsFrequency)
{
    // The labels are kept between paints: after a change of frequency the list must read as in a new editor.
    band (0, 5, 1000.0f);
    band (3, 5, 80.0f);
    h.root().selectTab (5);
    // Covers the first column's two cards, bands 0 and 3: one row step of 38 plus the 18 of a
    // label.
    const juce::Rectangle<int> labels { 26, 618, 228, 18 + 38 };
    // A clipped image refers to the pixels of its source; the copy makes it independent of them.
    const auto before = snapshot().getClippedImage (labels).createCopy();

    set (3, "freq", 2500.0f);
    const auto after = snapshot().getClippedImage (labels).createCopy();

    // A new editor on the same processor has no labels kept from earlier paints, so its picture
    // shows what the old one should have drawn.
    h.editor.reset (static_cast<QuorvaneEditor*> (h.processor.createEditor()));
    h.root().selectTab (5);
    const auto fresh = snapshot().getClippedImage (labels).createCopy();

    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y);
        return count;
    };
    EXPECT_GT (differing (before, after), 20) << "the second label changed";
    // Compared without tolerance: one outdated digit is enough to fail.
    EXPECT_EQ (differing (after, fresh), 0);
}

TEST_F (BottomPanels, LevelsFollowTheKindsReadouts)
{
    band (0, 4, 200.0f, -40.0f); // Width
    band (1, 4, 300.0f, 20.0f);
    band (2, 4, 400.0f, -10.5f);
    band (3, 3, 500.0f, 12.0f);  // Saturation that has made nothing yet

    // Band 1 moves with a half step, so its width level is scaled by its motion factor of 0.5.
    for (int i = 0; i < 16; ++i)
        h.processor.setMotionStep (1, i, 0.5f);
    set (1, "mot", 1.0f);
    // Without smoothing the factor is at its value at once and does not still glide there when the
    // level is read.
    h.processor.setParameterPlain ("motSmooth", 0.0f);
    // The levels use the motion factors that the engine publishes while it plays, so this has to
    // come before the lists are read.
    playAt (0.05, 512);

    const auto entries = panel::bandList (h.processor, h.root().view.params, ui::EditorTab::width);
    // Stops the test before the indexing below if an entry is missing.
    ASSERT_EQ (entries.size(), 3);
    EXPECT_EQ (entries[0].level, 0.0f) << "-40 dB reads empty";
    EXPECT_NEAR (entries[1].level, 0.5f, 1.0e-3f) << "+20 dB reads full, scaled by the motion factor";
    // At -10.5 dB the bar reads half. The band's own factor is taken from the meters, so the check
    // does not assume its value.
    EXPECT_NEAR (entries[2].level, 0.5f * h.processor.getEngine().meters.motionFactor[2].load(), 1.0e-6f);

    const auto saturation = panel::bandList (h.processor, h.root().view.params, ui::EditorTab::saturation);
    ASSERT_EQ (saturation.size(), 1);
    EXPECT_EQ (saturation[0].level, 0.0f) << "a silent band's level is floored, not NaN";

    // Pixels: the full part of a bar is in the tab colour, the empty one shows the track.
    h.root().selectTab (4);
    const auto image = snapshot();
    const auto blue = juce::Colour (0xff6f86ff), track = juce::Colour (0xff0a0d12);
    // The bar's row is y 641 and its width 202. The second entry lies 38 lower, at 679.
    const int barY = 618 + 21 + 2, barWidth = 228 - 26;
    EXPECT_LT (colourDistance (image.getPixelAt (26 + 7 + 3, barY), track), 0.05f) << "empty bar";
    const int secondX = 26 + 7; // entry 1 is the second row of the first column
    // Half of 202 is 101, so the bar must end at x 134: blue 5 pixels before it, track 5 pixels
    // after.
    EXPECT_LT (colourDistance (image.getPixelAt (secondX + barWidth / 2 - 5, barY + 38), blue), 0.05f) << "half bar";
    EXPECT_LT (colourDistance (image.getPixelAt (secondX + barWidth / 2 + 5, barY + 38), track), 0.05f) << "half bar";
}

TEST_F (BottomPanels, EmptyListsShowTheTabsHint)
{
    for (int tab = 2; tab <= 6; ++tab)
        EXPECT_TRUE (panel::emptyListHint (ui::tabAt (tab)).startsWith ("Click a region on the display")) << tab;
    EXPECT_TRUE (panel::emptyListHint (ui::EditorTab::resonance).isEmpty());

    h.root().selectTab (5);
    EXPECT_GT (inkIn (snapshot(), { 26, 618, 900, 82 }, grey, 0.1f), 100);
    band (0, 5);
    // The area starts to the right of the first card, which ends at x 254, so grey text inside the
    // card does not count.
    EXPECT_EQ (inkIn (snapshot(), { 300, 618, 600, 82 }, grey, 0.1f), 0) << "one card and no hint";
}

TEST_F (BottomPanels, TextsOfTheEqHarmonicsAndResonanceTabs)
{
    const struct
    {
        // Each row calls the function while the table is built; the loop below only compares.
        panel::Line line, expected;
    } lines[] = {
        { panel::referenceLine (false, false, {}), { "reference: none - drop an audio file on the display", false } },
        { panel::referenceLine (false, true, "kick.wav"), { "reference: kick.wav", true } },
        { panel::referenceLine (true, false, "kick.wav"), { "analysing file...", false } },
        { panel::referenceLine (true, true, "kick.wav"), { "analysing file...", true } },
        { panel::pitchLine (true, 440.0f, 0.6f), { "A4  440.0 Hz", true } },
        { panel::pitchLine (true, 440.0f, 0.4f), { "A4  440.0 Hz", false } },
        { panel::pitchLine (true, 440.0f, 0.2f), { "listening for a note", false } },
        { panel::pitchLine (true, 0.0f, 0.9f), { "listening for a note", true } },
        { panel::pitchLine (false, 440.0f, 0.9f), { "adds H2 - H6 of the played note", false } },
    };
    // Text and colour follow separate rules. A loaded reference stays cream while another file is
    // analysed. A pitch of 0.4 confidence is named but grey, 0.6 makes it cream, and at 0.2 no
    // note is named.
    for (const auto& [line, expected] : lines)
    {
        EXPECT_EQ (line.text, expected.text);
        EXPECT_EQ (line.cream, expected.cream) << expected.text;
    }

    // Seconds are cut off, not rounded: 2.9 reads as 2.
    EXPECT_EQ (panel::learntText (2.9), "learnt 2 s of this track");
    // Levels arrive as linear gain: 0.1 is -20 dB, while 1.0e-6 would be -120 dB and is written as
    // "silent".
    EXPECT_EQ (panel::layerLevelText (0.1f), "-20.0 dB");
    EXPECT_EQ (panel::layerLevelText (1.0e-6f), "silent");
    EXPECT_EQ (panel::resonanceText (true, 2.345f), "avg cut 2.3 dB");
    EXPECT_EQ (panel::resonanceText (false, 2.0f), "off - no latency");
}

TEST_F (BottomPanels, EqTabShowsTheLoadedReferenceInCream)
{
    h.root().selectTab (0);
    const juce::Rectangle<int> referenceArea (192, 593, 420, 22);
    // Checked before loading, so the cream found at the end can come only from the reference.
    EXPECT_EQ (inkIn (snapshot(), referenceArea, cream), 0);
    EXPECT_GT (inkIn (snapshot(), referenceArea, grey), 20);

    // A captured reference on disk (HOME is a temporary folder here).
    std::vector<float> curve (256, -30.0f);
    // Writing the file fails if its folder does not exist, and in a temporary home it may not.
    QuorvaneProcessor::capturedReferenceFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (QuorvaneProcessor::capturedReferenceFile().replaceWithText (formatCurve256 (curve.data())));
    ASSERT_TRUE (h.processor.loadCapturedReference());
    EXPECT_GT (inkIn (snapshot(), referenceArea, cream), 20);
}

TEST_F (BottomPanels, AutoGainReadoutOnlyWhileAutoGainIsOn)
{
    const juce::Rectangle<int> readout (1072, 593, 86, 22);
    h.processor.setParameterPlain ("autoGain", 0.0f);
    EXPECT_TRUE (panel::autoGainText (h.processor).isEmpty());
    EXPECT_EQ (inkIn (snapshot(), readout, grey), 0);

    h.processor.setParameterPlain ("autoGain", 1.0f);
    // Nothing has been played, so the correction still stands at zero.
    EXPECT_EQ (panel::autoGainText (h.processor), "auto 0.0 dB");
    EXPECT_GT (inkIn (snapshot(), readout, grey), 10);
}

TEST_F (BottomPanels, MotionTabShowsItsHintAndTheLanesHelp)
{
    h.root().selectTab (8);
    // No band has been turned on, so there are no lanes to draw in the second area.
    const auto image = snapshot();
    EXPECT_GT (inkIn (image, { 132, 593, 560, 22 }, grey), 50) << "hint beside the title";
    EXPECT_GT (inkIn (image, { 26, 614, 914, 88 }, grey), 100) << "no lanes yet: the lanes explain themselves";
}

TEST_F (BottomPanels, WithoutALogoNeitherLogoNorTitleIsDrawn)
{
    const juce::Rectangle<int> header (16, 10, 340, 38);
    const auto background = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // The background is a vertical gradient, so each row is compared with its own pixel
            // just right of the area, at x 358 for this header, and not with one fixed colour.
            const auto reference = image.getPixelAt (area.getRight() + 2, y); // same band of the gradient
            for (int x = area.getX(); x < area.getRight(); ++x)
                differing += colourDistance (image.getPixelAt (x, y), reference) > 0.02f;
        }
        return differing;
    };

    // The header row right of the title is plain background up to the preset controls.
    EXPECT_GT (background (snapshot(), header), 200) << "logo and title";
    EXPECT_GT (inkIn (snapshot(), header, cream, 0.2f), 30);

    h.root().logo = juce::Image();
    h.root().repaint();
    const auto image = snapshot();
    // Zero also means that the title has gone together with the logo and does not stay behind
    // alone.
    EXPECT_EQ (background (image, header), 0);

    // The rest is still painted: the left panel, its stripe and its title.
    EXPECT_LT (colourDistance (image.getPixelAt (40, 584), juce::Colour (0xffe1b062).withAlpha (0.7f)), 0.5f);
    EXPECT_GT (inkIn (image, { 26, 593, 200, 22 }, cream, 0.2f), 20) << "MATCH EQ";
}

TEST_F (BottomPanels, PaintsTheSameDesignAtOneAndAHalfTimes)
{
    h.root().selectTab (4);
    // A gain of 9 is enough to fill a Width bar, which the last check relies on.
    band (0, 4, 500.0f, 9.0f);
    set (0, "mot", 0.0f);
    playAt (0.0, 512); // motion factor 1: a full bar

    // Taken from the editor and not from the root, so the scaling between them is part of the
    // picture.
    const auto small = h.editor->createComponentSnapshot (h.editor->getLocalBounds());
    // 1.5 times 1180 by 720.
    h.editor->setSize (1770, 1080);
    const auto large = h.editor->createComponentSnapshot (h.editor->getLocalBounds());
    ASSERT_EQ (large.getWidth(), 1770);

    // Points of the design space read the same colour in both, in the background, panels, title and bars.
    const juce::Point<int> points[] = { { 600, 300 }, { 20, 650 }, { 950, 700 }, { 40, 585 }, { 36, 628 },
                                        { 150, 641 }, { 1000, 590 }, { 5, 5 } };
    for (const auto p : points)
    {
        const auto a = small.getPixelAt (p.x, p.y);
        // Aims at the middle of the enlarged pixel: (x + 0.5) * 1.5 is x * 1.5 + 0.75, so x 150
        // lands on 225.
        const auto b = large.getPixelAt ((int) (p.x * 1.5f + 0.75f), (int) (p.y * 1.5f + 0.75f));
        EXPECT_LT (colourDistance (a, b), 0.08f) << p.x << "," << p.y;
    }
    EXPECT_LT (colourDistance (large.getPixelAt ((int) (150 * 1.5f), (int) (641 * 1.5f)), juce::Colour (0xff6f86ff)), 0.05f)
        << "full level bar";
}
