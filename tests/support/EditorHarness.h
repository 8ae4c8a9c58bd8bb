#pragma once

#include "processor/plugin/QuorvaneProcessor.h"
#include "support/TestProcessor.h"
#include "ui/root/QuorvaneEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
// A processor and its editor in-process, as a host holds them; the editor is not on the desktop, so
// the tests drive it through its operations and synthetic events and read it through snapshots.
struct EditorHarness
{
    EditorHarness()
    {
        processor.prepareToPlay (48000.0, 512);
        editor.reset (static_cast<QuorvaneEditor*> (processor.createEditor()));
    }

    ~EditorHarness()
    {
        editor.reset();
        processor.releaseResources();
    }

    ui::QuorvaneUI& root() { return editor->root; }

    float value (const juce::String& id) { return processor.rawParameterValue (id); }

    // Where a point of the 1180 x 720 design space lies inside `component`.
    static juce::Point<float> local (juce::Component& component, juce::Point<float> designPoint, juce::Component& root)
    {
        return component.getLocalPoint (&root, designPoint);
    }

    QuorvaneProcessor processor;
    std::unique_ptr<QuorvaneEditor> editor;
};

// A synthetic mouse event on `component` at `position` (component coordinates).
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition, bool dragged,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, downPosition, now, 1, dragged);
}
} // namespace testing_support
