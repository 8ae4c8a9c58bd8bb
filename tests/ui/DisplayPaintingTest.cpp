// What the display paints: nodes in their kind's colour where they belong, the selected and hovered looks,
// the bypass slash and the info box beside its node, inside the plot.
#include "support/DisplayHarness.h"

#include "ui/widgets/Palette.h"

using namespace testing_support;

namespace
{
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The smallest colour distance to `wanted` among the pixels within `radius` of `centre`.
int nearestMatch (const juce::Image& image, juce::Point<float> centre, int radius, juce::Colour wanted)
{
    int best = 1 << 30;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            best = juce::jmin (best, distance (image.getPixelAt ((int) centre.x + dx, (int) centre.y + dy), wanted));
    return best;
}

juce::Colour over (juce::Colour top, float alpha, juce::Colour below)
{
    return below.interpolatedWith (top, alpha);
}

const juce::Colour darkPlot (0xff0b0e14);

// The largest difference of one colour channel between two images of the same size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = juce::jmax (worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()));
        }
    return worst;
}
} // namespace

TEST (DisplayPainting, NodesInTheirKindColourAtTheirPositions)
{
    DisplayHarness h;
    auto& v = h.view();
    const struct
    {
        int kind;
        float freq, gain;
    } bands[] = { { 0, 60.0f, 6.0f },  { 1, 300.0f, 4.0f },  { 2, 900.0f, -5.0f }, { 3, 2500.0f, 8.0f },
                  { 4, 6000.0f, -3.0f }, { 5, 150.0f, -8.0f }, { 6, 12000.0f, 2.0f } };
    for (int b = 0; b < 7; ++b)
        h.setBand (b, { { "on", 1 }, { "kind", (float) bands[b].kind }, { "freq", bands[b].freq }, { "gain", bands[b].gain } });

    h.root().selectTab (8); // every band that is on is shown
    const auto image = h.snapshot();
    for (int b = 0; b < 7; ++b)
    {
        const auto node = v.nodePosition (b);
        EXPECT_NEAR (node.x, v.freqToX (bands[b].freq), 1e-3f);
        EXPECT_NEAR (node.y, v.dbToY (bands[b].gain), 1e-3f);
        const auto kc = ui::kindColour (bands[b].kind);
        // The outline ring (radius 9) in the kind's colour; the node's inside is dark.
        EXPECT_LT (nearestMatch (image, node + juce::Point<float> (9.0f, 0.0f), 1, over (kc, 0.85f, darkPlot)), 40) << b;
        EXPECT_LT (nearestMatch (image, node + juce::Point<float> (-9.0f, 0.0f), 1, over (kc, 0.85f, darkPlot)), 40) << b;
        EXPECT_LT (nearestMatch (image, node + juce::Point<float> (-5.0f, 5.0f), 0, juce::Colour (0xff141820)), 30) << b;
    }

    // Each kind tab shows only its own kind.
    h.root().selectTab (3);
    const auto saturation = h.snapshot();
    const auto kc3 = ui::kindColour (3);
    EXPECT_LT (nearestMatch (saturation, v.nodePosition (3) + juce::Point<float> (9.0f, 0.0f), 1, over (kc3, 0.85f, darkPlot)), 40);
    const auto eqNode = v.nodePosition (0);
    EXPECT_GT (nearestMatch (saturation, eqNode + juce::Point<float> (9.0f, 0.0f), 1, over (ui::kindColour (0), 0.85f, darkPlot)), 60);
}

TEST (DisplayPainting, SelectedAndHoveredNodes)
{
    DisplayHarness h;
    auto& v = h.view();
    h.setBand (0, { { "on", 1 }, { "freq", 200 }, { "gain", 4 } });
    h.setBand (1, { { "on", 1 }, { "freq", 3000 }, { "gain", -4 } });
    const auto kc = ui::kindColour (0);

    const auto haloPixel = [&] (int band)
    {
        const auto image = h.snapshot();
        const auto node = v.nodePosition (band);
        return image.getPixelAt ((int) node.x, (int) (node.y + 13.0f)); // below the node, outside its curve's fill
    };

    const auto plain = haloPixel (1);
    v.hoverBand = 1;
    const auto hovered = haloPixel (1);
    v.hoverBand = -1;
    v.selectBand (1);
    const auto selected = haloPixel (1);
    EXPECT_LT (distance (hovered, over (kc, 0.14f, plain)), 12);
    EXPECT_LT (distance (selected, over (kc, 0.25f, plain)), 12);
    EXPECT_GT (distance (selected, plain), distance (hovered, plain));

    // Selected: filled with the kind's colour, a cream outline at radius 10.5, the other node unchanged.
    const auto image = h.snapshot();
    const auto node = v.nodePosition (1);
    EXPECT_LT (nearestMatch (image, node + juce::Point<float> (-6.0f, 0.0f), 0, kc.brighter (0.05f)), 60);
    EXPECT_LT (nearestMatch (image, node + juce::Point<float> (10.5f, 0.0f), 1, juce::Colour (ui::palette::cream)), 40);
    const auto other = v.nodePosition (0);
    EXPECT_LT (nearestMatch (image, other + juce::Point<float> (-5.0f, 5.0f), 0, juce::Colour (0xff141820)), 30);

    // A band in the multi-selection but not selected carries a cream ring at radius 13.
    v.multiSelection.add (0);
    const auto multi = h.snapshot();
    EXPECT_LT (nearestMatch (multi, other + juce::Point<float> (0.0f, -13.0f), 1, over (juce::Colour (ui::palette::cream), 0.75f, darkPlot)), 50);
    EXPECT_GT (nearestMatch (image, other + juce::Point<float> (0.0f, -13.0f), 1, over (juce::Colour (ui::palette::cream), 0.75f, darkPlot)), 150);
}

TEST (DisplayPainting, BypassedNodeIsDimmedAndSlashed)
{
    DisplayHarness h;
    auto& v = h.view();
    h.setBand (0, { { "on", 1 }, { "freq", 500 }, { "gain", 3 }, { "byp", 1 } });
    const auto image = h.snapshot();
    const auto node = v.nodePosition (0);
    EXPECT_LT (nearestMatch (image, node + juce::Point<float> (6.0f, -6.0f), 1, juce::Colour (0xffd9674e)), 40);
    const auto ring = image.getPixelAt ((int) node.x - 9, (int) node.y);
    EXPECT_LT (ring.getBrightness(), ui::kindColour (0).getBrightness() * 0.7f);
}

TEST (DisplayPainting, InfoBoxPlacement)
{
    DisplayHarness h;
    auto& v = h.view();
    const auto plot = v.plotArea;
    h.setBand (0, { { "on", 1 } });

    const struct
    {
        float x, db;
        float left, topOffset; // expected left, top relative to the node
    } cases[] = {
        { 500.0f, 0.0f, 422.0f, -94.0f },                 // centred above its node
        { 20.0f, 0.0f, 4.0f, -94.0f },                    // near the left edge: 4 px inside the plot
        { 82.0f, 0.0f, 4.0f, -94.0f },                    // exactly where centring would leave 4 px
        { 1150.0f, 0.0f, 1156.0f - 160.0f, -94.0f },      // near the right edge
        { 500.0f, 11.9f, 422.0f, 20.0f },                 // no room above: below the node
    };
    for (const auto& c : cases)
    {
        h.setBand (0, { { "freq", v.xToFreq (c.x) }, { "gain", c.db } });
        const auto node = v.nodePosition (0);
        const auto box = v.nodeLabelBounds (0);
        EXPECT_NEAR (box.getX(), c.left, 0.05f) << c.x << " " << c.db;
        EXPECT_NEAR (box.getY() - node.y, c.topOffset, 1e-3f) << c.x << " " << c.db;
        EXPECT_EQ (box.getWidth(), 156.0f);
        EXPECT_EQ (box.getHeight(), 74.0f);
        EXPECT_GE (box.getX(), plot.getX() + 4.0f);
        EXPECT_LE (box.getRight(), plot.getRight() - 4.0f);
    }

    // Drawn: the body beside the text, and the pointer toward the node.
    h.setBand (0, { { "freq", 1000.0f }, { "gain", 0.0f } });
    v.labelBand = 0;
    auto image = h.snapshot();
    auto box = v.nodeLabelBounds (0);
    auto node = v.nodePosition (0);
    const juce::Colour body (0xff1a202b);
    EXPECT_LT (distance (image.getPixelAt ((int) box.getRight() - 6, (int) box.getY() + 45), body), 10);
    EXPECT_LT (distance (image.getPixelAt ((int) node.x, (int) box.getBottom() + 2), body), 10);

    h.setBand (0, { { "gain", 11.9f } }); // box below: pointer on the top edge
    image = h.snapshot();
    box = v.nodeLabelBounds (0);
    node = v.nodePosition (0);
    EXPECT_LT (distance (image.getPixelAt ((int) node.x, (int) box.getY() - 2), body), 10);

    // Not drawn on the MOTION tab.
    h.root().selectTab (8);
    v.labelBand = 0;
    image = h.snapshot();
    EXPECT_GT (distance (image.getPixelAt ((int) box.getRight() - 6, (int) box.getY() + 45), body), 10);
}

TEST (DisplayPainting, GridFollowsTabAndRange)
{
    DisplayHarness h;
    auto& v = h.view();

    // The "0" label of the level scale in the tab's colour.
    const auto zeroLabelColour = [&]
    {
        const auto image = h.snapshot();
        const int y0 = (int) v.dbToY (0.0f), right = (int) v.plotArea.getRight();
        juce::Colour brightest;
        for (int y = y0 - 5; y <= y0 + 5; ++y)
            for (int x = right - 16; x < right - 3; ++x)
                if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                    brightest = image.getPixelAt (x, y);
        return brightest;
    };
    for (const int tab : { 0, 1, 3, 0 })
    {
        h.root().selectTab (tab);
        const auto label = zeroLabelColour();
        EXPECT_LT (std::abs (label.getHue() - ui::kindColour (tab).getHue()), 0.05f) << tab;
    }

    // Grid lines of the band scale: every 3 dB at +-12, every 2 dB at +-6.
    const auto lineAt = [&] (float db)
    {
        const auto image = h.snapshot();
        const int y = (int) std::nearbyint (v.dbToY (db));
        const int x = (int) v.freqToX (150.0f); // between the vertical grid lines
        return distance (image.getPixelAt (x, y), image.getPixelAt (x, y + 4)) > 12;
    };
    EXPECT_TRUE (lineAt (9.0f));
    h.setProperty ("anaRange", 0);
    EXPECT_FALSE (lineAt (9.0f * 6.0f / 12.0f)); // where the 9 dB line was
    EXPECT_TRUE (lineAt (4.0f));
}

TEST (DisplayPainting, CachedBandCurvesFollowEveryChange)
{
    // The band curves are copied from an image while nothing they show changes; after any change the frame
    // must match one drawn from scratch (up to the rounding of the image's alpha).
    DisplayHarness h;
    auto& v = h.view();
    for (int b = 0; b < 6; ++b)
        h.setBand (b, { { "on", 1 }, { "kind", (float) (b % 3) }, { "freq", 80.0f * (float) (b + 1) }, { "gain", 4.0f + (float) b },
                        { "mot", b == 1 ? 0.5f : 0.0f } });

    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        { "tab", [&] { h.root().selectTab (8); } },
        { "gain", [&] { h.setBand (2, { { "gain", -9 } }); } },
        { "selection", [&] { v.selectBand (4); } },
        { "bypass", [&] { h.setBand (0, { { "byp", 1 } }); } },
        { "motion", [&] { h.meters().motionFactor[1] = 0.25f; } },
        { "range", [&] { h.setProperty ("anaRange", 3); } },
        { "another tab", [&] { h.root().selectTab (0); } },
        { "band off", [&] { h.setBand (3, { { "on", 0 } }); } },
    };

    for (const auto& step : changes)
    {
        step.change();
        const auto first = h.snapshot();
        h.snapshot();
        const auto copied = h.snapshot();
        EXPECT_TRUE (v.bandLayer.isCached()) << step.what;

        v.bandLayer.forget();
        const auto fresh = h.snapshot();
        EXPECT_LE (largestDifference (first, fresh), 8) << step.what;
        EXPECT_LE (largestDifference (copied, fresh), 8) << step.what;

        // The next change meets a cached layer.
        h.snapshot();
        h.snapshot();
        ASSERT_TRUE (v.bandLayer.isCached()) << step.what;
    }
}
