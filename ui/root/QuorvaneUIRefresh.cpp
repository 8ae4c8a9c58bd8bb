/*
 * Turns display refresh callbacks into animation steps at the chosen frame rate. onVBlank() adds
 * up elapsed time and calls tick(), which advances the view on each step and runs two slower jobs
 * from their own accumulators: reference analysis at up to 30 Hz and control polling at up to 20
 * Hz. The polling compares processor state with what is on screen and repaints the differences. It
 * shares shownPanels and the two stale flags with paint().
 */
#include "ui/root/QuorvaneUI.h"

#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateChoices.h"

namespace ui
{
void QuorvaneUI::onVBlank (double t)
{
    double dt = 1.0 / 60.0;
    // The first callback has no earlier time to subtract, so it counts as 1/60 s. The cap of 0.1 s
    // keeps a long pause from becoming one huge step.
    if (lastVBlankTime > 0.0)
        dt = juce::jlimit (0.0, 0.1, t - lastVBlankTime);
    lastVBlankTime = t;
    frameAccumulator += dt;

    const int fps = processor.stateChoice (StateChoice::refreshRate);
    const double interval = fps == 1 ? 1.0 / 120.0 : fps == 2 ? 1.0 / 30.0 : 1.0 / 60.0;

    // The 2 ms allowance accepts a refresh that comes slightly early. At 60 fps on a 120 Hz
    // display, 8.3 ms is too short (10.3 < 16.7), and the second refresh, at 16.7 ms, ticks.
    if (frameAccumulator + 0.002 >= interval)
    {
        tick (juce::jmin (frameAccumulator, 0.1));
        frameAccumulator = 0.0;
    }
}

void QuorvaneUI::tick (double dt)
{
    returnFocusAfterPopup (dt);
    view.tick (dt);

    referenceAccumulator += dt;
    if (referenceAccumulator >= 1.0 / 30.0)
    {
        referenceAccumulator = 0.0;
        processor.updateReferenceAnalysis();
        reportMissingReferenceDecoder();
    }

    slowAccumulator += dt;
    if (slowAccumulator >= 0.05)
    {
        slowAccumulator = 0.0;

        const std::pair<Meter*, float> meters[] = { { &inMeter, processor.inputPeak.load() },
                                                    { &outMeter, processor.outputPeak.load() } };
        for (auto& [meter, level] : meters)
        {
            // The meter keeps the last level drawn, so slow drift adds up against it and shows
            // once it passes 0.0001.
            if (std::abs (level - meter->level) > 0.0001f)
            {
                meter->level = level;
                meter->repaint();
            }
        }

        slotAButton.setToggleState (processor.getActiveAbSlot() == 0, juce::dontSendNotification);
        slotBButton.setToggleState (processor.getActiveAbSlot() == 1, juce::dontSendNotification);
        undoButton.setEnabled (processor.canUndo());
        redoButton.setEnabled (processor.canRedo());

        const auto [name, isUser] = currentPresetName();
        if (presetButton.getButtonText() != name)
            presetButton.setButtonText (name);

        const bool filled = favourites.isFavourite (name, isUser);
        const auto onColour = kindColour (currentTab);
        const auto offColour = juce::Colour (palette::mutedGrey);
        if (filled != favouriteStar.filled || onColour != favouriteStar.onColour || offColour != favouriteStar.offColour)
        {
            favouriteStar.filled = filled;
            favouriteStar.onColour = onColour;
            favouriteStar.offColour = offColour;
            favouriteStar.repaint();
        }

        if (view.nodePanel.isVisible())
            view.nodePanel.updateDynamicControls();

        if (currentTab == EditorTab::harmonics)
            pitchBars.repaint();
        else if (currentTab == EditorTab::motion)
            motionLanes.repaint();

        // The panels repaint only when what they show has changed.
        const auto shown = panelReadouts();
        if (leftPanelStale || ! shown.sameLeft (shownPanels))
            repaint (leftPanel);
        if (rightPanelStale || ! shown.sameRight (shownPanels))
            repaint (rightPanel);
        shownPanels = shown;
        leftPanelStale = rightPanelStale = false;
    }

    if (toastSecondsLeft > 0.0)
    {
        // The strip the box lies in, and the one it lay in when the card or the node has moved it since.
        toastSecondsLeft -= dt;
        // A box at y 500 and 30 high gives a strip from 492 to 538. The tick that ends the
        // countdown still repaints it.
        const auto strip = [] (const juce::Rectangle<float>& box)
        { return juce::Rectangle<int> (0, (int) box.getY() - 8, designWidth, (int) box.getHeight() + 16); };
        const auto now = strip (statusBox());
        repaint (now);
        if (shownStatusStrip != now)
            repaint (shownStatusStrip);
        shownStatusStrip = now;
    }
}
} // namespace ui
