// What keeps the editor cheap without hiding anything: the card's and info box's shadows are drawn once, an
// idle refresh repaints nothing that did not change (and the change itself is repainted), a display frame
// repaints only where the analysers moved and leaves no stale pixel, the card's live
// readouts lie where no control covers them, the card keeps clear of the node it edits, and the window fits
// its display.
#include "support/EditorHarness.h"
#include "support/Screenshots.h"
#include "support/PixelProbe.h"
#include "support/RepaintRecorder.h"
#include "ui/params/BandCommands.h"
#include "ui/cards/CardBody.h"

using namespace testing_support;

namespace
{
struct EditorCost : ::testing::Test
{
    EditorHarness h;
    ui::QuorvaneUI& root = h.root();
    ui::SpectrumView& view = root.view;
    ui::NodePanel& card = view.nodePanel;

    void set (int band, const char* suffix, float value) { h.processor.setParameterPlain (bandParamId (band, suffix), value); }

    int addShown (int kind, float freq, float gain)
    {
        root.selectTab (kind);
        const int band = ui::addBand (h.processor, { kind, ui::tabOfKind (kind), freq, gain, 0.5f });
        view.selectBand (band);
        return band;
    }

    juce::Rectangle<int> inRoot (juce::Component& c, juce::Rectangle<int> area) { return root.getLocalArea (&c, area); }
};

} // namespace

TEST_F (EditorCost, CardAndInfoBoxShadowsAreDrawnOnceAndFollowTheKind)
{
    const int band = addShown (0, 300.0f, 3.0f);
    for (int frame = 0; frame < 3; ++frame)
        render (root);
    EXPECT_EQ (card.bodyPictureRenders(), 1) << "frames copy the card's body";

    // Another kind's card is drawn anew in its own colour: the outline at the card's top edge.
    set (band, "kind", 5.0f);
    root.selectTab (5);
    view.selectBand (band);
    const auto image = render (card);
    EXPECT_EQ (card.bodyPictureRenders(), 2);
    const auto outline = image.getPixelAt (600, 16);
    EXPECT_LT (colourDistance (outline, ui::kindColour (5)), colourDistance (outline, ui::kindColour (0)))
        << "the Delay card's outline";

    view.labelBand = band;
    for (int frame = 0; frame < 3; ++frame)
        render (view);
    EXPECT_EQ (view.labelShadow.renderCount(), 1) << "the info box's shadow is drawn once";
}

TEST_F (EditorCost, AnIdleRefreshRepaintsOnlyWhatChanged)
{
    for (const char* source : { "anaPre", "anaPost", "anaSc", "anaLayer" })
        h.processor.getValueTreeState().state.setProperty (source, false, nullptr);
    const int band = addShown (3, 500.0f, 6.0f); // a Saturation card: selectors and a level readout
    root.selectTab (3);
    view.selectBand (band);
    root.toastSecondsLeft = 0.0; // no status message counting down over the plot's top
    render (root);
    for (int i = 0; i < 4; ++i)
        root.tick (0.05); // settle: panels and card painted as they are now

    const auto plot = inRoot (view, view.plotArea.getSmallestIntegerContainer());
    {
        RepaintRecorder recorder (root);
        for (int i = 0; i < 4; ++i)
            root.tick (0.05);
        EXPECT_FALSE (recorder.touched (plot)) << "nothing moved on the plot";
        EXPECT_FALSE (recorder.touched (root.leftPanel));
        EXPECT_FALSE (recorder.touched (root.rightPanel));
        EXPECT_FALSE (recorder.touched (inRoot (card, card.characterSelector.getBounds())));
    }
    {
        // What the plot, the band list and the character selector show changes elsewhere (automation).
        RepaintRecorder recorder (root);
        set (band, "freq", 800.0f);
        set (band, "char", 2.0f);
        root.tick (0.05);
        EXPECT_TRUE (recorder.touched (plot));
        EXPECT_TRUE (recorder.touched (root.leftPanel)) << "the band list shows the frequency";
        EXPECT_TRUE (recorder.touched (inRoot (card, card.characterSelector.getBounds())));
    }
}

TEST_F (EditorCost, TheMotionCardRepaintsWhenItsPlayheadMoves)
{
    const int band = addShown (8, 500.0f, 3.0f);
    set (band, "mot", 0.5f);
    view.selectBand (band);
    ASSERT_TRUE (view.motionPanel.isVisible());
    auto& playhead = const_cast<EngineMeters&> (h.processor.getEngine().meters).currentMotionStep;
    playhead.store (2);
    view.tick (1.0 / 60.0);

    const auto cardBody = inRoot (view, ui::cardBody::cover (view.motionPanel.getBounds()));
    for (const int step : { 2, 3 })
    {
        RepaintRecorder recorder (root);
        playhead.store (step);
        view.tick (1.0 / 60.0);
        EXPECT_EQ (recorder.touched (cardBody), step == 3) << "playhead at step " << step;
    }
}

TEST_F (EditorCost, AFeedWithNothingNewIsNotAnalysedAgain)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, std::sin (0.2f * (float) i)), buffer.setSample (1, i, buffer.getSample (0, i));
    for (int block = 0; block < 20; ++block)
        h.processor.processBlock (buffer, midi);
    view.tick (1.0 / 60.0);

    // Targets that no analysis would give: they stay while nothing new arrives, and a new block replaces them.
    std::fill (view.outputCurve.targets.begin(), view.outputCurve.targets.end(), 7.0f);
    view.tick (1.0 / 60.0);
    EXPECT_EQ (view.outputCurve.targets[10], 7.0f);
    h.processor.processBlock (buffer, midi);
    view.tick (1.0 / 60.0);
    EXPECT_NE (view.outputCurve.targets[10], 7.0f);
}

TEST_F (EditorCost, CardReadoutsLieWhereNoControlCoversThem)
{
    // Five Delay bands on: the fifth is silent and says so; an EQ and a Harmonics band show their levels.
    struct Case
    {
        int kind, readouts;
    };
    for (const auto& [kind, count] : { Case { 0, 2 }, Case { 1, 1 }, Case { 3, 1 }, Case { 5, 1 }, Case { 6, 1 } })
    {
        for (int i = 0; i < (kind >= 5 ? 5 : 1); ++i)
            addShown (kind, 200.0f * (float) (i + 1), 3.0f);
        root.tick (0.05);
        const auto readouts = card.readouts();
        ASSERT_EQ (readouts.size(), count) << "kind " << kind;

        const auto withChildren = render (card);
        for (const auto& readout : readouts)
        {
            EXPECT_TRUE (card.getLocalBounds().contains (readout.area)) << readout.text;
            for (auto* child : card.getChildren())
                EXPECT_FALSE (child->isVisible() && child->getBounds().intersects (readout.area))
                    << readout.text << " lies under " << child->getName() << " " << child->getBounds().toString();

            // The text shows whole: the card painted with its controls equals the card's own painting there.
            juce::Image own (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
            {
                juce::Graphics g (own);
                g.fillAll (juce::Colours::black);
                card.paint (g);
            }
            int differing = 0;
            for (int y = readout.area.getY(); y < readout.area.getBottom(); ++y)
                for (int x = readout.area.getX(); x < readout.area.getRight(); ++x)
                    differing += colourDistance (own.getPixelAt (x, y), withChildren.getPixelAt (x, y)) > 0.02f;
            EXPECT_EQ (differing, 0) << readout.text;
            EXPECT_LE (ui::plainFont (juce::Font::plain, 10.5f).getStringWidthFloat (readout.text), (float) readout.area.getWidth())
                << readout.text << " fits without ellipsis";
        }
        for (int b = 0; b < numBands; ++b)
            set (b, "on", 0.0f);
    }
}

TEST_F (EditorCost, CardKeepsClearOfTheNodeItEdits)
{
    // New Delay (-10 dB) and Reverb (-9 dB) bands land where the card sits by default.
    for (const auto& [kind, gain] : { std::pair { 5, -10.0f }, std::pair { 6, -9.0f }, std::pair { 0, -11.0f } })
    {
        const int band = addShown (kind, 1000.0f, gain);
        view.tick (1.0 / 60.0);
        const auto node = view.nodePosition (band);
        EXPECT_FALSE (card.getBounds().toFloat().expanded (8.0f).contains (node)) << "kind " << kind;
        EXPECT_EQ (card.getY(), (int) view.plotArea.getY()) << "the card takes the top of the plot";

        // Raised above the card's usual place, the node lets the card return to the bottom.
        set (band, "gain", 9.0f);
        view.tick (1.0 / 60.0);
        EXPECT_EQ (card.getBottom(), (int) view.plotArea.getBottom() + 1);
        EXPECT_FALSE (card.getBounds().toFloat().expanded (8.0f).contains (view.nodePosition (band)));
        set (band, "on", 0.0f);
        view.tick (1.0 / 60.0);
    }
}

// The status message, the card and the nodes: the message covers neither the open card nor the node being
// edited, the card leaves that node clear, and a card that must leave its usual place goes where it hides the
// fewest other nodes.
TEST_F (EditorCost, StatusCardAndNodesKeepClearOfEachOther)
{
    const auto nodeInRoot = [this] (int band) { return view.nodePosition (band) + view.getPosition().toFloat(); };
    const auto cardInRoot = [this] { return inRoot (view, card.getBounds()).toFloat(); };

    // Two nodes high up in the middle, where a card over the top of the plot would lie.
    const int high1 = addShown (0, 700.0f, 9.0f), high2 = addShown (0, 2500.0f, 10.0f);

    struct Case
    {
        float freq, gain;
        bool highNodesReachable; // no place for the card keeps the node and both high nodes clear
    };
    const Case cases[] = {
        { 1000.0f, 3.0f, true },   // the card at the bottom, the status at the top
        { 1000.0f, 11.0f, true },  // a node under the status's usual place
        { 1000.0f, -10.0f, false }, // under the card's usual place, in the middle: the card takes the top
        { 60.0f, -10.0f, true },   // under it near the left end: the card moves right instead
        { 15000.0f, -11.0f, true }, // near the right end: the card moves left
    };
    for (const auto& c : cases)
    {
        const int band = addShown (0, c.freq, c.gain);
        root.showStatus ("2 bands selected - drag one to move them all, Delete removes them", 2.5);
        root.tick (1.0 / 60.0);
        const auto where = juce::String (c.freq) + " Hz, " + juce::String (c.gain) + " dB";

        const auto status = root.statusBox();
        EXPECT_FALSE (status.intersects (cardInRoot())) << where << ": " << status.toString() << " over " << cardInRoot().toString();
        EXPECT_FALSE (status.expanded (8.0f).contains (nodeInRoot (band))) << where;
        EXPECT_TRUE (view.getBounds().toFloat().contains (status)) << where;
        EXPECT_FALSE (cardInRoot().expanded (8.0f).contains (nodeInRoot (band))) << where;
        if (c.highNodesReachable)
        {
            for (const int other : { high1, high2 })
                EXPECT_FALSE (cardInRoot().expanded (4.0f).contains (nodeInRoot (other))) << where << ": band " << other << " under the card";
        }

        if (const auto folder = screenshotFolder(); folder != juce::File())
            writePng (root.createComponentSnapshot (root.getLocalBounds(), true, 1.0f),
                      folder.getChildFile ("status-and-card-" + juce::String ((int) c.freq) + "-" + juce::String ((int) c.gain) + ".png"));

        set (band, "on", 0.0f);
        root.toastSecondsLeft = 0.0;
    }
}

TEST (EditorWindowLimit, TheWindowFitsTheDisplaysUserArea)
{
    EditorHarness h;
    auto& editor = *h.editor;
    editor.setSize (2360, 1440);
    editor.limitToDisplayArea ({ 0, 0, 1366, 740 });
    const auto* limits = editor.getConstrainer();
    EXPECT_LE (limits->getMaximumWidth(), 1366);
    EXPECT_LE (limits->getMaximumHeight(), 740);
    EXPECT_LE (editor.getWidth(), 1366);
    EXPECT_LE (editor.getHeight(), 740);
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1180.0 / 720.0, 0.01);

    // A display smaller than the smallest window keeps the smallest window.
    editor.limitToDisplayArea ({ 0, 0, 640, 480 });
    EXPECT_EQ (editor.getWidth(), 826);

    // On the desktop the limit comes from the display it is on.
    editor.limitToDisplayArea ({ 0, 0, 4000, 4000 });
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.parentHierarchyChanged();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor.getScreenBounds());
    ASSERT_NE (display, nullptr);
    EXPECT_LE (limits->getMaximumWidth(), juce::jmax (826, display->userArea.getWidth()));
    editor.removeFromDesktop();
}

TEST_F (EditorCost, SpectrumFadeDrawsWhatTheGradientDrew)
{
    juce::Path path;
    path.addTriangle (20.0f, 300.0f, 400.0f, 30.0f, 780.0f, 300.0f);
    const auto colour = juce::Colour (0xff3c4b60).withAlpha (0.55f);
    for (const float scale : { 1.0f, 1.5f })
    {
        const int width = juce::roundToInt (800.0f * scale), height = juce::roundToInt (320.0f * scale);
        juce::Image fade (juce::Image::ARGB, width, height, true), gradient (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (fade);
            g.fillAll (juce::Colour (0xff0d1118));
            g.addTransform (juce::AffineTransform::scale (scale));
            view.fillFading (g, path, colour, 60.0f, 300.0f);
        }
        {
            juce::Graphics g (gradient);
            g.fillAll (juce::Colour (0xff0d1118));
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setGradientFill (juce::ColourGradient (colour, 0.0f, 60.0f, colour.withAlpha (0.0f), 0.0f, 300.0f, false));
            g.fillPath (path);
        }
        float worst = 0.0f;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                worst = juce::jmax (worst, colourDistance (fade.getPixelAt (x, y), gradient.getPixelAt (x, y)));
        EXPECT_LE (worst, 3.0f / 255.0f) << "at " << scale << "x";
    }
}

// A display frame repaints only what its tick marked: the moving analysers' strips, never the body of an open
// card. Painted through that region over the previous frame, the editor shows what it shows painted whole,
// pixel for pixel: over an empty tab's hint, behind an open card, at 1x and 1.5x.
TEST_F (EditorCost, APartialFrameLeavesNoStalePixel)
{
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto feed = [&]
    {
        // Noise at a level of its own each time: the spectra move by several dB at every frame.
        const float level = 0.02f + 0.6f * random.nextFloat();
        for (int block = 0; block < 3; ++block)
        {
            for (int i = 0; i < 512; ++i)
                buffer.setSample (0, i, level * (random.nextFloat() - 0.5f)), buffer.setSample (1, i, buffer.getSample (0, i));
            h.processor.processBlock (buffer, midi);
        }
    };
    root.toastSecondsLeft = 0.0;

    for (const bool cardOpen : { false, true })
    {
        if (cardOpen)
        {
            addShown (0, 2000.0f, 4.0f);

            // The card's body hides whatever lies behind it, so the plot need not repaint there.
            const auto overBlack = render (card, juce::Colours::black), overWhite = render (card, juce::Colours::white);
            const auto body = ui::cardBody::cover (card.getLocalBounds());
            int showingThrough = 0;
            for (int y = body.getY(); y < body.getBottom(); ++y)
                for (int x = body.getX(); x < body.getRight(); ++x)
                    showingThrough += overBlack.getPixelAt (x, y) != overWhite.getPixelAt (x, y);
            EXPECT_EQ (showingThrough, 0);
        }
        for (const float scale : { 1.0f, 1.5f })
        {
            const auto paintFrame = [&] (juce::Image& image, const juce::RectangleList<int>* region)
            {
                juce::Graphics g (image);
                if (region != nullptr)
                {
                    juce::RectangleList<int> physical;
                    for (const auto& r : *region)
                        physical.add ((r.toFloat() * scale).getSmallestIntegerContainer());
                    g.reduceClipRegion (physical);
                }
                g.addTransform (juce::AffineTransform::scale (scale));
                root.paintEntireComponent (g, true);
            };
            const int w = juce::roundToInt ((float) root.getWidth() * scale), hgt = juce::roundToInt ((float) root.getHeight() * scale);
            juce::Image shown (juce::Image::ARGB, w, hgt, true), whole (juce::Image::ARGB, w, hgt, true);

            for (int i = 0; i < 4; ++i)
                feed(), root.tick (1.0 / 60.0);
            paintFrame (shown, nullptr);

            const auto plot = inRoot (view, view.plotArea.getSmallestIntegerContainer());
            const auto cardBody = inRoot (view, ui::cardBody::cover (card.getBounds()));
            for (int frame = 0; frame < 6; ++frame)
            {
                juce::RectangleList<int> region;
                {
                    RepaintRecorder recorder (root);
                    feed();
                    root.tick (0.05);
                    region = recorder.areas;
                }
                ASSERT_TRUE (region.intersects (plot)) << "the analysers moved";
                EXPECT_FALSE (region.containsRectangle (plot)) << "only where they moved";
                // Within the card's body only its live readouts repaint.
                juce::RectangleList<int> inBody (region);
                inBody.clipTo (cardBody);
                for (const auto& readout : card.readouts())
                    inBody.subtract (inRoot (card, readout.area));
                EXPECT_FALSE (cardOpen && ! inBody.isEmpty()) << "the card's body holds still";

                paintFrame (shown, &region);
                paintFrame (whole, nullptr);
                // The band curves copied from their cached picture differ from drawn ones by up to 2 levels of 255.
                int stale = 0;
                for (int y = 0; y < hgt; ++y)
                    for (int x = 0; x < w; ++x)
                        stale += colourDistance (shown.getPixelAt (x, y), whole.getPixelAt (x, y)) > 2.5f / 255.0f;
                EXPECT_EQ (stale, 0) << (cardOpen ? "card open" : "empty tab") << " at " << scale << "x, frame " << frame;
            }
        }
    }
}
