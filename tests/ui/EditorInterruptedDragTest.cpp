// A knob drag that is interrupted before the mouse button comes up must still end its parameter
// gesture: a host must never see a gesture left open.
#include "support/EditorHarness.h"
#include "support/GestureCounter.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Presses at (20, 20) and drags 15 px up without releasing, so the caller gets a knob whose
// gesture is still open.
void beginDrag (ui::Knob& knob)
{
    auto& s = knob.slider;
    const juce::Point<float> down (20.0f, 20.0f), moved (20.0f, 5.0f);
    s.mouseDown (mouseEvent (s, down, down, false));
    s.mouseDrag (mouseEvent (s, moved, down, true));
}

// Plays the rest of the same drag, from the same press point to 80 px above it, and then releases.
// After an interruption these are the leftover events the knob must ignore; straight after
// beginDrag they complete an ordinary drag.
void finishDrag (ui::Knob& knob)
{
    auto& s = knob.slider;
    const juce::Point<float> down (20.0f, 20.0f), far (20.0f, -60.0f);
    s.mouseDrag (mouseEvent (s, far, down, true));
    s.mouseUp (mouseEvent (s, far, down, true));
}

struct Interruption
{
    const char* name;
    std::function<void (EditorHarness&)> interrupt;
};
} // namespace

TEST (EditorInterruptedDrag, EveryInterruptionEndsTheGestureAndTheRestOfTheDrag)
{
    const Interruption cases[] = {
        { "Escape", [] (EditorHarness& h) { h.root().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "Delete", [] (EditorHarness& h)
          {
              // The key press must be reported as handled, so a band is selected first for Delete
              // to act on.
              h.root().view.selectBand (0);
              EXPECT_TRUE (h.root().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
          } },
        { "focus loss", [] (EditorHarness& h) { h.root().focusLost (juce::Component::focusChangedDirectly); } },
        { "focus loss from a control", [] (EditorHarness& h)
          { h.root().focusOfChildComponentChanged (juce::Component::focusChangedDirectly); } },
        { "tab switch", [] (EditorHarness& h) { h.root().selectTab (1); } },
    };

    for (const auto& c : cases)
    {
        // A new editor and processor for each case, so the gesture count starts at zero and no tab
        // or selection carries over.
        EditorHarness h;
        GestureCounter out (h.processor.getValueTreeState().getParameter ("out"));
        beginDrag (h.root().outputKnob);
        ASSERT_TRUE (out.open()) << c.name;
        // Taken after the 15 px move. The leftover drag goes to 80 px, so a drag that was still
        // live would show up as a different value.
        const float during = h.value ("out");

        c.interrupt (h);
        EXPECT_FALSE (out.open()) << c.name;

        // The rest of the interrupted drag moves nothing and opens nothing.
        finishDrag (h.root().outputKnob);
        EXPECT_FALSE (out.open()) << c.name;
        EXPECT_EQ (h.value ("out"), during) << c.name;
        // A gesture that was reopened and closed again would pass the open() check; only the count
        // reveals it.
        EXPECT_EQ (out.begun, 1) << c.name;

        // The next drag works as usual.
        beginDrag (h.root().outputKnob);
        finishDrag (h.root().outputKnob);
        EXPECT_EQ (out.begun, 2) << c.name;
        EXPECT_FALSE (out.open()) << c.name;
    }
}

TEST (EditorInterruptedDrag, ClosingTheEditorEndsTheGesture)
{
    QuorvaneProcessor processor;
    // Watches the parameter from the processor's side, so it can still be read once the editor is
    // gone.
    GestureCounter mix (processor.getValueTreeState().getParameter ("mix"));
    {
        // The inner scope destroys the editor in mid-drag, with no mouse-up ever sent.
        std::unique_ptr<QuorvaneEditor> editor (static_cast<QuorvaneEditor*> (processor.createEditor()));
        beginDrag (editor->root.mixKnob);
        ASSERT_TRUE (mix.open());
    }
    EXPECT_FALSE (mix.open());
    EXPECT_EQ (mix.begun, 1);
}
