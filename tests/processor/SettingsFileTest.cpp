/*
 * Runs the settings file through real processors: a test puts text at settingsFile(), or leaves
 * nothing there, then constructs a processor, which reads the file while it is being constructed.
 * The outcome is read back from the "quality" parameter and from properties of the processor's
 * state tree. The file therefore has to be written before the processor exists. All tests share
 * that one path, so the fixture deletes the file before and after each of them.
 */
#include "support/TestProcessor.h"

#include <cmath>

using namespace testing_support;

namespace
{
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test entry point moves HOME into a temporary folder; never write next to the real user's files.
        ASSERT_TRUE (file().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
        file().deleteFile();
    }

    void TearDown() override { file().deleteFile(); }

    static juce::File file() { return QuorvaneProcessor::settingsFile(); }

    // Returns void because gtest's ASSERT macros return from the function they stand in. A failure
    // here ends the helper, not the test that called it.
    static void writeSettings (const juce::String& text)
    {
        ASSERT_TRUE (file().getParentDirectory().createDirectory());
        ASSERT_TRUE (file().replaceWithText (text));
    }

    // The reference points into the processor's live tree, so it shows later changes and must not
    // outlive the processor.
    static const juce::ValueTree& state (QuorvaneProcessor& processor)
    {
        return processor.getValueTreeState().state;
    }

    static void expectBuiltInDefaults (QuorvaneProcessor& processor)
    {
        EXPECT_EQ (processor.rawParameterValue ("quality"), 1.0f);
        const auto& tree = state (processor);
        // A missing property yields a void var, which is not a boolean, so this also fails when a
        // flag is absent.
        for (auto* flag : { "anaPre", "anaPost", "anaSc", "anaLayer", "tooltips" })
            EXPECT_TRUE (tree[flag].isBool() && (bool) tree[flag]) << flag;
        EXPECT_EQ ((int) tree["anaRange"], 1);
        EXPECT_EQ ((int) tree["anaSpeed"], 1);
        EXPECT_EQ ((double) tree["anaTilt"], 4.5);
        // A void var converts to 0, so one check suits both a new instance, which has no fps, and
        // a reset one, which keeps the property.
        EXPECT_EQ ((int) tree["fps"], 0); // absent or 0: 60 frames per second
    }
};
} // namespace

TEST_F (SettingsFileTest, WithoutAFileANewInstanceStartsFromTheBuiltInDefaultsAndWritesNothing)
{
    const auto folder = file().getParentDirectory();
    // The whole folder goes, not only the file, so that the last check can tell whether
    // construction created either.
    folder.deleteRecursively();

    QuorvaneProcessor processor;
    expectBuiltInDefaults (processor);
    EXPECT_FALSE (state (processor).hasProperty ("fps"));
    EXPECT_FALSE (folder.exists());
}

TEST_F (SettingsFileTest, MissingOrUnparsableFilesLeaveTheDefaults)
{
    // The third text has good attributes but its element is never closed. Had they been applied
    // before the parse failed, quality would read 2 and the tilt 6.
    for (const juce::String text : { "", "not xml at all", "<QuorvaneSettings quality=\"2\" anaTilt=\"6\">", "\x01\x02\xff" })
    {
        writeSettings (text);
        QuorvaneProcessor processor;
        SCOPED_TRACE (text.toStdString());
        expectBuiltInDefaults (processor);
    }
}

TEST_F (SettingsFileTest, ValueTextsBecomeBooleansOnlyWhenExactlyOneZeroTrueOrFalse)
{
    const struct
    {
        const char* text;
        bool isBool;
        // What the stored var converts to as a double, so true is 1. Text without a number, such
        // as "TRUE" or "x", gives 0, and " 3" gives 3 because the leading space is skipped.
        double value;
    } cases[] = {
        { "1", true, 1 },      { "0", true, 0 },        { "true", true, 1 },    { "false", true, 0 },
        { "TRUE", false, 0 },  { "False", false, 0 },   { "", false, 0 },       { "x", false, 0 },
        { "6", false, 6 },     { "-2.5", false, -2.5 }, { " 3", false, 3 },     { "1.0", false, 1 },
    };

    for (const auto& c : cases)
    {
        writeSettings ("<QuorvaneSettings anaTilt=\"" + juce::String (c.text) + "\"/>");
        QuorvaneProcessor processor;
        const auto value = state (processor)["anaTilt"];
        SCOPED_TRACE (c.text);
        EXPECT_EQ (value.isBool(), c.isBool);
        // Whatever is not one of the four exact texts is stored as a double, even "6". It is
        // stored unlimited too: -2.5 stays -2.5 in the tree.
        EXPECT_EQ (value.isDouble(), ! c.isBool);
        EXPECT_EQ ((double) value, c.value);
        EXPECT_EQ (processor.rawParameterValue ("quality"), 1.0f); // no attribute, no change
        EXPECT_TRUE ((bool) state (processor)["anaPre"]);      // absent keys keep their defaults
    }
}

TEST_F (SettingsFileTest, NonFiniteNumbersKeepTheDefault)
{
    // 1e400 is beyond the largest double (about 1.8e308), so it reads as infinity although it is
    // written as digits.
    for (const juce::String text : { "nan", "inf", "-inf", "1e400" })
    {
        // The good anaRange beside the bad tilt shows that a non-finite value costs only its own
        // attribute, not the whole file.
        writeSettings ("<QuorvaneSettings anaTilt=\"" + text + "\" anaRange=\"2\"/>");
        QuorvaneProcessor processor;
        SCOPED_TRACE (text.toStdString());
        EXPECT_EQ ((double) state (processor)["anaTilt"], 4.5);
        EXPECT_EQ ((int) state (processor)["anaRange"], 2);
    }
}

TEST_F (SettingsFileTest, QualityIsReadAsAnIntegerLimitedToTheChoicesWhateverTheRootIsCalled)
{
    // The highest choice is 2, so "7" gives 2 and "-4" gives 0. "x" reads as the integer 0 and so
    // selects choice 0; it does not keep the default of 1.
    const struct
    {
        const char* root;
        const char* quality;
        float expected;
    } cases[] = {
        { "QuorvaneSettings", "2", 2 }, { "QuorvaneSettings", "7", 2 }, { "QuorvaneSettings", "x", 0 },
        { "QuorvaneSettings", "-4", 0 }, { "QuorvaneSettings", "0", 0 }, { "Something", "2", 2 },
    };

    for (const auto& c : cases)
    {
        writeSettings ("<" + juce::String (c.root) + " quality=\"" + c.quality + "\" anaRange=\"1\"/>");
        QuorvaneProcessor processor;
        SCOPED_TRACE (juce::String (c.root) + " " + c.quality);
        EXPECT_EQ (processor.rawParameterValue ("quality"), c.expected);
        // "1" is stored as a boolean and reads back as the integer 1.
        EXPECT_TRUE (state (processor)["anaRange"].isBool());
        EXPECT_EQ ((int) state (processor)["anaRange"], 1);
    }
}

TEST_F (SettingsFileTest, SavedSettingsAreOneElementThatTheNextInstanceStartsWith)
{
    file().getParentDirectory().deleteRecursively(); // saving creates the folder

    {
        QuorvaneProcessor processor;
        // A ValueTree is a handle to shared data, so setting properties on this copy changes the
        // processor's own state.
        auto tree = processor.getValueTreeState().state;
        processor.setParameterPlain ("quality", 2.0f);
        tree.setProperty ("anaPost", false, nullptr);
        tree.setProperty ("anaRange", 3, nullptr);
        tree.setProperty ("anaTilt", 6.0, nullptr);
        tree.setProperty ("fps", 2, nullptr);
        // Removed to see how a setting without a value is saved.
        tree.removeProperty ("tooltips", nullptr);
        processor.saveSettings();
    }

    ASSERT_TRUE (file().existsAsFile());
    EXPECT_TRUE (file().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const auto xml = juce::parseXML (file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QuorvaneSettings");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // Names and texts pair up by index, and the loop checks the order in which attributes are
    // written as well as their values.
    const char* names[] = { "quality", "anaPre", "anaPost", "anaSc", "anaLayer", "anaRange",
                            "anaSpeed", "anaTilt", "tooltips", "fps" };
    // Booleans are written as 1 and 0, and the double keeps its decimal point as "6.0". The
    // removed tooltips still gets an attribute, with empty text.
    const char* texts[] = { "2", "1", "0", "1", "1", "3", "1", "6.0", "", "2" };
    ASSERT_EQ (xml->getNumAttributes(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i), names[i]);
        EXPECT_EQ (xml->getAttributeValue (i), texts[i]) << names[i];
    }

    QuorvaneProcessor next;
    const auto& tree = state (next);
    EXPECT_EQ (next.rawParameterValue ("quality"), 2.0f);
    EXPECT_FALSE ((bool) tree["anaPost"]);
    EXPECT_EQ ((int) tree["anaRange"], 3);
    EXPECT_EQ ((double) tree["anaTilt"], 6.0);
    EXPECT_EQ ((int) tree["fps"], 2);
    EXPECT_TRUE (tree["tooltips"].isDouble()); // written empty, read back as the number 0
    // An empty attribute is not an absent one: absent would have kept the default of true, while
    // empty reads as 0 and turns tooltips off.
    EXPECT_FALSE ((bool) tree["tooltips"]);
}

TEST_F (SettingsFileTest, FactoryResetDeletesTheFileAndRestoresTheBuiltInValues)
{
    // Each value here differs from its default, so one that the reset overlooked would show.
    writeSettings ("<QuorvaneSettings quality=\"2\" anaPre=\"0\" anaSpeed=\"2\" anaTilt=\"0\" tooltips=\"0\" fps=\"1\"/>");

    QuorvaneProcessor processor;
    auto tree = processor.getValueTreeState().state;
    ASSERT_EQ (processor.rawParameterValue ("quality"), 2.0f);
    // uiTab is not among the saved settings, so the reset has to leave it alone.
    tree.setProperty ("uiTab", 4, nullptr);

    processor.resetSettings();
    EXPECT_FALSE (file().exists());
    expectBuiltInDefaults (processor);
    // The reset sets fps to 0 and keeps the property, whereas a new instance without a file has
    // none.
    EXPECT_TRUE (tree.hasProperty ("fps"));
    EXPECT_EQ ((int) tree["uiTab"], 4);

    processor.resetSettings(); // nothing left to delete: no harm

    QuorvaneProcessor next;
    expectBuiltInDefaults (next);
}

TEST_F (SettingsFileTest, QualityFromTheFileEndsUpInTheOversamplersWhicheverComesFirst)
{
    writeSettings ("<QuorvaneSettings quality=\"2\"/>");

    // The host prepares before the asynchronous update runs: prepare builds 8x and the update rebuilds nothing.
    {
        QuorvaneProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        // Kept to compare addresses once the update has run. It must not be dereferenced after
        // that, since a rebuild would have destroyed the object.
        const auto* built = processor.getEngine().getBandState (0).oversampler.get();
        ASSERT_NE (built, nullptr);
        EXPECT_EQ (built->getOversamplingFactor(), 8u);

        // The pending update runs only while messages are pumped, which is why the prepare above
        // is certain to come first.
        ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
        EXPECT_EQ (processor.getActiveQuality(), 2);
        EXPECT_EQ (processor.getEngine().getBandState (0).oversampler.get(), built);
    }

    // The update runs before the host prepares: it builds 8x, and so does the later prepare.
    {
        QuorvaneProcessor processor;
        ASSERT_TRUE (pumpUntil ([&] { return ! processor.hasEngineChangePending(); }));
        EXPECT_EQ (processor.getActiveQuality(), 2);
        ASSERT_NE (processor.getEngine().getBandState (0).oversampler, nullptr);
        EXPECT_EQ (processor.getEngine().getBandState (0).oversampler->getOversamplingFactor(), 8u);

        processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (processor.getActiveQuality(), 2);
        // Fetched again because prepare may replace the oversampler; here only the factor has to
        // stay the same, not the object.
        EXPECT_EQ (processor.getEngine().getBandState (0).oversampler->getOversamplingFactor(), 8u);
    }
}
