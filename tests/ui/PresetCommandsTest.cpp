// The header's commands through the editor: preset arrows and menu, loading and saving user presets, the
// favourite star, A/B with COPY, UNDO and REDO.
#include "support/EditorCommands.h"

#include "processor/presets/FactoryPresets.h"
#include "processor/state/StateProperties.h"
#include "support/Screenshots.h"
#include "support/UndoSteps.h"
#include "ui/params/BandCommands.h"
#include "ui/params/ParameterDoor.h"

using namespace testing_support;

namespace
{
// GoogleTest builds a new fixture for each test, so each one starts with its own processor and
// editor in h. The tests call the root component's handlers or click its buttons, then read the
// outcome from the processor, the state tree, the status text or the files on disk.
struct PresetCommandsTest : UserFoldersFixture
{
    ui::QuorvaneUI& root() { return h.root(); }
    // Hands out the tree by reference on each call, so a test that loads a user preset, which
    // replaces the whole state, still reads the current tree afterwards. A copy kept from before
    // the load could refer to the old one.
    juce::ValueTree& state() { return h.processor.getValueTreeState().state; }
    int program() { return h.processor.getCurrentProgram(); }

    // A user preset of the current sound with b0gain at the given value.
    juce::File savePreset (const juce::String& name, float gain = 0.0f)
    {
        // The live gain is remembered and put back after the save, so the requested gain goes into
        // the file while the sound being tested keeps its own. A later load can then be recognised
        // by b0gain changing.
        const float before = h.value ("b0gain");
        h.processor.setParameterPlain ("b0gain", gain);
        const auto file = presetFolder().getChildFile (name + ".qvpreset");
        EXPECT_TRUE (h.processor.saveUserPreset (file)) << name;
        h.processor.setParameterPlain ("b0gain", before);
        return file;
    }

    juce::String status() { return shownStatus (root()); }

    EditorHarness h;
};

// Returns the first entry whose text starts with the prefix, so "MY PRESETS" finds "MY PRESETS
// (6)" whatever the count. The result refers into the given vector: keep that vector alive, or
// read the field within the same expression.
const MenuEntry& entryNamed (const std::vector<MenuEntry>& entries, const juce::String& prefix)
{
    for (const auto& e : entries)
        if (e.text.startsWith (prefix))
            return e;
    // Static because a reference to it is returned. ADD_FAILURE marks the test as failed but lets
    // it run on with this empty entry, so a missing item does not end in a dangling reference.
    static const MenuEntry none;
    ADD_FAILURE() << "no menu entry " << prefix;
    return none;
}

// Flattens one menu level to its texts, with "---" for a separator, so that order, grouping and
// wording are compared in a single check.
juce::StringArray texts (const std::vector<MenuEntry>& entries)
{
    juce::StringArray result;
    for (const auto& e : entries)
        result.add (e.separator ? "---" : e.text);
    return result;
}
} // namespace

TEST_F (PresetCommandsTest, ArrowsWrapAcrossTheEndsOfTheFactoryList)
{
    // Factory programs run from 0 to 95. Next from 95 has to give 0, and previous from 0 has to
    // give 95 again.
    h.processor.loadFactoryPreset (95);
    click (root().nextButton);
    EXPECT_EQ (program(), 0);
    // The program index is checked straight after the click, but the button's text only after the
    // editor has had a refresh, which the test runs by hand here.
    root().tick (0.06);
    EXPECT_EQ (root().presetButton.getButtonText(), "INIT");

    click (root().prevButton);
    EXPECT_EQ (program(), 95);
    root().tick (0.06);
    EXPECT_EQ (root().presetButton.getButtonText(), "Reverb Stairs Down");
}

TEST_F (PresetCommandsTest, WhileAUserPresetIsLoadedTheArrowsStepFromTheLastFactoryPreset)
{
    // Program 40 stays the arrows' starting point while the user preset is loaded, so next gives
    // 41. That step also has to remove userPresetName, or the header would go on showing "Mine"
    // over a factory sound.
    h.processor.loadFactoryPreset (40);
    ASSERT_TRUE (root().loadUserPresetFile (savePreset ("Mine")));
    root().tick (0.06);
    EXPECT_EQ (root().presetButton.getButtonText(), "Mine");

    click (root().nextButton);
    EXPECT_EQ (program(), 41);
    EXPECT_FALSE (state().hasProperty ("userPresetName"));
    root().tick (0.06);
    EXPECT_EQ (root().presetButton.getButtonText(), buildFactoryPresets()[41].name);
}

TEST_F (PresetCommandsTest, FavouritesOnlyArrowsVisitTheFactoryFavouritesOnly)
{
    // Pad Wash is program 89 and Master Glow is 22. The arrows follow the factory table and not
    // the order of the lines in the file, so from 10 they reach 22, then 89, then wrap to 22. The
    // user key is passed over.
    writeFavourites ("#onlyFavs=1\r\nfactory:Pad Wash\r\nuser:Mine\r\nfactory:Master Glow\r\n");
    h.processor.loadFactoryPreset (10);

    for (int expected : { 22, 89, 22 })
    {
        root().nextPresetClicked();
        EXPECT_EQ (program(), expected);
    }
    root().previousPresetClicked();
    EXPECT_EQ (program(), 89);

    // Only user favourites: the arrows step through every factory preset.
    writeFavourites ("#onlyFavs=1\r\nuser:Mine\r\n");
    h.processor.loadFactoryPreset (95);
    root().nextPresetClicked();
    EXPECT_EQ (program(), 0);

    // A single favourite that is already current is applied again.
    writeFavourites ("#onlyFavs=1\r\nfactory:Master Glow\r\n");
    h.processor.loadFactoryPreset (22);
    const float presetGain = h.value ("b0gain");
    // Moves the gain off the preset's own value. Without this the program number, 22 before and
    // after, could not show whether the preset was applied again.
    h.processor.setParameterPlain ("b0gain", presetGain + 7.0f);
    root().previousPresetClicked();
    EXPECT_EQ (program(), 22);
    EXPECT_FLOAT_EQ (h.value ("b0gain"), presetGain);
}

// Three factory favourites (22, 51, 89), so that stepping back and stepping on reach different ones.
TEST_F (PresetCommandsTest, FavouritesOnlyArrowsStepBothWaysThroughThreeFavourites)
{
    writeFavourites ("#onlyFavs=1\r\nfactory:Pad Wash\r\nfactory:Harmonic Build Up\r\nfactory:Master Glow\r\n");

    // The starting program need not be a favourite. From 60, previous finds 51 and next finds 89,
    // the nearest on each side. From 10 nothing lies below, so previous wraps to 89; from 95
    // nothing lies above, so next wraps to 22.
    struct Step { int from; bool next; int expected; };
    const Step steps[] = {
        { 60, false, 51 }, { 51, false, 22 }, { 22, false, 89 },   // back, and round past the first
        { 60, true, 89 },  { 89, true, 22 },  { 22, true, 51 },    // on, and round past the last
        { 10, false, 89 }, { 95, true, 22 },  { 51, true, 89 },
    };
    for (const auto& s : steps)
    {
        // Each row loads its own starting program, so a wrong step in one row does not carry over
        // into the next.
        h.processor.loadFactoryPreset (s.from);
        if (s.next)
            root().nextPresetClicked();
        else
            root().previousPresetClicked();
        EXPECT_EQ (program(), s.expected) << (s.next ? "next from " : "previous from ") << s.from;
    }
}

TEST_F (PresetCommandsTest, MenuListsCategoriesFavouritesAndTheUsersPresetsSortedByName)
{
    // Saved out of order, with a dot inside one name and two names outside ASCII. The dot checks
    // that only the file extension is cut from the shown text and not everything after the first
    // dot.
    const juce::StringArray names { "zeta", "b second", "A first", "v1.2 mix", juce::String::fromUTF8 ("\xc3\x84rger"),
                                    juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e preset") };
    for (const auto& name : names)
        savePreset (name);
    presetFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");
    writeFavourites ("factory:Pad Wash\r\nuser:zeta\r\nfactory:Master Glow\r\nuser:b second\r\n");
    h.processor.loadFactoryPreset (0);

    // The menu and its userFiles belong together: the ids of user presets are positions in exactly
    // this list. Pass the same list to presetMenuResult, since a list from another build may be
    // ordered differently.
    auto built = root().buildPresetMenu();
    const auto menu = describeMenu (built.menu);
    const auto& presets = buildFactoryPresets();

    // Top level: FAVOURITES, the mode, the categories in table order with INIT as a plain item, MY PRESETS, commands.
    juce::StringArray expectedTop { "FAVOURITES (4)", "Arrows browse favourites only", "---" };
    // The contains check adds a category only where it first appears in the table, which gives the
    // expected order without writing the categories out here.
    for (const auto& preset : presets)
        if (! expectedTop.contains (preset.category))
            expectedTop.add (preset.category);
    expectedTop.addArray (juce::StringArray { "---", "MY PRESETS (6)", "Save preset...", "Load preset from file...", "Open my presets folder" });
    EXPECT_EQ (texts (menu), expectedTop);

    const auto& init = entryNamed (menu, "INIT");
    // A factory item's id is its program number plus one, so INIT, program 0, has id 1. Id 0 has
    // to stay unused because JUCE reports it for a menu closed without a choice.
    EXPECT_EQ (init.id, 1);
    EXPECT_TRUE (init.sub.empty());
    EXPECT_TRUE (init.ticked);
    EXPECT_EQ (entryNamed (menu, "Arrows").id, 9999);
    EXPECT_FALSE (entryNamed (menu, "Arrows").ticked);
    EXPECT_EQ (menu.back().id, 9003);

    // The user's presets, sorted by name without regard to case, other files left out.
    const auto& mine = entryNamed (menu, "MY PRESETS");
    const juce::StringArray sorted { "A first", "b second", "v1.2 mix", "zeta", names[4], names[5] };
    EXPECT_EQ (texts (mine.sub), sorted);
    // Two of the four favourites are user presets, and all six user presets are listed under MY
    // PRESETS, which makes 2 + 6 = 8 captured files. A favourite user preset therefore has two ids
    // that name the same file.
    EXPECT_EQ (built.userFiles.size(), 4 + 6 - 2) << "favourite user presets are captured twice";

    // Favourites: factory presets in table order, then the user's own; each id names its file.
    const auto& favourites = entryNamed (menu, "FAVOURITES");
    EXPECT_TRUE (favourites.icon);
    EXPECT_EQ (texts (favourites.sub), juce::StringArray ({ "Master Glow", "Pad Wash", "b second  (mine)", "zeta  (mine)" }));
    // Master Glow is program 22 and Pad Wash is 89, so their ids are 23 and 90, the same ones they
    // have in their category submenus.
    EXPECT_EQ (favourites.sub[0].id, 23);
    EXPECT_EQ (favourites.sub[1].id, 90);
    // The first two favourites are factory items. The remaining ones and the whole of MY PRESETS
    // are gathered, so that one loop checks the ids of both submenus.
    std::vector<MenuEntry> userItems (favourites.sub.begin() + 2, favourites.sub.end());
    userItems.insert (userItems.end(), mine.sub.begin(), mine.sub.end());
    for (const auto& item : userItems)
    {
        // This has to stop the test and not merely note a failure, because the id is turned into
        // an index on the next line: 10001 is file 0, and a smaller id would give a negative
        // index.
        ASSERT_GT (item.id, 10000) << item.text;
        // Items under MY PRESETS have no "(mine)" suffix. JUCE returns the whole string when the
        // text searched for is absent, so the same comparison serves both submenus.
        EXPECT_EQ (built.userFiles[item.id - 10001].getFileNameWithoutExtension(), item.text.upToFirstOccurrenceOf ("  (mine)", false, false));
    }
    for (const auto& item : mine.sub)
    {
        EXPECT_EQ (item.icon, item.text == "zeta" || item.text == "b second") << item.text;
    }

    // A category lists its presets in table order with their ids, stars on favourites.
    const auto& mixBus = entryNamed (menu, "MIX BUS");
    EXPECT_EQ (mixBus.sub[0].text, presets[(size_t) mixBus.sub[0].id - 1].name);
    EXPECT_TRUE (entryNamed (mixBus.sub, "Master Glow").icon);
    EXPECT_FALSE (entryNamed (mixBus.sub, "Mix Tilt Bright").icon);

    // Choosing a user preset loads it; then it is ticked in both submenus and INIT is not.
    root().presetMenuResult (entryNamed (mine.sub, "zeta").id, built.userFiles);
    EXPECT_EQ (state()["userPresetName"].toString(), "zeta");
    const auto after = describeMenu (root().buildPresetMenu().menu);
    EXPECT_FALSE (entryNamed (after, "INIT").ticked);
    EXPECT_TRUE (entryNamed (after, "MY PRESETS").ticked);
    EXPECT_TRUE (entryNamed (entryNamed (after, "MY PRESETS").sub, "zeta").ticked);
    EXPECT_TRUE (entryNamed (after, "FAVOURITES").ticked);

    // A factory item loads that preset; the mode item flips the mode in the shared file.
    root().presetMenuResult (90, built.userFiles);
    EXPECT_EQ (program(), 89);
    EXPECT_FALSE (state().hasProperty ("userPresetName"));
    // The favourites file written above has no mode line, so the mode starts off and this choice
    // turns it on. The line has to stand at the start of the file, and a newly built menu has to
    // show the tick.
    root().presetMenuResult (9999, built.userFiles);
    EXPECT_TRUE (favouritesFile().loadFileAsString().startsWith ("#onlyFavs=1\r\n"));
    EXPECT_TRUE (entryNamed (describeMenu (root().buildPresetMenu().menu), "Arrows").ticked);
}

TEST_F (PresetCommandsTest, EmptyFolderAndNoFavouritesShowTheirHints)
{
    const auto menu = describeMenu (root().buildPresetMenu().menu);
    // An empty group still has one child, a disabled line that says how to fill it. The count in
    // the title has to read 0 and must not include that hint.
    for (const auto& [title, hint] : { std::pair { "FAVOURITES (0)", "Click the star next to a preset name to add it" },
                                       std::pair { "MY PRESETS (0)", "(none yet - SAVE in the top bar makes one)" } })
    {
        const auto& group = entryNamed (menu, title);
        ASSERT_EQ (group.sub.size(), 1u) << title;
        EXPECT_EQ (group.sub[0].text, hint);
        EXPECT_FALSE (group.sub[0].enabled);
    }

    // Nothing happens for a dismissed menu or a disabled item.
    h.processor.loadFactoryPreset (5);
    // JUCE gives 0 for a menu that was dismissed. Neither value may load a preset or show a
    // message, and the empty file list must not be indexed.
    for (int dismissed : { 0, -1 })
        root().presetMenuResult (dismissed, {});
    EXPECT_EQ (program(), 5);
    EXPECT_TRUE (status().isEmpty());
}

TEST_F (PresetCommandsTest, CorruptOrVanishedPresetShowsTheMessageAndChangesNothing)
{
    presetFolder().createDirectory();
    const auto corrupt = presetFolder().getChildFile ("Broken.qvpreset");
    // Three ways to fail: XML that breaks off, well-formed XML under a foreign root element, and a
    // file that is gone by the time it is chosen.
    ASSERT_TRUE (corrupt.replaceWithText ("<QUORVANE><PARAM id=\"b0gain\""));
    const auto foreign = presetFolder().getChildFile ("Foreign.qvpreset");
    ASSERT_TRUE (foreign.replaceWithText ("<OTHER><PARAM id=\"b0gain\" value=\"9\"/></OTHER>"));
    const auto vanished = savePreset ("Vanished", 4.0f);

    h.processor.loadFactoryPreset (7);
    // 2.5 differs from the gain of 9 in the foreign file and of 4 in the vanished one, so a load
    // that got only part of the way would show in this parameter.
    h.processor.setParameterPlain ("b0gain", 2.5f);
    // The menu is built while all three files exist and one is deleted afterwards. The captured
    // list then still names a file that is no longer there, as when it disappears while the menu
    // is open.
    auto built = root().buildPresetMenu();
    ASSERT_EQ (built.userFiles.size(), 3);
    vanished.deleteFile();

    for (int index = 0; index < 4; ++index) // the fourth id lies beyond the captured list
    {
        // The message is cleared on each pass, so the text checked below comes from this choice
        // and not from the one before it.
        root().toastText = {};
        root().presetMenuResult (10001 + index, built.userFiles);
        EXPECT_EQ (status(), "Preset could not be loaded") << index;
        EXPECT_FLOAT_EQ (h.value ("b0gain"), 2.5f) << index;
        EXPECT_EQ (program(), 7);
        EXPECT_FALSE (state().hasProperty ("userPresetName"));
    }

    // From the file chooser: nothing changes and nothing is said.
    root().toastText = {};
    root().toastSecondsLeft = 0.0;
    root().presetFileChosen (corrupt);
    root().presetFileChosen (juce::File()); // cancelled
    EXPECT_FLOAT_EQ (h.value ("b0gain"), 2.5f);
    EXPECT_TRUE (status().isEmpty());
}

TEST_F (PresetCommandsTest, ChosenFileLoadsAndClosesTheBandPanels)
{
    const auto file = savePreset ("Chosen", -6.0f);
    // Solo and selection are put on band 3 beforehand. Both have to end at -1, which shows that
    // the load itself reset them.
    h.processor.soloBand = 3;
    root().view.selectedBand = 3;

    root().presetFileChosen (file);
    EXPECT_FLOAT_EQ (h.value ("b0gain"), -6.0f);
    EXPECT_EQ (state()["userPresetName"].toString(), "Chosen");
    EXPECT_EQ (root().view.selectedBand, -1);
    EXPECT_EQ (h.processor.soloBand.load(), -1);
}

TEST_F (PresetCommandsTest, LoadFromFileOpensTheBrowserOverTheEditorInItsLook)
{
    savePreset ("Listed");
    root().presetMenuResult (9002, {});
    ASSERT_NE (root().fileChooser, nullptr);

    // The file browser is found as the current modal component. Being a child of the root, it has
    // to lie inside the editor, be centred on it and use the editor's own look.
    auto* browser = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getParentComponent(), &root()) << "a window of the desktop's, not the editor's";
    EXPECT_TRUE (root().getLocalBounds().contains (browser->getBounds())) << browser->getBounds().toString();
    EXPECT_EQ (browser->getBounds().getCentre(), root().getLocalBounds().getCentre());
    EXPECT_EQ (&browser->getLookAndFeel(), &root().look);
    // The picture is written only when a screenshot folder is set, and none of the checks depends
    // on it.
    if (const auto folder = screenshotFolder(); folder != juce::File())
        writePng (root().createComponentSnapshot (root().getLocalBounds(), true, 1.0f), folder.getChildFile ("preset-file-browser.png"));

    // The browser is closed and the test waits until no component is modal, because modal state is
    // shared by the whole process and would otherwise reach into later tests.
    browser->exitModalState (0);
    ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}

TEST_F (PresetCommandsTest, SoundsWithoutReferenceKeepTheNameOfTheReferenceInUse)
{
    // The preset and slot B are both made before any reference is loaded. Made later, they would
    // carry matchRef themselves and the test would prove nothing.
    const auto noReference = savePreset ("No Reference");
    click (root().copyButton); // slot B: a sound without a reference

    // A reference from the captured-track file: the curve and its name.
    float curve[256];
    // The curve rises from -30 at index 0 to -30 + 0.05 * 255 = -17.25 at index 255. Its text in
    // the state is kept below, so that the curve is compared as well as the name.
    for (int i = 0; i < 256; ++i)
        curve[i] = -30.0f + 0.05f * (float) i;
    settingsFolder().createDirectory();
    ASSERT_TRUE (QuorvaneProcessor::capturedReferenceFile().replaceWithText (formatCurve256 (curve)));
    root().useCapturedClicked();
    ASSERT_EQ (ui::referenceName (h.processor), "Captured track");
    const auto curveText = state()["matchRef"].toString();

    ASSERT_TRUE (root().loadUserPresetFile (noReference));
    EXPECT_TRUE (h.processor.hasMatchReference());
    EXPECT_EQ (ui::referenceName (h.processor), "Captured track");
    EXPECT_EQ (state()["matchRef"].toString(), curveText);

    click (root().slotBButton);
    EXPECT_EQ (ui::referenceName (h.processor), "Captured track");
    EXPECT_EQ (state()["matchRef"].toString(), curveText);

    // A preset with a reference of its own brings its name along.
    state().setProperty ("matchRefName", "Song.wav", nullptr);
    const auto songPreset = savePreset ("Song Reference");
    state().setProperty ("matchRefName", "Captured track", nullptr);
    ASSERT_TRUE (root().loadUserPresetFile (songPreset));
    EXPECT_EQ (ui::referenceName (h.processor), "Song.wav");
}

TEST_F (PresetCommandsTest, SaveKeepsTheNameInsideThePresetFolder)
{
    struct Case
    {
        const char* typed;
        const char* saved; // null: nothing saved
    };
    // Blanks at the ends, slashes, leading dots and control characters are dropped, while a dot
    // inside a name stays, as in "v1.2 mix". When nothing is left, the save is refused.
    const Case cases[] = {
        { "My Sound", "My Sound" }, { "  v1.2 mix ", "v1.2 mix" }, { "../../escape", "escape" },
        { "/etc/passwd", "etcpasswd" }, { ".hidden", "hidden" }, { "Line\nBreak", "LineBreak" },
        { "", nullptr }, { "   ", nullptr }, { "///", nullptr }, { "..", nullptr }, { "\n\t", nullptr },
    };

    for (const auto& c : cases)
    {
        presetFolder().deleteRecursively();
        root().toastText = {};
        const bool saved = root().savePresetNamed (c.typed);
        EXPECT_EQ (saved, c.saved != nullptr) << c.typed;
        // Searches subfolders and lists folders too, so a typed path that created a directory
        // would raise the count above one. The folder is deleted before each case, so the count
        // belongs to that case alone.
        const auto files = presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true);
        if (c.saved == nullptr)
        {
            EXPECT_TRUE (files.isEmpty()) << c.typed;
            EXPECT_EQ (status(), "Nothing saved: type a name for the preset") << c.typed;
            continue;
        }
        ASSERT_EQ (files.size(), 1) << c.typed;
        EXPECT_EQ (files[0], presetFolder().getChildFile (juce::String (c.saved) + ".qvpreset")) << c.typed;
        EXPECT_EQ (status(), "Saved: " + juce::String (c.saved)) << c.typed;
        EXPECT_EQ (state()["userPresetName"].toString(), c.saved);
    }
    // The search above covers only the preset folder itself; this looks one level up, where a name
    // with ".." in it could have ended up.
    EXPECT_FALSE (presetFolder().getSiblingFile ("escape.qvpreset").exists());

    // A name longer than a preset name may be is cut, by its characters or by its bytes in UTF-8, and the
    // message says how many characters it kept.
    const struct
    {
        juce::String typed;
        // The cuts fit a limit of 128 characters and one of 200 bytes, whichever comes first. 100
        // letters of 2 bytes make 200; 66 of 3 bytes make 198, and a 67th would make 201. In the
        // last row 128 characters take 90 + 38 * 2 = 166 bytes, so the character limit decides.
        int kept;
    } longNames[] = {
        { juce::String::repeatedString ("Long name ", 15), 128 },                   // 150 characters
        { juce::String::repeatedString (juce::String::charToString (0xfc), 110), 100 }, // 220 bytes: "ü"
        { juce::String::repeatedString (juce::String::charToString (0x20ac), 80), 66 }, // 240 bytes: "€"
        { juce::String::repeatedString ("a", 90) + juce::String::repeatedString (juce::String::charToString (0xfc), 50), 128 },
    };
    for (const auto& c : longNames)
    {
        presetFolder().deleteRecursively();
        ASSERT_TRUE (root().savePresetNamed (c.typed)) << c.typed;
        const auto kept = c.typed.substring (0, c.kept).trimEnd();
        // Confirms that no cut falls on a blank. The first name ends in "Long nam" at 128
        // characters, so trimEnd removes nothing and the count in the message equals the saved
        // length.
        EXPECT_EQ (kept.length(), c.kept) << c.typed;
        EXPECT_TRUE (presetFolder().getChildFile (kept + ".qvpreset").existsAsFile()) << c.typed;
        EXPECT_TRUE (status().startsWith ("Saved: " + kept.substring (0, 8))) << status();
        EXPECT_TRUE (status().endsWith ("(name cut to " + juce::String (c.kept) + " characters)")) << status();
        EXPECT_EQ (state()["userPresetName"].toString(), kept) << c.typed;
    }

    // The same name again replaces the file and says so.
    EXPECT_TRUE (root().savePresetNamed ("escape"));
    EXPECT_EQ (status(), "Saved: escape");
    EXPECT_TRUE (root().savePresetNamed ("escape"));
    EXPECT_EQ (status(), "Saved: escape (replaced the earlier one)");
}

TEST_F (PresetCommandsTest, FailedSaveSaysSoAndNamesNoPreset)
{
    blockFolder (presetFolder());
    h.processor.loadFactoryPreset (3);
    EXPECT_FALSE (root().savePresetNamed ("Lost"));
    EXPECT_TRUE (status().startsWith ("Not saved: ")) << status();
    // Setting the property after a failed write would make the header name a preset that has no
    // file.
    EXPECT_FALSE (state().hasProperty ("userPresetName"));
}

TEST_F (PresetCommandsTest, StarMarksTheCurrentPresetInTheSharedFile)
{
    h.processor.loadFactoryPreset (22);
    click (root().favouriteStar);
    // The whole file is compared: one key, ended by CR LF, and no mode line, since the
    // favourites-only mode was never touched.
    EXPECT_EQ (favouritesFile().loadFileAsString(), "factory:Master Glow\r\n");
    root().tick (0.06);
    EXPECT_TRUE (root().favouriteStar.filled);
    EXPECT_EQ (root().favouriteStar.onColour, ui::kindColour (root().currentTab));

    click (root().favouriteStar);
    root().tick (0.06);
    EXPECT_FALSE (root().favouriteStar.filled);

    // The star is empty before the folder is blocked. The next click tries to add the preset, and
    // a star still empty after the refresh shows that it does not claim a favourite that was not
    // stored.
    blockFolder (settingsFolder());
    click (root().favouriteStar);
    EXPECT_TRUE (status().startsWith ("Favourite not saved: ")) << status();
    root().tick (0.06);
    EXPECT_FALSE (root().favouriteStar.filled);
}

TEST_F (PresetCommandsTest, AFullFavouritesFileIsSaidToBeFullAndKeptAsItWas)
{
    // 65,531 bytes of keys: neither another key nor the favourites-only line fits under the 64 KiB cap.
    juce::String text;
    for (int i = 0; i < 3449; ++i)
        text << "user:Preset " << juce::String (i).paddedLeft ('0', 5) << "\r\n";
    writeFavourites (text);
    const auto path = favouritesFile().getFullPathName();

    h.processor.loadFactoryPreset (22);
    click (root().favouriteStar);
    EXPECT_EQ (status(), "Favourite not saved: " + path + " is full");
    root().tick (0.06);
    EXPECT_FALSE (root().favouriteStar.filled);

    root().presetMenuResult (9999, {});
    EXPECT_EQ (status(), "Favourites could not be saved: " + path + " is full");
    EXPECT_EQ (favouritesFile().loadFileAsString(), text);
}

TEST_F (PresetCommandsTest, ABCopyUndoAndRedoThroughTheirButtons)
{
    // Slot A holds 3 when it is copied to B and is then set to -4, so the two slots differ and
    // each switch below can be told from the gain alone.
    h.processor.setParameterPlain ("b0gain", 3.0f);
    click (root().copyButton);
    EXPECT_EQ (status(), "Copied A to B");

    h.processor.setParameterPlain ("b0gain", -4.0f);
    click (root().slotBButton);
    EXPECT_EQ (h.processor.getActiveAbSlot(), 1);
    EXPECT_FLOAT_EQ (h.value ("b0gain"), 3.0f);
    root().tick (0.06);
    EXPECT_TRUE (root().slotBButton.getToggleState());
    EXPECT_FALSE (root().slotAButton.getToggleState());

    click (root().slotAButton);
    EXPECT_FLOAT_EQ (h.value ("b0gain"), -4.0f);
    click (root().slotBButton);
    // COPY goes from the active slot to the other. With B active this overwrites the -4 in A with
    // 3.
    click (root().copyButton);
    EXPECT_EQ (status(), "Copied B to A");
    click (root().slotAButton);
    EXPECT_FLOAT_EQ (h.value ("b0gain"), 3.0f);
    root().tick (0.06);
    EXPECT_TRUE (root().slotAButton.getToggleState());

    // UNDO and REDO follow the processor's undo manager.
    auto& undo = h.processor.getUndoManager();
    // A new transaction keeps the probe apart from the parameter edits before it, so one UNDO
    // takes back just this property. The write is recorded because the undo manager is passed to
    // setProperty.
    undo.beginNewTransaction();
    state().setProperty ("undoProbe", 1, &undo);
    root().tick (0.06);
    EXPECT_TRUE (root().undoButton.isEnabled());
    EXPECT_FALSE (root().redoButton.isEnabled());
    click (root().undoButton);
    EXPECT_FALSE (state().hasProperty ("undoProbe"));
    root().tick (0.06);
    EXPECT_TRUE (root().redoButton.isEnabled());
    click (root().redoButton);
    EXPECT_TRUE (state().hasProperty ("undoProbe"));
}

// Every factory preset load, from the arrows or the menu, is one step of the history both ways, among other
// edits: N actions take exactly N undos (Ctrl+Z) and N redos (Ctrl+Shift+Z), and what runs after each undo or
// redo (the flush of the parameters' values, the host's notice) writes nothing that would clear the redo list. A user
// preset replaces the whole state and with it the history; the loads after it are steps again.
TEST_F (PresetCommandsTest, PresetLoadsAreOneUndoStepBothWaysAmongOtherEdits)
{
    const auto menuPreset = savePreset ("From The Menu", -7.5f);
    const auto chosenPreset = savePreset ("Chosen File", 4.25f);

    // Brings the tree and the buttons up to date after each action. Without the flush, an edit
    // could reach the undo manager only after the next action had opened its transaction, and two
    // actions would share one step.
    const auto settle = [&]
    {
        pumpMessages (30);
        h.processor.flushParametersToState(); // what the flush's timer does a little later
        root().tick (0.06);
    };
    settle();
    // Saving the two presets moved b0gain. Those writes are settled first and then cleared; in the
    // other order they could arrive later and count as an extra undo step.
    h.processor.getUndoManager().clearUndoHistory();

    // The actions build on each other, so their order matters. Menu id 43 loads program 42 and '<'
    // goes to 41; id 12 loads program 11 and the last '>' goes to 12.
    const std::pair<const char*, std::function<void()>> actions[] = {
        { "an added band", [&] { ui::addBand (h.processor, { 1, ui::EditorTab::harmonics, 2000.0f, 3.0f, 0.5f }); } },
        { "'>'", [&] { click (root().nextButton); } },
        { "the output knob", [&] { ui::beginBandTransaction (h.processor, "Output"); ui::writePlain (h.processor, gpOut, 4.5f); } },
        { "a factory preset from the menu", [&] { root().presetMenuResult (43, {}); } },
        { "'<'", [&] { click (root().prevButton); } },
        { "another factory preset from the menu", [&] { root().presetMenuResult (12, {}); } },
        { "'>' once more", [&] { click (root().nextButton); } },
    };
    constexpr int n = (int) std::size (actions);

    // states[0] is the sound before the first action and states[i] the sound after i actions, so n
    // actions leave n + 1 entries.
    std::vector<std::vector<float>> states { parameterValues (h.processor) };
    for (const auto& [name, act] : actions)
    {
        act();
        settle();
        states.push_back (parameterValues (h.processor));
        // An action that changed nothing would leave two equal neighbours, and a missing or
        // doubled undo step could then pass unseen.
        ASSERT_NE (states.back(), states[states.size() - 2]) << name << " changed nothing";
    }

    // Sends the shortcut through the editor's key handler, which has to report the key as used.
    // JUCE's commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    const auto press = [&] (bool shift)
    {
        const auto mods = juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
        EXPECT_TRUE (root().keyPressed (juce::KeyPress ('z', mods, 'z')));
        settle();
    };

    // Undoing action i has to bring back states[i - 1]. With seven actions the first pass undoes
    // actions[6] and expects states[6], and the last one ends at states[0].
    for (int i = n; i > 0; --i)
    {
        ASSERT_TRUE (root().undoButton.isEnabled()) << "undo " << (n - i + 1) << " of " << n;
        press (false);
        expectSameValues (h.processor, states[(size_t) i - 1], juce::String ("undo of ") + actions[i - 1].first);
        EXPECT_TRUE (root().redoButton.isEnabled()) << "after the undo of " << actions[i - 1].first;
    }
    EXPECT_FALSE (root().undoButton.isEnabled()) << n << " undos took back more than " << n << " actions";

    for (int i = 1; i <= n; ++i)
    {
        ASSERT_TRUE (root().redoButton.isEnabled()) << "redo " << i << " of " << n;
        press (true);
        expectSameValues (h.processor, states[(size_t) i], juce::String ("redo of ") + actions[i - 1].first);
    }
    EXPECT_FALSE (root().redoButton.isEnabled());
    EXPECT_TRUE (root().undoButton.isEnabled());

    // Both routes to a user preset are tried. In the one-file list given to the menu handler, id
    // 10001 is index 0.
    for (const auto& [name, load] : { std::pair<const char*, std::function<void()>> {
                                          "a user preset from the menu", [&] { root().presetMenuResult (10001, { menuPreset }); } },
                                      { "a chosen preset file", [&] { root().presetFileChosen (chosenPreset); } } })
    {
        load();
        settle();
        EXPECT_FALSE (root().undoButton.isEnabled()) << name << " kept the history";
        const auto loaded = parameterValues (h.processor);

        // The history is empty at this point, so this step is the only one in it. Undo has to
        // return to the user preset's values and redo to those of the factory preset.
        click (root().nextButton);
        settle();
        const auto stepped = parameterValues (h.processor);
        press (false);
        expectSameValues (h.processor, loaded, juce::String ("undo of '>' after ") + name);
        press (true);
        expectSameValues (h.processor, stepped, juce::String ("redo of '>' after ") + name);
    }
}
