// The motion card (step drawing, pattern buttons, DEPTH, undo), the MOTION tab's lanes and the playhead
// that both follow from the host's song position.
#include "support/MotionFixture.h"
#include "support/PixelProbe.h"

#include <array>

using namespace testing_support;

namespace
{
using Steps = std::array<float, 16>;

// Where the card takes value `value` of step `step` (middle of the step's column).
juce::Point<float> at (int step, float value)
{
    return { 226.0f + 23.625f * (float) step + 11.0f, 44.0f + (1.0f - value) * 62.0f };
}

struct MotionCard : MotionFixture
{
    ui::MotionPanel& card = h.root().view.motionPanel;
    static constexpr int band = 3;

    void SetUp() override
    {
        MotionFixture::SetUp();
        set (band, "on", 1.0f);
        card.setBand (band);
    }

    void press (juce::Point<float> p)
    {
        down = p;
        card.mouseDown (mouseEvent (card, p, p, false));
    }

    void drag (juce::Point<float> p) { card.mouseDrag (mouseEvent (card, p, down, true)); }

    Steps steps()
    {
        Steps values {};
        for (int i = 0; i < 16; ++i)
            values[(size_t) i] = h.processor.motionStep (band, i);
        return values;
    }

    juce::String stateText() { return h.processor.getValueTreeState().state["steps" + juce::String (band)].toString(); }

    juce::Point<float> down;
};

void expectSteps (const Steps& actual, const Steps& expected, const char* what)
{
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << what << ", step " << i;
}
} // namespace

TEST_F (MotionCard, PressThenOneLongMoveDrawsEveryStepInOneUndoableStroke)
{
    set (band, "mot", 0.0f);
    ASSERT_TRUE (waitForTreeFlush (h.processor)); // the parameter tree records the values into the undo history

    press ({ 230.0f, 44.0f });
    EXPECT_EQ (h.processor.motionStep (band, 0), 1.0f);
    EXPECT_TRUE (h.processor.hasCustomSteps[band].load());
    EXPECT_EQ (get (band, "mot"), 1.0f) << "drawing on a static band turns DEPTH up so that it is heard";

    drag ({ 600.0f, 106.0f });
    expectSteps (steps(), Steps {}, "one move across the card");
    EXPECT_EQ (stateText(), "0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000");

    // The stroke is one "Motion steps" transaction holding the DEPTH change; the pattern itself is kept out
    // of the undo history, as the processor keeps it.
    auto& undo = h.processor.getUndoManager();
    ASSERT_TRUE (waitForTreeFlush (h.processor));
    EXPECT_EQ (undo.getUndoDescription(), "Motion steps");
    undo.undo();
    EXPECT_EQ (get (band, "mot"), 0.0f);
    expectSteps (steps(), Steps {}, "after undo");
}

TEST_F (MotionCard, FastDragsFillTheSkippedStepsAndDragsPastTheEdgesStopAtTheLastStep)
{
    set (band, "mot", 0.5f);

    // Press on step 2 at full, jump to step 9 at half, come back to step 5 at zero.
    press (at (2, 1.0f));
    drag (at (9, 0.5f));
    drag (at (5, 0.0f));
    expectSteps (steps(), { 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1 }, "fast drags");
    EXPECT_EQ (get (band, "mot"), 0.5f) << "a band that moves keeps its DEPTH";

    // A drag far right and above the card sets the last step to full; far left and below, everything to zero.
    press (at (12, 0.25f));
    drag ({ 900.0f, -50.0f });
    expectSteps (steps(), { 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1 }, "past the right end");
    EXPECT_EQ (h.processor.motionStep (band, 12), 1.0f);
    drag ({ -100.0f, 300.0f });
    expectSteps (steps(), Steps {}, "past the left end");
}

TEST_F (MotionCard, APressBesideTheStepsDrawsNothingEvenWhenTheDragEntersThem)
{
    press ({ 215.0f, 60.0f });
    drag (at (4, 0.0f));
    press ({ 400.0f, 112.0f }); // under the steps, on the pattern buttons' row
    drag (at (6, 0.0f));
    EXPECT_FALSE (h.processor.hasCustomSteps[band].load());
    EXPECT_FALSE (h.processor.getValueTreeState().state.hasProperty ("steps3"));
}

TEST_F (MotionCard, TheEngineHearsTheDrawnSteps)
{
    h.processor.setParameterPlain ("motRate", 2.0f); // 1 bar: a step lasts a sixteenth note
    h.processor.setParameterPlain ("motSmooth", 0.0f);
    set (band, "mot", 0.0f);

    press (at (0, 0.25f));
    drag (at (7, 0.25f));
    press (at (8, 0.75f));
    drag (at (15, 0.75f));
    ASSERT_EQ (get (band, "mot"), 1.0f);

    // With full depth the band's motion factor is the step value of the step that plays.
    for (int step : { 0, 5, 8, 15 })
    {
        playAt (0.25 * step + 0.05, 512);
        EXPECT_EQ (meters().currentMotionStep.load(), step);
        EXPECT_NEAR (meters().motionFactor[band].load(), step < 8 ? 0.25f : 0.75f, 1.0e-3f) << "step " << step;
    }
}

TEST_F (MotionCard, PatternButtonsWriteTheirStepsAndTurnAStaticBandUp)
{
    const struct
    {
        int button;
        Steps values;
    } cases[] = {
        { 0, { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 } },
        { 1, { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0 } },
        { 2, { 0, 1 / 15.f, 2 / 15.f, 3 / 15.f, 4 / 15.f, 5 / 15.f, 6 / 15.f, 7 / 15.f, 8 / 15.f, 9 / 15.f, 10 / 15.f,
               11 / 15.f, 12 / 15.f, 13 / 15.f, 14 / 15.f, 1 } },
        { 3, { 1, 14 / 15.f, 13 / 15.f, 12 / 15.f, 11 / 15.f, 10 / 15.f, 9 / 15.f, 8 / 15.f, 7 / 15.f, 6 / 15.f, 5 / 15.f,
               4 / 15.f, 3 / 15.f, 2 / 15.f, 1 / 15.f, 0 } },
        { 4, { 1, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (card.patternButtons[c.button].getButtonText());
        set (band, "mot", 0.0f);
        card.patternButtons[c.button].onClick();
        expectSteps (steps(), c.values, "pattern");
        EXPECT_EQ (h.processor.motionStep (band, 15), c.values[15]) << "ramps end exactly";
        EXPECT_EQ (get (band, "mot"), 1.0f);
    }
    EXPECT_EQ (stateText(), "1.000,0.200,0.200,0.200,1.000,0.200,0.200,0.200,1.000,0.200,0.200,0.200,1.000,0.200,0.200,0.200");

    // The button's transaction holds the DEPTH change; undo turns the band static again.
    set (band, "mot", 0.0f);
    ASSERT_TRUE (waitForTreeFlush (h.processor));
    card.patternButtons[0].onClick();
    ASSERT_TRUE (waitForTreeFlush (h.processor));
    auto& undo = h.processor.getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "Motion pattern");
    undo.undo();
    EXPECT_EQ (get (band, "mot"), 0.0f);
}

TEST_F (MotionCard, RandomDrawsQuarterStepsAnewEachTime)
{
    card.patternButtons[5].onClick();
    const auto first = steps();
    card.patternButtons[5].onClick();
    const auto second = steps();

    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ (first[i] * 4.0f, std::round (first[i] * 4.0f)) << i;
        EXPECT_GE (first[i], 0.0f);
        EXPECT_LE (first[i], 1.0f);
    }
    EXPECT_NE (first, second);
}

TEST_F (MotionCard, SharedReturnsTheBandToTheGlobalStepsAndKeepsItsDepth)
{
    h.processor.setParameterPlain ("mot6", 0.3f);
    set (band, "mot", 0.7f);
    card.patternButtons[0].onClick();
    ASSERT_TRUE (h.processor.hasCustomSteps[band].load());

    card.patternButtons[6].onClick();
    EXPECT_FALSE (h.processor.hasCustomSteps[band].load());
    EXPECT_FALSE (h.processor.getValueTreeState().state.hasProperty ("steps3"));
    EXPECT_NEAR (h.processor.motionStep (band, 6), 0.3f, 1.0e-3f);
    EXPECT_NEAR (get (band, "mot"), 0.7f, 1.0e-6f);
}

TEST_F (MotionCard, SettingABandAttachesItsKnobsAndWordsItsKind)
{
    set (5, "kind", 3.0f); // Saturation
    set (5, "gain", 12.0f);
    set (5, "mot", 0.4f);
    card.setBand (5);

    EXPECT_EQ (card.gainKnob.label, "DRIVE");
    EXPECT_EQ (card.qKnob.label, "WIDTH");
    EXPECT_EQ (card.gainKnob.slider.getTextFromValue (12.0), "50 %");
    EXPECT_NEAR (card.depthKnob.slider.getValue(), 0.4, 1.0e-6);

    card.setBand (band); // an EQ band
    EXPECT_EQ (card.gainKnob.label, "GAIN");
    EXPECT_EQ (card.qKnob.label, "Q");
    EXPECT_EQ (card.gainKnob.slider.getTextFromValue (3.0), "+3.0 dB");

    card.setBand (-1);
    EXPECT_FALSE (card.isVisible());
}

// The playhead: the step that plays for a song position and a pattern length, drawn on the card and the lanes.
TEST_F (MotionCard, PlayheadFollowsTheSongPositionAtEachRate)
{
    const struct
    {
        int rate;
        double ppq;
        int step;
    } cases[] = {
        { 0, 0.5, 8 },    // 1 beat: a step per 1/16 beat
        { 1, 2.1, 0 },    // 2 beats: the pattern has wrapped
        { 2, 1.0, 4 },    // 1 bar: a step per sixteenth note
        { 3, 7.6, 15 },   // 2 bars
        { 4, 9.0, 9 },    // 4 bars: a step per beat
        { 0, -0.3, 11 },  // pre-roll wraps into the pattern
    };

    set (band, "mot", 1.0f);
    for (int i = 0; i < 16; ++i) // empty bars, so that the cells show their fill
        h.processor.setMotionStep (band, i, 0.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " at " + juce::String (c.ppq));
        h.processor.setParameterPlain ("motRate", (float) c.rate);
        playAt (c.ppq);
        EXPECT_EQ (meters().currentMotionStep.load(), c.step);

        // The card lights exactly that step's cell.
        const auto image = render (card);
        int brightest = -1;
        float best = 0.0f;
        for (int i = 0; i < 16; ++i)
        {
            const float green = image.getPixelAt ((int) (227.0f + 23.625f * (float) i + 10.0f), 70).getFloatGreen();
            if (green > best)
                best = green, brightest = i;
        }
        EXPECT_EQ (brightest, c.step);
    }

    // A static band shows no playhead.
    set (band, "mot", 0.0f);
    const auto image = render (card);
    const auto lit = image.getPixelAt ((int) (227.0f + 23.625f * 11.0f + 10.0f), 70);
    const auto unlit = image.getPixelAt ((int) (227.0f + 23.625f * 10.0f + 10.0f), 70);
    EXPECT_LT (colourDistance (lit, unlit), 0.02f);
}

TEST_F (MotionCard, CardTellsWhetherTheBandHasItsOwnPatternAndWhenDepthIsZero)
{
    set (band, "mot", 0.0f);
    for (int i = 0; i < 16; ++i) // low global steps keep the bars out of the hint's way
        h.processor.setParameterPlain ("mot" + juce::String (i), 0.0f);
    const auto greenInk = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += colourDistance (image.getPixelAt (x, y), juce::Colour (0xff93dc6c)) < 0.2f;
        return count;
    };
    const juce::Rectangle<int> stateArea (330, 19, 278, 18), hintArea (230, 60, 370, 30);

    auto shared = render (card);
    EXPECT_EQ (greenInk (shared, stateArea), 0) << "shared pattern text is grey";
    EXPECT_GE (inkExtent (shared.getClippedImage (hintArea), 15, 0.6f).first, 0) << "DEPTH is 0 hint";

    press (at (3, 0.0f));
    auto own = render (card);
    EXPECT_GT (greenInk (own, stateArea), 10) << "own pattern text is green";
    EXPECT_EQ (inkExtent (own.getClippedImage (hintArea), 15, 0.6f).first, -1) << "hint gone once DEPTH is up";
}

// The lanes of the MOTION tab.
struct MotionLanesTest : MotionFixture
{
    ui::MotionLanes& lanes = h.root().motionLanes;

    void SetUp() override
    {
        MotionFixture::SetUp();
        h.root().selectTab (8);
    }

    juce::Point<float> centreOfLane (int i)
    {
        return ui::MotionLanes::laneBounds (i, 0.0f, 0.0f, (float) lanes.getWidth()).getCentre();
    }
};

TEST_F (MotionLanesTest, MovingBandsComeFirstAndAtMostSixteenAreShown)
{
    for (int band = 0; band < 20; ++band)
    {
        set (band, "on", 1.0f);
        set (band, "mot", band % 3 == 0 ? 0.5f : 0.0f);
    }
    set (21, "mot", 1.0f); // off: never a lane

    const juce::Array<int> expected { 0, 3, 6, 9, 12, 15, 18, 1, 2, 4, 5, 7, 8, 10, 11, 13 };
    EXPECT_EQ (lanes.laneBands(), expected);
}

TEST_F (MotionLanesTest, ClickingALaneSelectsItsBandOnTheDisplay)
{
    set (2, "on", 1.0f);
    set (5, "on", 1.0f);
    set (5, "mot", 0.5f);
    ASSERT_EQ (lanes.laneBands(), (juce::Array<int> { 5, 2 }));

    const auto click = [this] (juce::Point<float> p) { lanes.mouseDown (mouseEvent (lanes, p, p, false)); };
    click (centreOfLane (1));
    EXPECT_EQ (h.root().view.selectedBand, 2);
    EXPECT_EQ (lanes.highlightBand, 2);

    // The right and bottom edges of a lane and the gap below it belong to no lane.
    const auto first = ui::MotionLanes::laneBounds (0, 0.0f, 0.0f, (float) lanes.getWidth());
    click ({ first.getRight(), first.getCentreY() });
    click ({ first.getCentreX(), first.getBottom() + 1.0f });
    click (centreOfLane (5)); // no band in that lane
    EXPECT_EQ (h.root().view.selectedBand, 2);

    click ({ first.getX(), first.getY() });
    EXPECT_EQ (h.root().view.selectedBand, 5);
}

TEST_F (MotionLanesTest, StaticLanesAreDimAndHaveNoPlayhead)
{
    for (int band : { 0, 1 })
    {
        set (band, "on", 1.0f);
        for (int i = 0; i < 16; ++i)
            h.processor.setMotionStep (band, i, i == 4 ? 0.0f : 1.0f);
    }
    set (0, "mot", 1.0f);
    h.processor.setParameterPlain ("motRate", 2.0f);
    playAt (1.05); // step 4

    const auto image = render (lanes);
    const auto moving = ui::MotionLanes::laneBounds (0, 0.0f, 0.0f, (float) lanes.getWidth());
    const auto still = ui::MotionLanes::laneBounds (1, 0.0f, 0.0f, (float) lanes.getWidth());
    const float pitch = (moving.getWidth() - 40.0f) / 16.0f;
    const auto cell = [&] (juce::Rectangle<float> lane, int i)
    { return image.getPixelAt ((int) (lane.getX() + 38.0f + pitch * ((float) i + 0.5f)), (int) lane.getY() + 9); };

    EXPECT_GT (cell (moving, 2).getBrightness(), cell (still, 2).getBrightness() + 0.2f) << "bars";
    EXPECT_GT (cell (moving, 4).getBrightness(), cell (still, 4).getBrightness() + 0.05f) << "playhead";
    EXPECT_LT (colourDistance (cell (still, 4), juce::Colour (0xff151a23)), 0.02f) << "no playhead on a static lane";
}
