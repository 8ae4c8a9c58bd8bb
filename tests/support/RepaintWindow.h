#pragma once

#include "support/RepaintRecorder.h"
#include "ui/root/QuorvaneEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
// The editor in a window on the desktop, whose pixels are painted the way JUCE's Linux window paints them: the
// areas the editor marked dirty since the last frame are gathered into one region, the region's bounds are
// painted into an image of their own whose top left corner is the graphics origin, clipped to the region, at
// the window's scale, and only the region is copied into the window's image, which keeps every other pixel
// from the frames before. A resize exposes the whole window, as the window system does.
//
// Mouse input goes through the window's peer, so that hovering and dragging are what a user's mouse gives.
struct RepaintWindow
{
    explicit RepaintWindow (QuorvaneEditor& e) : editor (e)
    {
        editor.addToDesktop (0);
        editor.setVisible (true);
        recorder = std::make_unique<RepaintRecorder> (editor);
        exposeAll();
    }

    ~RepaintWindow()
    {
        recorder.reset();
        editor.removeFromDesktop();
    }

    // The window changes size: its pixels are undefined until the whole window has been painted again.
    void resize (int width, int height)
    {
        editor.setSize (width, height);
        exposeAll();
    }

    void exposeAll()
    {
        shown = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        shown.clear (shown.getBounds(), juce::Colours::magenta);
        recorder->areas.add (editor.getLocalBounds());
    }

    // Paints what the editor marked dirty since the last frame.
    void frame()
    {
        auto region = recorder->areas;
        recorder->areas.clear();
        region.clipTo (editor.getLocalBounds());
        if (region.isEmpty())
            return;

        const auto total = region.getBounds();
        juce::Image part (juce::Image::ARGB, total.getWidth(), total.getHeight(), true, juce::SoftwareImageType());
        {
            auto clip = region;
            clip.offsetAll (-total.getX(), -total.getY());
            juce::LowLevelGraphicsSoftwareRenderer context (part, -total.getPosition(), clip);
            juce::Graphics g (context);
            editor.paintEntireComponent (g, true);
        }

        juce::Graphics window (shown);
        for (const auto& r : region)
        {
            juce::Graphics::ScopedSaveState state (window);
            window.reduceClipRegion (r);
            window.drawImageAt (part, total.getX(), total.getY());
        }
        ++frames;
    }

    // The editor painted whole from scratch: every picture it keeps between frames drawn anew.
    juce::Image paintedWhole()
    {
        editor.root.view.forgetPictures();
        juce::Image whole (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (whole);
        editor.paintEntireComponent (g, true);
        return whole;
    }

    // Where the window shows something else than `whole`, by more than `tolerance` levels of 255 in a channel.
    struct Difference
    {
        int pixels = 0, worst = 0;
        juce::Rectangle<int> area;
        juce::Point<int> worstAt;
    };

    Difference compare (const juce::Image& whole, int tolerance) const
    {
        Difference d;
        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly), b (whole, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.height && y < b.height; ++y)
            for (int x = 0; x < a.width && x < b.width; ++x)
            {
                const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
                const int diff = juce::jmax (std::abs ((int) p.getRed() - (int) q.getRed()),
                                             std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                             std::abs ((int) p.getBlue() - (int) q.getBlue()));
                if (diff <= tolerance)
                    continue;
                ++d.pixels;
                d.area = d.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : d.area.getUnion ({ x, y, 1, 1 });
                if (diff > d.worst)
                    d.worst = diff, d.worstAt = { x, y };
            }
        return d;
    }

    // The mouse, in the editor's coordinates.
    void mouse (juce::Point<float> position, bool buttonDown)
    {
        auto* peer = editor.getPeer();
        jassert (peer != nullptr);
        // Far apart in time: no two presses make a double click.
        mouseTime += 2000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, mouseTime);
    }

    // Where the centre of `c` lies in the editor.
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return editor.getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
    }

    QuorvaneEditor& editor;
    std::unique_ptr<RepaintRecorder> recorder;
    juce::Image shown;
    int frames = 0;
    juce::int64 mouseTime = juce::Time::currentTimeMillis();
};
} // namespace testing_support
