// What the editor says: Linux words in the help, settings and tooltips, and a status message that stays
// inside the editor however long the name it carries.
#include "support/EditorCommands.h"
#include "support/EditorHarness.h"
#include "support/Screenshots.h"
#include "ui/root/StatusBox.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
void collectTooltips (juce::Component& component, juce::StringArray& out)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        out.add (client->getTooltip());
    for (auto* child : component.getChildren())
        collectTooltips (*child, out);
}
} // namespace

TEST (EditorTexts, HelpSettingsAndTooltipsUseLinuxWordsAndFitAnyHost)
{
    EditorHarness h;
    auto& root = h.root();

    juce::StringArray texts = ui::QuorvaneUI::helpTexts();
    texts.add (root.settingsInfoText());
    for (int i = 0; i < root.refreshBox.getNumItems(); ++i)
        texts.add (root.refreshBox.getItemText (i));
    collectTooltips (root, texts);

    for (const auto& text : texts)
        for (const char* macWord : { "Cmd", "ProMotion", "Ableton", "Logic" })
            EXPECT_FALSE (text.contains (macWord)) << text;

    const auto help = ui::QuorvaneUI::helpTexts().joinIntoString ("\n");
    EXPECT_TRUE (help.contains ("Ctrl = frequency only")) << help;
    EXPECT_TRUE (help.contains ("Ctrl+A: all")) << help;
    EXPECT_TRUE (root.settingsInfoText().contains ("route the source track to the plugin's sidechain input"));
}

TEST (EditorTexts, StatusBoxStaysInsideTheEditorAndKeepsBothEndsOfALongFileName)
{
    EditorHarness h;
    auto& root = h.root();
    const juce::String tail (" - analysing, then play this track and press MATCH");

    // A short name is shown whole.
    root.filesDropped ({ "/tmp/kick.wav" }, 0, 0);
    EXPECT_EQ (shownStatus (root), "Reference: kick.wav" + tail);

    const auto name = juce::String::repeatedString ("a very long take of the chorus ", 8) + "final mix.wav";
    root.filesDropped ({ "/tmp/" + name }, 0, 0);
    const auto text = shownStatus (root);
    EXPECT_TRUE (text.startsWith ("Reference: a very long take")) << text;
    EXPECT_TRUE (text.endsWith ("final mix.wav" + tail)) << text;
    EXPECT_TRUE (text.contains ("...")) << text;

    // The box keeps a margin inside the 1180 px editor and holds the whole text, so nothing more is cut.
    const auto box = ui::statusBoxBounds (text);
    EXPECT_GE (box.getX(), 23.5f);
    EXPECT_LE (box.getRight(), 1156.5f);
    EXPECT_LE (ui::textWidth (ui::statusFont(), text) + 32.0f, box.getWidth() + 0.5f);

    // A text too long even so still stops at the limit.
    EXPECT_FLOAT_EQ (ui::statusBoxBounds (juce::String::repeatedString ("x", 1000)).getWidth(), ui::statusBoxMaxWidth);

    // Drawn: the strip's far left is the editor's own background, as without a message.
    const juce::Rectangle<int> strip (0, 96, 1180, 44);
    const auto shown = root.createComponentSnapshot (strip, true, 1.0f);
    if (const auto folder = screenshotFolder(); folder != juce::File())
        writePng (root.createComponentSnapshot (root.getLocalBounds(), true, 1.0f), folder.getChildFile ("status-long-file-name.png"));
    root.toastSecondsLeft = 0.0;
    const auto hidden = root.createComponentSnapshot (strip, true, 1.0f);
    for (const int x : { 4, 1175 })
        EXPECT_EQ (shown.getPixelAt (x, 22), hidden.getPixelAt (x, 22)) << "x " << x;

    // So is it for a text too long for any box: the box stops at its limit and the text is cut instead.
    root.showStatus (juce::String::repeatedString ("x", 1000), 2.5);
    const auto limited = root.createComponentSnapshot (strip, true, 1.0f);
    for (const int x : { 4, 1175 })
        EXPECT_EQ (limited.getPixelAt (x, 22), hidden.getPixelAt (x, 22)) << "x " << x;
}
