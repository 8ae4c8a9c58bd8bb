/*
 * Carries out the preset, favourite, A/B and undo clicks. The handlers hold no state of their own:
 * the processor keeps the current program, the active slot and the undo history. Stepping to a
 * preset and switching slots both close the band panels and repaint the view afterwards.
 */
#include "ui/QuorvaneUI.h"

#include "processor/FactoryPresets.h"
#include "processor/QuorvaneProcessor.h"

namespace ui
{
std::pair<juce::String, bool> QuorvaneUI::currentPresetName() const
{
    static const juce::Identifier userPresetName { "userPresetName" };
    const auto& state = processor.getValueTreeState().state;
    // A user preset is marked by this property, which takes precedence over the program index. The
    // flag in the pair tells user names from factory ones.
    if (state.hasProperty (userPresetName))
        return { state.getProperty (userPresetName).toString(), true };

    const auto& presets = buildFactoryPresets();
    if (presets.empty())
        return { {}, false };
    const int index = juce::jlimit (0, (int) presets.size() - 1, processor.getCurrentProgram());
    return { presets[(size_t) index].name, false };
}

void QuorvaneUI::stepPreset (int delta)
{
    processor.getUndoManager().beginNewTransaction();
    const int n = (int) buildFactoryPresets().size();
    const int c = processor.getCurrentProgram();
    // C++ keeps the sign of the dividend in %, hence the added n: with 10 presets, stepping back
    // from 0 gives -1, then 9. An empty list skips the division by zero.
    const int target = n < 1 ? 0 : (((c + delta) % n) + n) % n;
    processor.loadFactoryPreset (target);
    view.closeBandPanels();
    view.repaint();
}

void QuorvaneUI::showPresetMenu() {}

void QuorvaneUI::presetMenuResult (int) {}

void QuorvaneUI::showSaveDialog()
{
    auto window = std::make_unique<juce::AlertWindow> ("Save preset", "Name for MY PRESETS:", juce::MessageBoxIconType::NoIcon);
    window->setLookAndFeel (&look);
    window->addTextEditor ("name", {});
    window->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showDialogAsync (std::move (window), [] (QuorvaneUI& root, int result)
    {
        // Only SAVE returns 1. The dialog must still exist, because the name is read from its text
        // editor.
        if (result != 1 || root.dialog == nullptr)
            return;
        // Characters that are illegal in file names are removed, and a name left empty saves
        // nothing.
        const auto name = juce::File::createLegalFileName (root.dialog->getTextEditorContents ("name").trim());
        if (name.isNotEmpty())
            root.processor.saveUserPreset (QuorvaneProcessor::presetFolder().getChildFile (name + ".qvpreset"));
    });
}

void QuorvaneUI::previousPresetClicked() { stepPreset (-1); }
void QuorvaneUI::nextPresetClicked() { stepPreset (1); }
void QuorvaneUI::presetNameClicked() { showPresetMenu(); }
void QuorvaneUI::starClicked()
{
    const auto [name, isUser] = currentPresetName();
    favourites.toggle (name, isUser);
}
void QuorvaneUI::saveClicked() { showSaveDialog(); }

void QuorvaneUI::slotAClicked()
{
    processor.switchAB (0);
    view.closeBandPanels();
    view.repaint();
}

void QuorvaneUI::slotBClicked()
{
    processor.switchAB (1);
    view.closeBandPanels();
    view.repaint();
}

void QuorvaneUI::copyClicked()
{
    processor.copyToOtherAB();
    showStatus (juce::String ("Copied ") + (processor.getActiveAbSlot() == 0 ? "A to B" : "B to A"), 2.5);
}

void QuorvaneUI::undoClicked() { processor.getUndoManager().undo(); }
void QuorvaneUI::redoClicked() { processor.getUndoManager().redo(); }
} // namespace ui
