/*
 * Checks what a preset file carries out of one processor and what it changes in another. Presets
 * reach the disk either through saveUserPreset or as hand-written XML, and loadUserPreset brings
 * them back; the results are read from raw parameter values, the state tree, the motion steps and
 * the reference curve. The tests draw a line between the sound, which the file replaces, and the
 * program index, A/B slots and display settings, which stay with the instance. A refused file must
 * leave both the state and the undo history as they were. The tests share one preset folder, so
 * the fixture empties it around each of them.
 */
#include "support/TestProcessor.h"

using namespace testing_support;

namespace
{
class UserPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test entry point moves HOME into a temporary folder; never write next to the real user's files.
        ASSERT_TRUE (folder().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
        // Leaves no folder at all, so the first save has to create it and a preset that was not
        // written is truly missing.
        folder().deleteRecursively();
    }

    void TearDown() override { folder().deleteRecursively(); }

    static juce::File folder() { return QuorvaneProcessor::presetFolder(); }
    // The name without its extension matters: after a load it is expected back as userPresetName,
    // so "Warm Keys.qvpreset" gives "Warm Keys".
    static juce::File presetFile (const juce::String& name) { return folder().getChildFile (name + ".qvpreset"); }

    static juce::File writePreset (const juce::String& name, const juce::String& text)
    {
        const auto file = presetFile (name);
        // The fixture has deleted the folder, so it is made here before the text is written.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Returns the member itself and not a copy. Copies of a ValueTree share one node, so a copy
    // taken before a load would go on showing the old tree if the load put a new one in its place.
    static juce::ValueTree& state (QuorvaneProcessor& processor) { return processor.getValueTreeState().state; }

    // Gives the processor an undo step that a load must clear (or, when refused, keep).
    static void makeUndoable (QuorvaneProcessor& processor)
    {
        // The new transaction keeps the probe apart from earlier changes, and passing the undo
        // manager is what records it; the tests' other setProperty calls pass nullptr and leave no
        // step. The probe stays in the tree, so a snapshot for comparison must be taken after this
        // call.
        processor.getUndoManager().beginNewTransaction();
        state (processor).setProperty ("undoProbe", 1, &processor.getUndoManager());
        ASSERT_TRUE (processor.getUndoManager().canUndo());
    }

    // Builds a pattern of numMotionSteps values whose first differs from the rest, so a shift
    // would show: customSteps (0.5f) gives "0.500,0.250,0.250" and so on.
    static juce::String customSteps (float first)
    {
        juce::StringArray values;
        values.add (juce::String (first, 3));
        for (int k = 1; k < numMotionSteps; ++k)
            values.add ("0.250");
        return values.joinIntoString (",");
    }
};
} // namespace

TEST_F (UserPresetsTest, SavedFileHoldsTheWholeSoundButNeitherItsNameNorTheSlots)
{
    QuorvaneProcessor processor;
    auto& tree = state (processor);
    processor.setParameterPlain ("b0on", 1.0f);
    processor.setParameterPlain ("b0gain", 6.0f);
    tree.setProperty ("steps2", customSteps (1.0f), nullptr);
    tree.setProperty ("matchRefName", "Sidechain", nullptr);
    tree.setProperty ("userPresetName", "Earlier", nullptr);
    tree.setProperty ("uiTab", 3, nullptr);

    juce::MemoryBlock hostState;
    // Without a filled slot, the later check that the file has no AB child would prove little.
    processor.getStateInformation (hostState); // fills the active A/B slot

    const auto file = presetFile ("Bright");
    ASSERT_TRUE (processor.saveUserPreset (file)); // creates the missing folder

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QUORVANE");
    EXPECT_FALSE (xml->hasAttribute ("userPresetName"));
    EXPECT_EQ (xml->getChildByName ("AB"), nullptr);
    EXPECT_EQ (xml->getStringAttribute ("steps2"), customSteps (1.0f));
    EXPECT_EQ (xml->getStringAttribute ("matchRefName"), "Sidechain");
    EXPECT_EQ (xml->getIntAttribute ("uiTab"), 3);
    // Not set in this test: 4.5 is what a new processor starts with, and it is saved like a value
    // the user chose.
    EXPECT_EQ (xml->getDoubleAttribute ("anaTilt"), 4.5);
    EXPECT_EQ (xml->getChildByAttribute ("id", "b0gain")->getDoubleAttribute ("value"), 6.0);
    // One child for each parameter and nothing else, so a slot saved under another tag would show
    // here too.
    EXPECT_EQ (xml->getNumChildElements(), numParameters);

    EXPECT_EQ (tree["userPresetName"].toString(), "Earlier"); // only the file leaves the name out

    processor.setParameterPlain ("b0gain", -3.0f);
    ASSERT_TRUE (processor.saveUserPreset (file)); // replaces the file
    EXPECT_EQ (juce::parseXML (file)->getChildByAttribute ("id", "b0gain")->getDoubleAttribute ("value"), -3.0);
}

TEST_F (UserPresetsTest, LoadingReplacesTheSoundButKeepsTheUsersDisplaySettings)
{
    const auto file = presetFile ("Warm Keys");
    {
        // The source lives in its own scope, so the file is all that can carry its settings to the
        // target.
        QuorvaneProcessor source;
        auto& tree = state (source);
        source.setParameterPlain ("b0on", 1.0f);
        source.setParameterPlain ("b0gain", 6.0f);
        tree.setProperty ("steps2", customSteps (0.5f), nullptr);
        tree.setProperty ("anaTilt", 6.0, nullptr);
        tree.setProperty ("anaPre", false, nullptr);
        tree.setProperty ("uiTab", 3, nullptr);
        tree.setProperty ("fps", 2, nullptr);
        ASSERT_TRUE (source.saveUserPreset (file));
    }

    QuorvaneProcessor target;
    auto& tree = state (target);
    target.setCurrentProgram (7);
    target.copyToOtherAB();
    // A deep copy, since a plain ValueTree copy would share the slot's node and change along with
    // it, making the later comparison pass whatever the load did.
    const auto slotB = target.getAbSlot (1).createCopy();
    // These settings are absent from the source, so they show whether the load replaces or merely
    // merges: the gain must return to 0 and pattern 5 must lose its custom steps.
    target.setParameterPlain ("b1gain", -3.0f);
    target.setMotionStep (5, 0, 0.3f);
    tree.setProperty ("anaTilt", 0.0, nullptr);
    tree.setProperty ("uiTab", 5, nullptr);
    tree.setProperty ("userPresetName", "Earlier", nullptr);
    makeUndoable (target);

    ASSERT_TRUE (target.loadUserPreset (file));

    EXPECT_EQ (target.rawParameterValue ("b0gain"), 6.0f);
    EXPECT_EQ (target.rawParameterValue ("b0on"), 1.0f);
    EXPECT_EQ (target.rawParameterValue ("b1gain"), 0.0f);
    EXPECT_EQ (tree["steps2"].toString(), customSteps (0.5f));
    EXPECT_TRUE (target.hasCustomSteps[2].load()); // patterns are reloaded from the new tree
    EXPECT_EQ (target.motionStep (2, 0), 0.5f);
    EXPECT_EQ (target.motionStep (2, 1), 0.25f);
    EXPECT_FALSE (target.hasCustomSteps[5].load());

    // Program index and A/B slots belong to the session, not to the file.
    EXPECT_EQ (target.getCurrentProgram(), 7);
    EXPECT_EQ (target.getActiveAbSlot(), 0);
    EXPECT_TRUE (target.getAbSlot (1).isEquivalentTo (slotB));

    // The user's display stays; a setting this instance never had comes from the file.
    EXPECT_EQ ((double) tree["anaTilt"], 0.0);
    // The target never set this, so true is the value it started with, and the file's false must
    // not win. With fps it is the other way round: the target has none, so the file's 2 is taken.
    EXPECT_TRUE ((bool) tree["anaPre"]);
    EXPECT_EQ ((int) tree["uiTab"], 5);
    EXPECT_EQ ((int) tree["fps"], 2);

    EXPECT_EQ (tree["userPresetName"].toString(), "Warm Keys");
    EXPECT_EQ (tree.getType().toString(), "QUORVANE");
    // Steps recorded before the load belong to the state it replaced.
    EXPECT_FALSE (target.getUndoManager().canUndo());
}

TEST_F (UserPresetsTest, RootIsComparedWithoutLetterCaseAndSlotsInsideAreDropped)
{
    // Besides the lower-case root, the file offers a tilt of 3.0 and an AB child. The instance's
    // own 4.5 must win, and the child must not reach the tree.
    const auto file = writePreset ("lower", "<quorvane anaTilt=\"3.0\">"
                                            "<PARAM id=\"b0gain\" value=\"5\"/>"
                                            "<AB active=\"1\"><Empty/><Empty/></AB>"
                                            "</quorvane>");

    QuorvaneProcessor processor;
    ASSERT_TRUE (processor.loadUserPreset (file));

    const auto& tree = state (processor);
    EXPECT_EQ (processor.rawParameterValue ("b0gain"), 5.0f);
    EXPECT_EQ (tree.getType().toString(), "QUORVANE");
    EXPECT_FALSE (tree.getChildWithName ("AB").isValid());
    EXPECT_EQ ((double) tree["anaTilt"], 4.5);
    EXPECT_EQ (tree["userPresetName"].toString(), "lower");
}

TEST_F (UserPresetsTest, ReferenceCurveComesWithThePresetOrStaysAsItWas)
{
    // The values fall by 0.25 from 0 at index 0 to 255 * -0.25 = -63.75 at index 255. Two decimals
    // hold them exactly, so the curve can be compared without a tolerance.
    juce::StringArray values;
    for (int i = 0; i < 256; ++i)
        values.add (juce::String (-0.25f * (float) i, 2));
    const auto withReference = writePreset ("with reference", "<QUORVANE matchRef=\"" + values.joinIntoString (" ")
                                                                  + "\" matchRefName=\"mix.wav\"/>");

    // Saved while a reference is loaded: the file carries the curve, and a fresh instance picks it up.
    {
        // Loading and saving again shows that the curve is written by the processor, and not just
        // read from hand-made XML.
        QuorvaneProcessor source;
        ASSERT_TRUE (source.loadUserPreset (withReference));
        ASSERT_TRUE (source.saveUserPreset (presetFile ("resaved")));
    }

    QuorvaneProcessor processor;
    // A new processor must have no reference, or the check after the load would prove nothing.
    ASSERT_FALSE (processor.hasMatchReference());
    ASSERT_TRUE (processor.loadUserPreset (presetFile ("resaved")));
    ASSERT_TRUE (processor.hasMatchReference());
    EXPECT_EQ (processor.getReferenceCurve()[0], 0.0f);
    EXPECT_EQ (processor.getReferenceCurve()[255], -63.75f);
    EXPECT_EQ (state (processor)["matchRefName"].toString(), "mix.wav");

    // No curve, or one of the wrong length: the current reference stays.
    values.remove (0);
    // Removing one value leaves 255 where 256 are needed. The first entry is spelled as
    // juce::String because a braced list in a range-for needs one common type.
    for (const juce::String& text : { juce::String ("<QUORVANE/>"),
                                     "<QUORVANE matchRef=\"" + values.joinIntoString (" ") + "\"/>" })
    {
        ASSERT_TRUE (processor.loadUserPreset (writePreset ("without reference", text)));
        EXPECT_TRUE (processor.hasMatchReference());
        EXPECT_EQ (processor.getReferenceCurve()[255], -63.75f);
    }
}

TEST_F (UserPresetsTest, NonFiniteNumbersReadAsZeroLikeAnyOtherNonNumber)
{
    juce::StringArray curve;
    for (int i = 0; i < 256; ++i)
        curve.add (i == 100 ? "nan" : "-3.00");

    QuorvaneProcessor processor;
    // The first step is the one written as 0.500, so replacing the first occurrence turns step 0
    // alone into inf. The bad numbers sit beside good ones to show that the rest of the file is
    // still taken.
    ASSERT_TRUE (processor.loadUserPreset (writePreset ("non-finite",
        "<QUORVANE matchRef=\"" + curve.joinIntoString (" ") + "\" steps4=\""
            + customSteps (0.5f).replaceFirstOccurrenceOf ("0.500", "inf") + "\">"
            "<PARAM id=\"b0gain\" value=\"5\"/><PARAM id=\"b1gain\" value=\"nan\"/>"
            "<PARAM id=\"b0freq\" value=\"-inf\"/><PARAM id=\"b2q\" value=\"1e39\"/></QUORVANE>")));

    EXPECT_EQ (processor.rawParameterValue ("b0gain"), 5.0f);
    EXPECT_EQ (processor.rawParameterValue ("b1gain"), 0.0f);
    EXPECT_EQ (processor.rawParameterValue ("b0freq"), 20.0f); // 0 limited to the range
    // 1e39 is finite as a double but lies beyond the largest float, about 3.4e38. It therefore
    // reads as 0 and is limited to the lowest allowed value, 0.1.
    EXPECT_NEAR (processor.rawParameterValue ("b2q"), 0.1f, 1e-6f);
    ASSERT_TRUE (processor.hasMatchReference());
    // One bad entry does not cost the whole curve: index 100 becomes 0 and its neighbour keeps -3.
    EXPECT_EQ (processor.getReferenceCurve()[100], 0.0f);
    EXPECT_EQ (processor.getReferenceCurve()[101], -3.0f);
    ASSERT_TRUE (processor.hasCustomSteps[4].load());
    EXPECT_EQ (processor.customSteps[4][0].load(), 0.0f);
    EXPECT_EQ (processor.customSteps[4][1].load(), 0.25f);
}

TEST_F (UserPresetsTest, RefusedFilesChangeNothing)
{
    // The last two texts hold a gain of 5, so a load that applied part of a file before refusing
    // it would show in the comparison.
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "empty", "" },
        { "garbage", "not a preset" },
        { "truncated", "<QUORVANE><PARAM id=\"b0gain\" value=\"5\"" },
        { "foreign root", "<QuorvaneSettings><PARAM id=\"b0gain\" value=\"5\"/></QuorvaneSettings>" },
    };

    QuorvaneProcessor processor;
    state (processor).setProperty ("userPresetName", "Current", nullptr);
    makeUndoable (processor);
    // Brings waiting parameter values into the tree before the snapshot; otherwise the flush in
    // the loop could add them later and look like a change made by the load.
    processor.flushParametersToState();
    const auto before = state (processor).createCopy();

    EXPECT_FALSE (processor.loadUserPreset (presetFile ("missing")));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (processor.loadUserPreset (writePreset (c.name, c.text)));
        // A parameter changed by the load may not have reached the tree yet, so it is flushed
        // before the comparison.
        processor.flushParametersToState();
        EXPECT_TRUE (state (processor).isEquivalentTo (before));
        EXPECT_TRUE (processor.getUndoManager().canUndo());
    }
}
