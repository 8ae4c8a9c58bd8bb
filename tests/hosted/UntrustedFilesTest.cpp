// The damaged and hostile files of tests/data/untrusted, and those too large to keep there, through the
// plug-in's real ways in: a host restoring a project into the built bundle, the preset menu and the load
// dialog, a new instance that reads the settings file, and the editor opened afterwards on the favourites
// file. Each call must return, boundedly in time and memory (CostBudget.h), with what the plug-in does for an
// unreadable file of that kind.
#include "processor/reference/ReferenceDecoderProcess.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateChoices.h"
#include "support/CostBudget.h"
#include "support/EditorCommands.h"
#include "support/HostedBundle.h"
#include "support/HostileInputs.h"
#include "support/ToneFiles.h"

#include <cstring>

using namespace testing_support;

namespace
{
juce::Array<juce::File> reproducers (const juce::String& prefix)
{
    auto files = juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR).findChildFiles (juce::File::findFiles, false, prefix + "*");
    files.sort();
    return files;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

juce::MemoryBlock blockOf (const std::string& bytes)
{
    return { bytes.data(), bytes.size() };
}

// The settings files that cannot be read at all (the others hold a value out of range).
bool isUnreadableSettings (const juce::File& file)
{
    return ! file.getFileName().contains ("out-of-range");
}

struct UntrustedFilesTest : UserFoldersFixture
{
    static void writeSettings (const juce::MemoryBlock& bytes)
    {
        settingsFolder().createDirectory();
        ASSERT_TRUE (QuorvaneProcessor::settingsFile().replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // The choices an editor opened on h shows, as the entry indices of its boxes and its tab.
    static void expectEditorChoices (EditorHarness& h, int range, int speed, int refresh, const juce::String& context)
    {
        auto& root = h.root();
        EXPECT_EQ (root.rangeBox.getSelectedItemIndex(), range) << context;
        EXPECT_EQ (root.speedBox.getSelectedItemIndex(), speed) << context;
        EXPECT_EQ (root.refreshBox.getSelectedItemIndex(), refresh) << context;
        EXPECT_EQ (root.tiltBox.getText(), "4.5 dB/oct") << context;
        EXPECT_EQ (ui::tabIndex (root.currentTab), 0) << context;
    }
};
} // namespace

TEST (UntrustedFiles, AHostRestoringADamagedProjectChangesNothing)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    instance->setCurrentProgram (5);
    pumpMessages (50);
    juce::MemoryBlock before;
    instance->getStateInformation (before);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> blocks;
    for (const auto& file : reproducers ("state-"))
        blocks.emplace_back (file.getFileName(), bytesOf (file));
    ASSERT_GE (blocks.size(), 8u);
    for (const auto& [what, text] : largeHostileStates())
        blocks.emplace_back (what, blockOf (hostStateBytes (text)));

    for (const auto& [what, block] : blocks)
    {
        const auto hostState = hostStateForBlock (block);
        // The host's own wrapping (base64 inside its XML) is read by the host's side of JUCE, not by the
        // plug-in: its cost is that of any state of the same size, which the quiet cost includes.
        const auto cost = measureCost ([&] { instance->setStateInformation (hostState.getData(), (int) hostState.getSize()); });
        expectBounded (cost, quietReadSeconds, readHeapMegabytes, what);
        pumpMessages (20);

        juce::MemoryBlock after;
        instance->getStateInformation (after);
        const auto afterXml = pluginXml (after);
        ASSERT_NE (afterXml, nullptr) << what;
        EXPECT_TRUE (afterXml->isEquivalentTo (pluginXml (before).get(), false)) << what;
        EXPECT_EQ (instance->getCurrentProgram(), 5) << what;
    }
}

TEST_F (UntrustedFilesTest, DamagedPresetsFromTheMenuSayTheyCannotBeLoadedAndChangeNothing)
{
    presetFolder().createDirectory();
    const auto files = reproducers ("preset-");
    ASSERT_GE (files.size(), 8);
    for (const auto& file : files)
        ASSERT_TRUE (file.copyFileTo (presetFolder().getChildFile (file.getFileName())));
    const auto large = largeHostileStates();
    for (size_t i = 0; i < large.size(); ++i)
        ASSERT_TRUE (presetFolder().getChildFile ("large-" + juce::String ((int) i) + ".qvpreset")
                         .replaceWithData (large[i].text.data(), large[i].text.size()));

    EditorHarness h;
    h.processor.loadFactoryPreset (7);
    h.processor.setParameterPlain ("b0gain", 2.5f);
    auto built = h.root().buildPresetMenu();
    ASSERT_EQ (built.userFiles.size(), files.size() + (int) large.size());

    for (int index = 0; index < built.userFiles.size(); ++index)
    {
        const auto name = built.userFiles[index].getFileName();
        h.root().toastText = {};
        const auto fromMenu = measureCost ([&] { h.root().presetMenuResult (10001 + index, built.userFiles); });
        expectBounded (fromMenu, quietReadSeconds, readHeapMegabytes, name);
        EXPECT_EQ (shownStatus (h.root()), "Preset could not be loaded") << name;

        // The load dialog refuses it without a word.
        h.root().toastText = {};
        h.root().toastSecondsLeft = 0.0;
        const auto fromDialog = measureCost ([&] { h.root().presetFileChosen (built.userFiles[index]); });
        expectBounded (fromDialog, quietReadSeconds, readHeapMegabytes, name);
        EXPECT_TRUE (shownStatus (h.root()).isEmpty()) << name;

        EXPECT_FLOAT_EQ (h.value ("b0gain"), 2.5f) << name;
        EXPECT_EQ (h.processor.getCurrentProgram(), 7) << name;
        EXPECT_FALSE (h.processor.getValueTreeState().state.hasProperty ("userPresetName")) << name;
    }
}

TEST_F (UntrustedFilesTest, AnUnreadableSettingsFileLeavesANewInstanceOnItsDefaults)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> settings;
    for (const auto& file : reproducers ("settings-"))
        if (isUnreadableSettings (file))
            settings.emplace_back (file.getFileName(), bytesOf (file));
    EXPECT_GE (settings.size(), 6u);
    for (const auto& [what, text] : largeHostileSettings())
        settings.emplace_back (what, blockOf (text));

    for (const auto& [name, bytes] : settings)
    {
        writeSettings (bytes);

        EditorHarness h; // a new instance, which reads the file, and its editor
        // Every new instance reads the file: it never holds one up for long.
        const auto cost = measureCost ([&] { h.processor.loadSettings(); });
        expectBounded (cost, quietSettingsSeconds, readHeapMegabytes, name);
        EXPECT_EQ (h.value ("quality"), 1.0f) << name;
        const auto& state = h.processor.getValueTreeState().state;
        EXPECT_EQ ((int) state["anaRange"], 1) << name;
        EXPECT_EQ ((int) state["anaSpeed"], 1) << name;
        EXPECT_EQ ((double) state["anaTilt"], 4.5) << name;
        EXPECT_FALSE (state.hasProperty ("fps")) << name;
        expectEditorChoices (h, 1, 1, 0, name);
    }
}

TEST_F (UntrustedFilesTest, TheEditorOpensOnAFavouritesFileOfAnySizeWithoutDelay)
{
    // The editor opens on "INIT", a favourite in the first file; the second is too large to be read.
    const auto keyLines = [] (int count)
    {
        juce::MemoryOutputStream out;
        out << "factory:INIT\r\n";
        for (int i = 0; i < count; ++i)
            out << "user:Preset " << juce::String (i).paddedLeft ('0', 6) << "\r\n";
        return juce::MemoryBlock (out.getData(), out.getDataSize());
    };
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool readable;
    } cases[] = {
        { "3,000 lines", keyLines (3000), true },
        { "25,000 lines", keyLines (25000), false },
        { "100,000 lines", keyLines (100000), false },
    };

    for (const auto& c : cases)
    {
        settingsFolder().createDirectory();
        ASSERT_TRUE (favouritesFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EditorHarness h;
        h.root().tick (0.06);
        EXPECT_EQ (h.root().favouriteStar.filled, c.readable) << c.what;

        // Opening reads the file once; so does every refresh after another instance changed it. The bound
        // tells a bounded reader (some milliseconds: bench/FavouritesBench.cpp holds it to 20 ms) from the
        // runaway ones this guards against (15 s and more).
        const auto cost = measureCost ([&] { h.root().favourites.load(); });
        expectBounded (cost, quietFavouritesSeconds, readHeapMegabytes, c.what);

        // The star on a file that cannot be read says so and leaves the file as it is.
        if (! c.readable)
        {
            h.root().starClicked();
            EXPECT_TRUE (shownStatus (h.root()).startsWith ("Favourite not saved")) << c.what;
            EXPECT_TRUE (bytesOf (favouritesFile()) == c.bytes) << c.what;
        }
    }
}

TEST_F (UntrustedFilesTest, SettingsOutOfRangeOpenOnTheChoiceTheyStandForAndTravelInRange)
{
    // Each reproducer holds 1e10: the range takes its widest entry, the speed reads as fast and the
    // refresh rate as 60 per second, as the display already runs them.
    struct Case
    {
        const char* file;
        const char* property;
        int stored, range, speed, refresh;
    };
    const Case cases[] = {
        { "settings-anarange-out-of-range.xml", "anaRange", 3, 3, 1, 0 },
        { "settings-anaspeed-out-of-range.xml", "anaSpeed", 2, 1, 2, 0 },
        { "settings-fps-out-of-range.xml", "fps", 0, 1, 1, 0 },
    };

    for (const auto& c : cases)
    {
        writeSettings (bytesOf (juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR).getChildFile (c.file)));
        EditorHarness h;
        const auto& state = h.processor.getValueTreeState().state;
        EXPECT_EQ ((double) state[c.property], (double) c.stored) << c.file;
        expectEditorChoices (h, c.range, c.speed, c.refresh, c.file);

        // Neither the host's project nor the user's defaults take the old value on.
        juce::MemoryBlock saved;
        h.processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute (c.property), juce::String (c.stored)) << c.file;
        h.processor.saveSettings();
        EXPECT_EQ (juce::parseXML (QuorvaneProcessor::settingsFile())->getStringAttribute (c.property),
                   juce::String (c.stored)) << c.file;
    }
}

TEST_F (UntrustedFilesTest, ChoicesOutOfRangeInAProjectOrAPresetOpenTheEditorInRange)
{
    // A project from someone else: every choice far outside its list, the tilt too.
    QuorvaneProcessor source;
    auto& sourceState = source.getValueTreeState().state;
    for (const auto* property : { "anaRange", "anaSpeed", "fps", "uiTab" })
        sourceState.setProperty (property, "-1e10", nullptr);
    sourceState.setProperty ("anaTilt", "1e300", nullptr);
    juce::MemoryBlock project;
    source.getStateInformation (project);

    EditorHarness h;
    h.processor.setStateInformation (project.getData(), (int) project.getSize());
    h.editor.reset (static_cast<QuorvaneEditor*> (h.processor.createEditor()));
    EXPECT_EQ (h.root().rangeBox.getSelectedItemIndex(), 0);
    EXPECT_EQ (h.root().speedBox.getText(), "Fast");
    EXPECT_EQ (h.root().refreshBox.getText(), "60 fps (smooth)");
    EXPECT_EQ (h.root().tiltBox.getText(), "6 dB/oct");
    EXPECT_EQ (ui::tabIndex (h.root().currentTab), 0);
    EXPECT_EQ (h.processor.getValueTreeState().state["uiTab"], juce::var (0));

    // A user preset whose tab lies beyond the last one, loaded while the live tree has no tab yet: it
    // comes in, but as the last tab.
    auto presetTree = sourceState.createCopy();
    presetTree.setProperty ("uiTab", 12, nullptr);
    const auto presetFile = presetFolder().getChildFile ("Far.qvpreset");
    presetFolder().createDirectory();
    ASSERT_TRUE (presetTree.createXml()->writeTo (presetFile));
    QuorvaneProcessor loader;
    loader.getValueTreeState().state.removeProperty ("uiTab", nullptr);
    ASSERT_TRUE (loader.loadUserPreset (presetFile));
    EXPECT_EQ ((int) loader.getValueTreeState().state["uiTab"], choiceCount (StateChoice::editorTab) - 1);
    EXPECT_EQ (loader.getValueTreeState().state["fps"], juce::var (0)); // the constructor sets no rate either
    EXPECT_EQ (choiceCount (StateChoice::editorTab), ui::numTabs);
}

// The bundle carries the reference decoder beside its library, where the plug-in looks for it: it gives the
// curve the analysis gives in this process, and refuses a file whose sample tables would take gigabytes.
TEST (UntrustedFiles, TheBundleCarriesAReferenceDecoderThatWorks)
{
    const auto decoderFile = juce::File (QUORVANE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux").getChildFile (referenceDecoderName);
    ASSERT_TRUE (decoderFile.existsAsFile()) << decoderFile.getFullPathName();
    const auto decoder = decoderFile.getFullPathName().toStdString();
    const std::atomic<bool> stop { false };

    const auto tone = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bundle-tone.flac");
    ASSERT_TRUE (writeToneFile (tone, 2.0));
    float here[numCurveBands] {}, there[numCurveBands] {};
    ASSERT_GT (analyseReferenceAudioFile (tone, here), 0);
    ASSERT_EQ (decodeReferenceInProcess (tone, there, stop, decoder), ReferenceDecoding::analysed);
    EXPECT_EQ (std::memcmp (here, there, sizeof (here)), 0);

    const auto indexBomb = juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR).getChildFile ("reference-m4a-sample-index-50m.m4a");
    EXPECT_EQ (decodeReferenceInProcess (indexBomb, there, stop, decoder), ReferenceDecoding::unreadable);
}
