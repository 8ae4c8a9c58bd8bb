// The editor's widgets bound to real parameters of a processor.
#include "processor/plugin/QuorvaneProcessor.h"
#include "support/EditorHarness.h"
#include "support/GestureCounter.h"
#include "support/PixelProbe.h"
#include "ui/widgets/Bars.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/Meter.h"
#include "ui/params/ParameterDoor.h"
#include "ui/widgets/Segmented.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Runs the parameter tree's flush so that the values reach the undo history.
void flushToUndoHistory (const QuorvaneProcessor& processor)
{
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_TRUE (waitForTreeFlush (processor));
}
} // namespace

TEST (Widgets, WritePlainWritesThePlainValueInsideOneGesture)
{
    QuorvaneProcessor processor;
    // Counts the begin and end calls on the parameter. A host needs them in pairs to record the
    // change as one edit.
    GestureCounter out (processor.getValueTreeState().getParameter ("out"));
    ui::writePlain (processor, gpOut, -6.5f);
    EXPECT_FLOAT_EQ (processor.rawParameterValue ("out"), -6.5f);
    EXPECT_EQ (out.begun, 1);
    EXPECT_EQ (out.ended, 1);

    // Bands count from zero, so numBands is the first index past the end.
    ui::writePlain (processor, numBands, bpGain, 1.0f); // no such band: nothing happens
    EXPECT_EQ (out.begun, 1);
}

TEST (Widgets, KnobDragIsOneGestureAndOneUndoStep)
{
    QuorvaneProcessor processor;
    auto& tree = processor.getValueTreeState();
    ui::Knob knob ("MIX", false, juce::Colours::gold);
    knob.setSize (58, 58);
    knob.attach (tree, "mix");
    GestureCounter mix (tree.getParameter ("mix"));
    const float before = processor.rawParameterValue ("mix");

    // An earlier edit in its own transaction; the drag must start a transaction of its own.
    processor.getUndoManager().clearUndoHistory();
    // The order matters: clear the history, open a transaction, write, then flush. The value
    // reaches the undo history only with the flush, so without it this edit could end up in the
    // same transaction as the drag.
    processor.getUndoManager().beginNewTransaction();
    ui::writePlain (processor, gpOut, 3.0f);
    flushToUndoHistory (processor);

    auto& s = knob.slider;
    const juce::Point<float> down (20.0f, 20.0f), up (20.0f, 80.0f);
    // The helper takes the current position first and the press position second, so the drag and
    // the release both carry the original press point.
    s.mouseDown (mouseEvent (s, down, down, false));
    s.mouseDrag (mouseEvent (s, up, down, true)); // 60 px down of 240 for the full range
    s.mouseUp (mouseEvent (s, up, down, true));
    EXPECT_EQ (mix.begun, 1);
    EXPECT_EQ (mix.ended, 1);
    const float after = processor.rawParameterValue ("mix");
    const auto range = tree.getParameter ("mix")->getNormalisableRange();
    // Dragging down lowers the value by 60 / 240 = 0.25 of the range, with 1 % of the range
    // allowed as tolerance.
    EXPECT_NEAR (after, before - 0.25f * (range.end - range.start), 0.01f * (range.end - range.start));

    // The dragged value has to be in the history before undo is called, or undo would take back
    // the earlier edit instead.
    flushToUndoHistory (processor);
    ASSERT_TRUE (processor.getUndoManager().canUndo());
    processor.getUndoManager().undo();
    EXPECT_NEAR (processor.rawParameterValue ("mix"), before, 1.0e-4f);
    // Still 3, so the undo step held the drag and nothing of the edit before it.
    EXPECT_EQ (processor.rawParameterValue ("out"), 3.0f);
}

TEST (Widgets, KnobDoubleClickReturnsToTheParameterDefault)
{
    QuorvaneProcessor processor;
    auto& tree = processor.getValueTreeState();
    ui::Knob knob ("OUTPUT", true, juce::Colours::gold);
    knob.attach (tree, "out");
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());
    const auto* parameter = tree.getParameter ("out");
    // getDefaultValue is normalised from 0 to 1, while the slider works in the parameter's own
    // units, hence the conversion.
    EXPECT_DOUBLE_EQ (knob.slider.getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()));
    // The constructor's second argument arrives at the slider as a property.
    EXPECT_TRUE ((bool) knob.slider.getProperties()["bipolar"]);
}

TEST (Widgets, BoundSegmentedWritesTheClickedChoiceAsOneUndoStep)
{
    QuorvaneProcessor processor;
    ui::Segmented selector ({ "2x", "4x", "8x" });
    // Processor and parameter id together bind the selector; the parameter's value is the index of
    // the choice.
    selector.processor = &processor;
    selector.paramId = "quality";
    selector.setSize (300, 24);
    const float before = processor.rawParameterValue ("quality");
    EXPECT_EQ (selector.currentIndex(), (int) before);

    // An earlier edit in its own transaction; the click must not join it.
    processor.getUndoManager().clearUndoHistory();
    processor.getUndoManager().beginNewTransaction();
    ui::writePlain (processor, gpOut, 3.0f);
    flushToUndoHistory (processor);

    // Three choices across 300 px are 100 px each, so x = 250 falls in index 2 and x = 10 in index
    // 0. The press alone makes the pick, with no release needed.
    const juce::Point<float> third (250.0f, 12.0f);
    selector.mouseDown (mouseEvent (selector, third, third, false));
    EXPECT_EQ (processor.rawParameterValue ("quality"), 2.0f);
    EXPECT_EQ (selector.currentIndex(), 2);

    flushToUndoHistory (processor);
    processor.getUndoManager().undo();
    EXPECT_EQ (processor.rawParameterValue ("quality"), before);
    EXPECT_EQ (processor.rawParameterValue ("out"), 3.0f);

    // Callback mode: the pick goes to onPick only.
    int picked = -1;
    // The binding is still in place here, so setting onPick has to take precedence over it.
    selector.onPick = [&] (int i) { picked = i; };
    const juce::Point<float> first (10.0f, 12.0f);
    selector.mouseDown (mouseEvent (selector, first, first, false));
    EXPECT_EQ (picked, 0);
    EXPECT_EQ (processor.rawParameterValue ("quality"), before);
}

TEST (Widgets, BarsSetThePressedBarOrEveryBarADragPasses)
{
    QuorvaneProcessor processor;
    const juce::StringArray ids { "pfH2", "pfH3", "pfH4", "pfH5", "pfH6" };
    ui::Bars bars (processor, ids, { "2", "3", "4", "5", "6" });
    bars.setSize (204, 74); // slots of 40 px, bar area 62 px high
    // Starting from zero makes sure that a neighbour reading 0 after the press was left alone,
    // whatever its default is.
    for (const auto& id : ids)
        ui::writePlain (processor.getValueTreeState().getParameter (id), 0.0f);

    // Press over bar 2 at 3/4 height: bar 2 only.
    const float y75 = 3.0f + 0.25f * 56.0f;
    // Slots start 2 px in, so the middle of bar 2 is at 2 + 2.5 * 40 = 102.
    const juce::Point<float> bar2 (2.0f + 2.5f * 40.0f, y75);
    bars.mouseDown (mouseEvent (bars, bar2, bar2, false));
    EXPECT_NEAR (processor.rawParameterValue ("pfH4"), 0.75f, 1.0e-3f);
    EXPECT_EQ (processor.rawParameterValue ("pfH2"), 0.0f);
    EXPECT_EQ (processor.rawParameterValue ("pfH3"), 0.0f);

    // A fast drag from bar 0 to bar 4 in one move sets all five to the same height.
    const juce::Point<float> bar0 (10.0f, 3.0f + 0.5f * 56.0f), bar4 (190.0f, 3.0f + 0.5f * 56.0f);
    bars.mouseDown (mouseEvent (bars, bar0, bar0, false));
    // One event jumps from x = 10 to x = 190. Bars 1 to 3 get no event of their own, so they have
    // to be filled in between the last index and the new one; this also replaces the 0.75 set
    // above.
    bars.mouseDrag (mouseEvent (bars, bar4, bar0, true));
    for (const auto& id : ids)
        EXPECT_NEAR (processor.rawParameterValue (id), 0.5f, 1.0e-3f) << id;
    EXPECT_EQ (bars.lastIndex, 4);
}

TEST (Widgets, MeterFillsToTheZeroDbTickAtFullScale)
{
    ui::Meter meter;
    meter.setSize (186, 8);
    const int lw = 26, w = meter.getWidth();
    // The scale covers 66 dB, from -60 to +6, to the right of a 26 px margin. Zero dB is 60 / 66
    // of the way: 26 + 160 * 60 / 66 = 171 after truncation.
    const int tick = (int) (lw + (w - lw) * 60.0f / 66.0f);
    // Renders anew on each call, so a changed level is seen without a repaint. The probes keep a
    // few pixels away from the edges and the tick, whose own colour could mislead.
    const auto lit = [&] (int x) { return render (meter).getPixelAt (x, 4).getBrightness() > 0.25f; };

    meter.level = 0.0f;
    EXPECT_FALSE (lit (lw + 3));
    meter.level = 1.0f;
    EXPECT_TRUE (lit (lw + 3));
    EXPECT_TRUE (lit (tick - 3));
    EXPECT_FALSE (lit (tick + 4));
    // The level is linear: 4.0 is about +12 dB, which has to stop at the right end.
    meter.level = 4.0f; // above +6 dB: full
    EXPECT_TRUE (lit (w - 3));
}
