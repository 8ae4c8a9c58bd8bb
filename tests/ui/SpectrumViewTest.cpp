// The display's frame: layout, coordinate maps, per-band predicates, selection and what it does with a plot
// laid out to nothing or values that are not numbers.
#include "support/DisplayHarness.h"

#include <limits>

using namespace testing_support;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A display of its own at a chosen size, outside any editor.
struct LoneDisplay
{
    // The body runs after the members below are built, so the size is set on a finished view.
    explicit LoneDisplay (int width, int height) { view.setSize (width, height); }
    // Declared ahead of view, which is constructed from processor and look. Members are built in
    // this order and destroyed in reverse, so both outlive the view; moving view up would hand it
    // objects that do not exist yet.
    QuorvaneProcessor processor;
    ui::Look look;
    ui::SpectrumView view { processor, look };
};
} // namespace

TEST (SpectrumView, LayoutPointsAndCard)
{
    // There is one point per two pixels, but no fewer than 64: a width of 100 would give 50 and is
    // raised to 64, while 1000 gives 500.
    EXPECT_EQ (LoneDisplay (100, 118).view.pointCount, 64);
    EXPECT_EQ (LoneDisplay (1000, 118).view.pointCount, 500);

    DisplayHarness h;
    auto& view = h.view();
    EXPECT_EQ (view.plotArea, juce::Rectangle<float> (0, 0, 1156, 468));
    EXPECT_EQ (view.pointCount, 578);
    EXPECT_FLOAT_EQ (view.displayFreqs.front(), 20.0f);
    EXPECT_NEAR (view.displayFreqs.back(), 20000.0f, 0.05f);
    // Index 289 is half of 578. The stored frequency of a point has to agree with the coordinate
    // map, otherwise curves and nodes would drift apart on screen.
    EXPECT_NEAR (view.displayFreqs[289], view.xToFreq (view.pointX (289)), 0.01f);
    // The card is centred across the plot: (1156 - 820) / 2 = 168. Both cards share these bounds,
    // so changing tab swaps them in place.
    EXPECT_EQ (view.nodePanel.getBounds(), juce::Rectangle<int> (168, 331, 820, 138));
    EXPECT_EQ (view.motionPanel.getBounds(), view.nodePanel.getBounds());
    // The curve holds one level per display point and has to be resized together with pointCount.
    EXPECT_EQ ((int) view.outputCurve.levels.size(), 578);
    EXPECT_FLOAT_EQ (view.outputCurve.levels[10], -120.0f);
}

TEST (SpectrumView, FrequencyMapBothWays)
{
    LoneDisplay d (1000, 418);
    auto& v = d.view;
    // The axis is logarithmic over three decades, x = width * log10 (hz / 20) / 3. So 200 Hz, one
    // decade up, lands at 1000 / 3, and 632.45553 Hz, the geometric mean of 20 and 20000, at the
    // middle. 1 Hz lies left of the plot at a negative x, which the map allows.
    const struct
    {
        float hz, x;
    } cases[] = { { 20.0f, 0.0f }, { 20000.0f, 1000.0f }, { 632.45553f, 500.0f }, { 200.0f, 333.33334f },
                  { 2000.0f, 666.6667f }, { 1.0f, -433.6766f } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (v.freqToX (c.hz), c.x, 0.01f) << c.hz;
        // The tolerance scales with the frequency because a fixed pixel error is a fixed ratio in
        // Hz: 0.0002 Hz at 20 Hz, but 0.2 Hz at 20 kHz.
        EXPECT_NEAR (v.xToFreq (c.x), c.hz, c.hz * 1e-5f) << c.x;
    }
    // Input below 1 Hz, negative or not a number is treated as 1 Hz, which keeps the logarithm
    // finite. The equality would fail on a NaN result, since NaN equals nothing.
    EXPECT_EQ (v.freqToX (0.5f), v.freqToX (1.0f));
    EXPECT_EQ (v.freqToX (-3.0f), v.freqToX (1.0f));
    EXPECT_EQ (v.freqToX (notANumber), v.freqToX (1.0f));
    // By the same formula x = 1100 gives 20 * 1000^1.1, about 39.9 kHz.
    EXPECT_GT (v.xToFreq (1100.0f), 20000.0f); // not clamped
}

TEST (SpectrumView, LevelMapsBothWaysWithEveryRange)
{
    LoneDisplay d (1000, 418); // plot 1000 x 400
    auto& v = d.view;
    auto& state = d.processor.getValueTreeState().state;

    EXPECT_FLOAT_EQ (v.dbRange(), 12.0f); // "anaRange" absent: 1
    // Zero dB sits at half height and the range ends 24 px inside each edge: y = 200 - dB / range
    // * 176, so +12 gives 24 and -12 gives 376.
    EXPECT_FLOAT_EQ (v.dbToY (12.0f), 24.0f);
    EXPECT_FLOAT_EQ (v.dbToY (-12.0f), 376.0f);
    EXPECT_FLOAT_EQ (v.dbToY (0.0f), 200.0f);
    EXPECT_FLOAT_EQ (v.yToDb (24.0f), 12.0f);
    EXPECT_FLOAT_EQ (v.yToDb (376.0f), -12.0f);

    // The stored number is an index into 6, 12, 18 and 30 dB. Finite values outside 0 to 3 go to
    // the nearest end (7 to 30 dB, -2 to 6 dB), while NaN and infinity fall back to index 1, the
    // same as an absent property.
    const std::pair<juce::var, float> ranges[] = { { 0, 6.0f },  { 1, 12.0f }, { 2, 18.0f },
                                                   { 3, 30.0f }, { 7, 30.0f }, { -2, 6.0f },
                                                   { juce::var (std::numeric_limits<double>::quiet_NaN()), 12.0f },
                                                   { juce::var (std::numeric_limits<double>::infinity()), 12.0f } };
    for (const auto& [stored, range] : ranges)
    {
        // Written straight into the state without an undo manager. The range is expected to follow
        // at once, with no tick or resize in between.
        state.setProperty ("anaRange", stored, nullptr);
        EXPECT_FLOAT_EQ (v.dbRange(), range) << stored.toString();
        EXPECT_NEAR (v.yToDb (v.dbToY (range)), range, 1e-4f);
        EXPECT_NEAR (v.dbToY (range), 24.0f, 1e-4f);
    }

    // The spectrum has a scale of its own, +6 dB at the top edge to -96 dB at the bottom, using
    // the full 400 px without the 24 px inset.
    EXPECT_FLOAT_EQ (v.spectrumDbToY (6.0f), 0.0f);
    EXPECT_FLOAT_EQ (v.spectrumDbToY (-96.0f), 400.0f);
}

TEST (SpectrumView, PlotWithoutSizeDrawsNothingAndMapsSafely)
{
    // The plot is 18 px shorter than the view, so height 10 would come out negative and 18 gives
    // exactly zero. 0 x 300 has height but no width, which tests the horizontal map alone.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 600, 10 }, { 0, 300 }, { 600, 18 } })
    {
        LoneDisplay d (w, h);
        auto& v = d.view;
        // Called by hand because setSize to 0 x 0 changes nothing on a new component, and JUCE
        // then does not call resized itself.
        v.resized();
        d.processor.setParameterPlain ("b0on", 1.0f);
        EXPECT_GE (v.plotArea.getHeight(), 0.0f);
        EXPECT_EQ (v.pointCount, juce::jmax (64, w / 2));
        for (const float f : v.displayFreqs)
            EXPECT_TRUE (std::isfinite (f));

        if (w == 0)
        {
            // Without a width there is nothing to divide by, so the map answers with the low end
            // of the axis.
            EXPECT_FLOAT_EQ (v.xToFreq (50.0f), 20.0f);
        }
        if (h <= 18)
        {
            // A plot of no height reads as 0 dB, the centre line, instead of dividing by zero.
            EXPECT_FLOAT_EQ (v.yToDb (5.0f), 0.0f);
        }
        EXPECT_TRUE (std::isfinite (v.yToDb (5.0f)));
        EXPECT_TRUE (std::isfinite (v.nodePosition (0).x));
        EXPECT_TRUE (std::isfinite (v.nodePosition (0).y));
        EXPECT_TRUE (std::isfinite (v.nodeLabelBounds (0).getX()));

        // Painting such a frame fills the background and nothing else (no grid, no curves, no node).
        v.labelBand = 0;
        // The image is 600 x 300 whatever the view's size, and paint is called directly, so
        // nothing is clipped to the component's bounds. Anything drawn beside the flat plot would
        // therefore show up in the pixel count.
        juce::Image image (juce::Image::ARGB, 600, 300, true);
        juce::Graphics g (image);
        v.paint (g);
        const auto background = image.getPixelAt (0, 0);
        int others = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                others += image.getPixelAt (x, y) != background;
        EXPECT_EQ (others, 0) << w << "x" << h;
    }
}

TEST (SpectrumView, BandPredicates)
{
    DisplayHarness h;
    auto& v = h.view();
    // Band 3 cuts, band 4 is on but bypassed with a gain just below zero, and band 5 has a kind
    // without being switched on here.
    h.setBand (3, { { "on", 1 }, { "kind", 3 }, { "gain", -6 } });
    h.setBand (4, { { "on", 1 }, { "kind", 1 }, { "gain", -0.04f }, { "byp", 1 } });
    h.setBand (5, { { "kind", 0 } });

    // A band shows on the tab whose number equals its kind, and tab 8 shows bands of either kind.
    // Bypass does not hide band 4; band 5 stays hidden even on tab 0, which matches its kind,
    // because it is not on.
    const struct
    {
        int tab;
        bool shown3, shown4, shown5;
    } cases[] = { { 3, true, false, false }, { 1, false, true, false }, { 0, false, false, false },
                  { 7, false, false, false }, { 8, true, true, false } };
    for (const auto& c : cases)
    {
        v.setTab (ui::tabAt (c.tab));
        EXPECT_EQ (v.isBandShown (3), c.shown3) << c.tab;
        EXPECT_EQ (v.isBandShown (4), c.shown4) << c.tab;
        EXPECT_EQ (v.isBandShown (5), c.shown5) << c.tab;
    }
    // The value for "no selection" can be passed as it is and gives false.
    EXPECT_FALSE (v.isBandShown (-1));
    EXPECT_TRUE (v.isCuttingHarmonics (3));
    EXPECT_FALSE (v.isCuttingHarmonics (4)); // -0.04 is not a cut
    EXPECT_TRUE (v.isBandBypassed (4));
    EXPECT_FALSE (v.isBandBypassed (3));
    EXPECT_EQ (v.bandKind (3), 3);
}

TEST (SpectrumView, SelectionOpensTheCardOfTheTab)
{
    DisplayHarness h;
    auto& v = h.view();
    std::vector<int> reported;
    juce::StringArray statuses;
    v.onSelect = [&] (int b) { reported.push_back (b); };
    v.onStatus = [&] (const juce::String& s) { statuses.add (s); };
    h.setBand (5, { { "on", 1 }, { "kind", 0 } });

    // Tab 8 opens the motion card and tab 0 the node card; the two are not visible together.
    h.root().selectTab (8);
    v.selectBand (5);
    EXPECT_TRUE (v.motionPanel.isVisible());
    EXPECT_FALSE (v.nodePanel.isVisible());
    EXPECT_EQ (v.motionPanel.band, 5);

    h.root().selectTab (0);
    EXPECT_EQ (v.selectedBand, 5); // still shown: the card is rebuilt for the tab
    EXPECT_TRUE (v.nodePanel.isVisible());
    EXPECT_FALSE (v.motionPanel.isVisible());

    // Solo is set and the earlier reports are dropped, so what follows can only come from the tab
    // change. Losing the selection must also release the solo, or a band that can no longer be
    // seen would stay soloed.
    h.processor.soloBand = 5;
    reported.clear();
    h.root().selectTab (6); // an EQ band is not shown on the Reverb tab
    EXPECT_EQ (v.selectedBand, -1);
    EXPECT_FALSE (v.nodePanel.isVisible());
    EXPECT_EQ (h.processor.soloBand.load(), -1);
    // Has to be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE (reported.empty());
    EXPECT_EQ (reported.back(), -1);

    h.root().selectTab (0);
    // The first entry becomes the selected band and the list is kept as given; 7 and 9 were not
    // switched on in this test. A status count of one also shows that the single selections above
    // sent none.
    v.setSelection ({ 5, 7, 9 });
    EXPECT_EQ (v.selectedBand, 5);
    EXPECT_EQ (v.multiSelection, juce::Array<int> ({ 5, 7, 9 }));
    ASSERT_EQ (statuses.size(), 1);
    EXPECT_EQ (statuses[0], "3 bands selected - drag one to move them all, Delete removes them");
    v.setSelection ({});
    EXPECT_EQ (v.selectedBand, -1);
    EXPECT_TRUE (v.multiSelection.isEmpty());
}

TEST (SpectrumView, BandSwitchedOffWhileSelectedIsDeselectedNextFrame)
{
    DisplayHarness h;
    auto& v = h.view();
    h.setBand (2, { { "on", 1 } });
    v.selectBand (2);
    h.processor.soloBand = 2;
    // A first frame with the band still on shows that tick by itself does not drop a valid
    // selection.
    v.tick (0.016);
    EXPECT_EQ (v.selectedBand, 2);

    h.setBand (2, { { "on", 0 } });
    // Selection, solo and card have to be cleared together by this frame.
    v.tick (0.016);
    EXPECT_EQ (v.selectedBand, -1);
    EXPECT_EQ (h.processor.soloBand.load(), -1);
    EXPECT_FALSE (v.nodePanel.isVisible());
}

TEST (SpectrumView, NonFiniteReadoutsNeverReachCoordinates)
{
    DisplayHarness h;
    auto& v = h.view();
    // Tracking and dynamics are on so that the live frequency and gain matter to the node; with
    // both off the bad readouts might not be looked at.
    h.setBand (0, { { "on", 1 }, { "kind", 2 }, { "track", 1 }, { "freq", 300 }, { "dyn", 6 } });
    h.root().selectTab (2);
    auto& m = h.meters();
    for (const float bad : { notANumber, inf, -inf })
    {
        m.liveGainDb[0] = bad, m.liveFreqHz[0] = bad, m.motionFactor[0] = bad, m.harmonicRms[0] = bad;
        // The pitch itself stays usable and only its confidence is bad, so a check on the pitch
        // alone would not be enough.
        m.pitchHz = 200.0f, m.pitchConfidence = bad, m.layerRms = bad;
        for (auto& r : m.resoReduction)
            r = bad;

        const auto node = v.nodePosition (0);
        EXPECT_NEAR (node.x, v.freqToX (300.0f), 1e-3f); // no usable live frequency: the set one
        EXPECT_TRUE (std::isfinite (node.y));
        for (const float value : v.bandCurve (0, true))
            ASSERT_TRUE (std::isfinite (value));

        // Resonance handling is switched on, and band 0 is hovered and labelled, so that painting
        // takes in more of the spoiled values.
        h.setGlobal ("resoOn", 1.0f);
        v.hoverBand = v.labelBand = 0;
        v.tick (0.016);
        const auto image = h.snapshot(); // must not trip any assertion or produce garbage
        EXPECT_EQ (image.getWidth(), 1156);
    }
}
