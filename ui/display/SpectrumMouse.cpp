// Mouse gestures of the spectrum display: hover and info box, selecting, dragging nodes (frequency and
// gain, or Q), sustain diamonds and FOCUS lines, lasso, click to add, the add and node menus, deleting
// and the wheel. Every drag opens its parameter gestures at the press and closes exactly those at the
// release, or in cancelDrag when something interrupts it.
#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/params/BandCommands.h"
#include "ui/params/ParameterDoor.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "ui/display/SpectrumView.h"

namespace ui
{
namespace
{
// paintNode compares dragMode with the plain number 2 for dragSustain, so these values must not be
// renumbered without changing it there.
enum DragMode
{
    dragNone = 0,
    dragNodes = 1,
    dragSustain = 2,
    dragFocusLow = 3,
    dragFocusHigh = 4,
    dragLassoOrClick = 5
};

// Info-box icons: 18 x 18 squares 4 px below the box's top, at these offsets from its left edge.
constexpr float deleteIconX = 132.0f, soloIconX = 112.0f, bypassIconX = 92.0f;

// With the box at (300, 50), the delete icon covers x from 432 to 450 and y from 54 to 72.
bool hitsIcon (juce::Rectangle<float> box, float iconX, juce::Point<float> p)
{
    return juce::Rectangle<float> (box.getX() + iconX, box.getY() + 4.0f, 18.0f, 18.0f).contains (p);
}

void toggleAudition (QuorvaneProcessor& processor, int band)
{
    // One slot holds the soloed band, or -1 for none. Soloing another band therefore moves the
    // solo instead of adding to it.
    processor.soloBand.exchange (processor.soloBand.load() == band ? -1 : band);
}
} // namespace

//==============================================================================
void SpectrumView::openMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult)
{
    cancelDrag(); // a menu ends whatever the mouse was doing

    // A menu is a window of its own: it draws with the editor's look only when it is given it.
    juce::PopupMenu shown (menu);
    shown.setLookAndFeel (&look);
    if (launchMenu)
        launchMenu (shown, std::move (onResult));
    else
        shown.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult));
}

// Opens a gesture and remembers it, so that the end of the drag can close it. A null parameter is
// skipped and leaves nothing to close.
void SpectrumView::beginDragGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
    {
        beginGesture (parameter);
        dragGestures.add (parameter);
    }
}

void SpectrumView::endDragGestures()
{
    for (auto* parameter : dragGestures)
        endGesture (parameter);
    dragGestures.clear();
    dragBands.clear();
    // Runs even when no gesture was open, since mouseUp also comes here after plain presses.
    recordPendingChanges (processor);
}

// Ends whatever drag is open and keeps the parameter values it has reached. It can be called at
// any time: without open gestures it starts no new undo transaction and only resets the drag
// state.
void SpectrumView::cancelDrag()
{
    nodePanel.cancelDrag();

    if (! dragGestures.isEmpty())
    {
        endDragGestures();
        // Whatever changes next must not join the interrupted drag's transaction.
        processor.beginUndoTransaction();
    }
    dragBand = -1;
    dragMode = dragNone;
    lasso = {};
}

//==============================================================================
int SpectrumView::nodeAt (juce::Point<float> point) const
{
    // The nearest node within 13 px wins, not the one painted on top. At equal distance the lower
    // band index stays.
    int nearest = -1;
    float nearestDistance = 169.0f; // 13 px, exclusive
    for (int band = 0; band < numBands; ++band)
    {
        if (! isBandShownOnTab (processor, band, tab))
            continue;
        const float distance = nodePosition (band).getDistanceSquaredFrom (point);
        if (distance < nearestDistance)
            nearest = band, nearestDistance = distance;
    }
    return nearest;
}

//==============================================================================
void SpectrumView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const int hovered = nodeAt (p);

    // The box stays while the mouse travels from the node to its icons.
    int labelled = hovered;
    // The 8 px margin bridges the space between node and box. Inside it the box keeps its band
    // even when the pointer crosses another node.
    if (isBandShownOnTab (processor, labelBand, tab)
        && nodeLabelBounds (labelBand).expanded (8.0f).contains (p))
        labelled = labelBand;

    auto cursorType = juce::MouseCursor::CrosshairCursor;
    if (sustainAt (p) >= 0 || hovered >= 0)
        cursorType = juce::MouseCursor::DraggingHandCursor;
    else if (tab == EditorTab::resonance)
        cursorType = (std::abs (p.x - freqToX (plainValue (processor, gpResoLo))) < 8.0f
                  || std::abs (p.x - freqToX (plainValue (processor, gpResoHi))) < 8.0f)
                     ? juce::MouseCursor::DraggingHandCursor
                     : juce::MouseCursor::NormalCursor;
    setMouseCursor (cursorType);

    // Mouse moves are frequent, so the display repaints only when the hovered or labelled band
    // changes.
    if (hovered != hoverBand || labelled != labelBand)
    {
        hoverBand = hovered;
        labelBand = labelled;
        repaint();
    }
}

void SpectrumView::mouseExit (const juce::MouseEvent&)
{
    hoverBand = -1;
    // A node or sustain drag may leave the component, and its box stays up until the drag is over.
    if (dragBand < 0)
        labelBand = -1;
    repaint();
}

void SpectrumView::mouseDown (const juce::MouseEvent& e)
{
    // A press while another drag is still open (a second button) ends that drag properly first.
    cancelDrag();

    const auto p = e.position;

    // The info box lies above the plot's own targets, so it is tested first and takes every press
    // inside it.
    if (tab != EditorTab::motion && isBandShownOnTab (processor, labelBand, tab))
    {
        const auto box = nodeLabelBounds (labelBand);
        if (box.contains (p))
        {
            const int band = labelBand;
            // Deleting returns at once, because the code below would select the band again.
            if (hitsIcon (box, deleteIconX, p))
            {
                deleteBand (band);
                return;
            }
            if (hitsIcon (box, soloIconX, p))
                toggleAudition (processor, band);
            else if (hitsIcon (box, bypassIconX, p))
            {
                // Opening the transaction before the write and recording after it makes the bypass
                // an undo step of its own.
                beginBandTransaction (processor, "Bypass");
                writePlain (processor, band, bpByp, plainValue (processor, band, bpByp) > 0.5f ? 0.0f : 1.0f);
                recordPendingChanges (processor);
            }
            selectBand (band);
            return;
        }
    }

    if (tab == EditorTab::resonance)
    {
        // The low line is tested first, so it wins when both lines are within reach.
        if (std::abs (p.x - freqToX (plainValue (processor, gpResoLo))) < 8.0f)
            dragMode = dragFocusLow;
        else if (std::abs (p.x - freqToX (plainValue (processor, gpResoHi))) < 8.0f)
            dragMode = dragFocusHigh;
        else
            return;
        beginBandTransaction (processor, "Focus");
        beginDragGesture (parameterOf (processor, dragMode == dragFocusLow ? gpResoLo : gpResoHi));
        return;
    }

    const int node = nodeAt (p);
    const int sustain = sustainAt (p);
    // The reaches of a node and its diamond overlap, and the node wins. A press 10 px right of the
    // node, with the diamond level with it, is 6 px from the diamond but still takes the node.
    if (sustain >= 0 && node < 0)
    {
        if (sustain != selectedBand)
            selectBand (sustain);
        dragBand = sustain;
        dragMode = dragSustain;
        dragStart = p;
        // The drag adds its offset to this value, so the sustain is always worked out from the
        // press and rounding does not build up.
        dragStartValue = plainValue (processor, sustain, bpSus);
        beginBandTransaction (processor, "Sustain");
        beginDragGesture (parameterOf (processor, sustain, bpSus));
        return;
    }

    if (node < 0)
    {
        if (! plotArea.contains (p))
            return;
        if (e.mods.isPopupMenu())
            showAddMenu (p);
        else
        {
            dragMode = dragLassoOrClick; // the release decides between a click and a lasso
            dragStart = p;
            lasso = {};
        }
        return;
    }

    // Alt with a press on a node deletes it. This comes before the menu test, so Alt wins over a
    // popup click.
    if (e.mods.isAltDown())
    {
        deleteBand (node);
        return;
    }

    if (e.mods.isPopupMenu())
    {
        selectBand (node);
        // The menu returns its result later, so the callback must check that the display still
        // exists.
        juce::Component::SafePointer<SpectrumView> safeThis (this);
        openMenu (createNodeMenu (node), [safeThis, node] (int result)
                  {
                      if (safeThis != nullptr)
                          safeThis->nodeMenuResult (result, node);
                  });
        return;
    }

    // Pressing a member of the selection keeps the selection, so the whole group can be dragged.
    if (multiSelection.contains (node))
    {
        // With a panel open, only the leading band changes: the panel is pointed at the pressed
        // node and onSelect is told, while the group stays as it is.
        if (nodePanel.isVisible() || motionPanel.isVisible())
        {
            if (node != selectedBand)
            {
                selectedBand = node;
                if (tab == EditorTab::motion)
                    motionPanel.setBand (node);
                else
                    nodePanel.setBand (node);
                if (onSelect)
                    onSelect (node);
            }
        }
        else
        {
            // The group is saved around selectBand and put back if it had at least two bands.
            const auto previous = multiSelection;
            selectBand (node);
            if (previous.size() >= 2)
                multiSelection = previous;
        }
    }
    else
    {
        selectBand (node);
    }

    beginBandTransaction (processor, "Move band");
    dragBand = node;
    dragMode = dragNodes;
    dragStart = p;
    // Makes sure that the grabbed band is part of what moves. dragBands is then a copy, so later
    // changes to the selection do not alter the running drag.
    multiSelection.addIfNotAlreadyThere (node);
    dragBands = multiSelection;
    for (const int band : dragBands)
    {
        // Three blocks of numBands entries hold the frequency, gain and Q at the press. The Q of
        // band 3 is at 2 * numBands + 3; moveNodes reads the same layout.
        dragStartValues[band] = plainValue (processor, band, bpFreq);
        dragStartValues[numBands + band] = plainValue (processor, band, bpGain);
        dragStartValues[2 * numBands + band] = plainValue (processor, band, bpQ);
        // All three gestures open at once, because the modifier keys can change during the drag
        // and so change which parameters are written.
        for (const auto param : { bpFreq, bpGain, bpQ })
            beginDragGesture (parameterOf (processor, band, param));
    }
}

// Moves every dragged band by the same pixels and dB, measured from the press. A band that reaches
// a limit stops there, and the group's spacing returns when the mouse goes back.
void SpectrumView::moveNodes (const juce::MouseEvent& e, float ddB)
{
    const float fine = e.mods.isShiftDown() ? 0.15f : 1.0f;
    // Shift scales the whole distance from the press, not only the latest step.
    const float dx = (e.position.x - dragStart.x) * fine;
    // For cut-like bands the vertical drag multiplies Q: 20 dB up is ten times the starting Q, 20
    // dB down a tenth.
    const float qFactor = std::pow (10.0f, ddB / 20.0f);
    for (const int band : dragBands)
    {
        const float f0 = dragStartValues[band], g0 = dragStartValues[numBands + band],
                    q0 = dragStartValues[2 * numBands + band];

        // Every band keeps its place on the log axis relative to the others.
        if (! e.mods.isAltDown())
            setPlain (parameterOf (processor, band, bpFreq), limitPlain (bpFreq, xToFreq (freqToX (f0) + dx)));

        // With Command held only the frequency moves; gain and Q keep the last value written.
        if (e.mods.isCommandDown())
            continue;
        const bool cutLike = (int) plainValue (processor, band, bpKind) == BandKind::eq
                             && isCutLikeType ((int) plainValue (processor, band, bpType));
        if (cutLike)
            setPlain (parameterOf (processor, band, bpQ), limitPlain (bpQ, q0 * qFactor));
        else
            setPlain (parameterOf (processor, band, bpGain), limitPlain (bpGain, g0 + ddB));
    }
    labelBand = dragBand;
}

void SpectrumView::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;

    switch (dragMode)
    {
        case dragLassoOrClick:
            // Up to 4 px of travel still counts as a click, so a slightly shaky press does not
            // start a lasso.
            if (p.getDistanceFrom (dragStart) > 4.0f)
            {
                lasso = juce::Rectangle<float> (dragStart, p).getIntersection (plotArea);
                // The group is rebuilt on each move, so a band drops out again when the lasso
                // shrinks past it.
                multiSelection.clear();
                for (int band = 0; band < numBands; ++band)
                    if (isBandShownOnTab (processor, band, tab) && lasso.contains (nodePosition (band)))
                        multiSelection.add (band);
            }
            break;

        case dragNodes:
        case dragSustain:
        {
            if (dragBand < 0)
                return;
            const float fine = e.mods.isShiftDown() ? 0.15f : 1.0f;
            // Screen y grows downward, hence the minus. A travel of 44 percent of the plot height
            // equals one dbRange: in a 500 px plot with a range of 24 dB, 110 px up gives +12 dB,
            // or +1.8 dB with Shift.
            const float ddB = -(p.y - dragStart.y) / (0.44f * plotArea.getHeight()) * dbRange() * fine;
            if (dragMode == dragNodes)
                moveNodes (e, ddB);
            else
                setPlain (parameterOf (processor, dragBand, bpSus), limitPlain (bpSus, dragStartValue + ddB));
            break;
        }

        case dragFocusLow:
        case dragFocusHigh:
        {
            const auto focus = dragMode == dragFocusLow ? gpResoLo : gpResoHi;
            // The line follows the pointer itself, not an offset from the press, and Shift has no
            // effect here.
            setPlain (parameterOf (processor, focus), limitPlain (focus, xToFreq (p.x)));
            break;
        }

        default:
            return;
    }
    repaint();
}

void SpectrumView::mouseUp (const juce::MouseEvent& e)
{
    if (dragMode == dragLassoOrClick)
    {
        dragMode = dragNone;
        // An empty lasso means a click: the mouse stayed within 4 px, or the rectangle has no
        // width or height.
        if (lasso.isEmpty())
        {
            // Within 500 ms and 40 px of the last add, a click belongs to the band just made.
            const bool justAdded = lastAddedBand >= 0 && juce::Time::getMillisecondCounterHiRes() - lastAddTime < 500.0
                                   && e.position.getDistanceFrom (lastAddPoint) < 40.0f;
            if (justAdded)
            {
                // A second click on the spot of a new band selects it instead of adding another.
                if (isBandShownOnTab (processor, lastAddedBand, tab))
                    selectBand (lastAddedBand);
            }
            else if (selectedBand < 0 && multiSelection.isEmpty())
            {
                if (tab != EditorTab::resonance)
                {
                    const int band = addBand (-1, e.position);
                    if (band >= 0)
                        labelBand = band;
                }
            }
            else
            {
                closeBandPanels();
            }
        }
        else
        {
            lasso = {};
            // setSelection gets a copy, so it can rewrite multiSelection without changing its own
            // argument.
            setSelection (juce::Array<int> (multiSelection));
        }
        repaint();
        return;
    }

    // Node, sustain and FOCUS drags end here, and so do presses that started no drag.
    endDragGestures();
    dragBand = -1;
    dragMode = dragNone;
}

void SpectrumView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int node = nodeAt (e.position);
    if (node < 0)
        return;
    // The double click that follows an add keeps the new band.
    if (node == lastAddedBand && juce::Time::getMillisecondCounterHiRes() - lastAddTime < 600.0)
        return;
    deleteBand (node);
}

void SpectrumView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int hovered = nodeAt (e.position);
    // The wheel acts on the node under the pointer, or else on the selected band, so Q can be
    // changed from anywhere in the display.
    const int band = hovered >= 0 ? hovered : selectedBand;
    if (band < 0 || tab == EditorTab::resonance)
        return;

    auto* q = parameterOf (processor, band, bpQ);
    if (q == nullptr)
        return;

    // Works on the normalised 0 to 1 value: a delta of 0.5 moves it by 0.11, or by 0.0175 with
    // Shift. A purely horizontal scroll is used when deltaY is 0.
    const float delta = (wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX) * (e.mods.isShiftDown() ? 0.035f : 0.22f);
    writeNormalised (q, juce::jlimit (0.0f, 1.0f, q->getValue() + delta));
    labelBand = band;
    repaint();
}

//==============================================================================
juce::PopupMenu SpectrumView::createNodeMenu (int band) const
{
    // The kind is clamped before it is used for names and colours.
    const int kind = juce::jlimit (0, numBandKinds - 1, (int) plainValue (processor, band, bpKind));
    juce::PopupMenu menu;
    menu.addSectionHeader ("BAND " + juce::String (band + 1) + "  " + bandKindName (kind).toUpperCase());

    juce::PopupMenu kinds;
    // Ids share one number space: 1 to 3 are commands, and the choices start at 100, 200, 300 and
    // 400. nodeMenuResult decodes them, so no list may reach 100 entries and both methods must
    // change together.
    for (int k = 0; k < numBandKinds; ++k)
        kinds.addColouredItem (400 + k, bandKindName (k), kindColour (k), true, k == kind, nullptr);
    menu.addSubMenu ("Change to", kinds);
    menu.addItem (3, "Duplicate band");
    menu.addSeparator();

    // A choice submenu: items base + index, the band's current choice ticked.
    auto addChoices = [&] (const juce::String& title, int base, BandParam p)
    {
        juce::PopupMenu sub;
        const int current = (int) plainValue (processor, band, p);
        const auto& names = choiceNames (p);
        for (int i = 0; i < names.size(); ++i)
            sub.addItem (base + i, names[i], true, i == current);
        menu.addSubMenu (title, sub);
    };
    if (kind == BandKind::eq)
        addChoices ("Type", 100, bpType);
    // Relies on the order of the kinds: every kind up to saturation gets this submenu.
    if (kind <= BandKind::saturation)
        addChoices ("Stereo", 200, bpPlace);
    if (kind == BandKind::eq || kind == BandKind::harmonics || kind == BandKind::saturation)
        addChoices ("Acts on", 300, bpTarget);

    menu.addItem (1, "Solo band", true, processor.soloBand.load() == band);
    menu.addSeparator();
    menu.addItem (2, "Delete band");
    return menu;
}

void SpectrumView::nodeMenuResult (int result, int band)
{
    // A dismissed menu gives 0 and ends here, before any transaction is opened.
    if (result <= 0 || band < 0 || band >= numBands)
        return;

    beginBandTransaction (processor, {});
    // Duplicating and changing the kind return early, because those methods handle the selection
    // themselves.
    if (result == 3)
    {
        duplicateBand (band);
        return;
    }
    // The ranges are tested from the highest base down, since 402 would also pass the test for
    // 300.
    if (result >= 400)
    {
        changeBandKind (band, result - 400);
        return;
    }

    if (result == 2)
        deleteBand (band);
    else if (result == 1)
        toggleAudition (processor, band);
    else if (result >= 300)
        writePlain (processor, band, bpTarget, (float) (result - 300));
    else if (result >= 200)
        writePlain (processor, band, bpPlace, (float) (result - 200));
    else if (result >= 100)
        writePlain (processor, band, bpType, (float) (result - 100));

    recordPendingChanges (processor);
    // Selecting the band again lets whatever follows the selection pick up the new values.
    if (band == selectedBand)
        selectBand (band);
}
} // namespace ui
