#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
// Records every area of `component` (in its coordinates) that asks to be repainted, while it lives. It stands
// in for the component's image cache, so the component must not be painted meanwhile.
struct RepaintRecorder
{
    struct Probe : juce::CachedComponentImage
    {
        explicit Probe (juce::RectangleList<int>& into) : areas (into) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { areas.add ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
        void releaseResources() override {}
        juce::RectangleList<int>& areas;
    };

    explicit RepaintRecorder (juce::Component& c) : component (c)
    {
        component.setCachedComponentImage (new Probe (areas));
        areas.clear(); // installing it repaints the whole component
    }
    ~RepaintRecorder() { component.setCachedComponentImage (nullptr); }

    bool touched (juce::Rectangle<int> area) const { return areas.intersects (area); }

    juce::Component& component;
    juce::RectangleList<int> areas;
};
} // namespace testing_support
