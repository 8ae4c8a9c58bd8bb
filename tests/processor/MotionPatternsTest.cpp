// Custom motion patterns: seeding from the global steps, the "steps<band>" text and its reload.
#include "processor/state/StateProperties.h"
#include "support/StateTestHelpers.h"
#include "support/TestProcessor.h"

#include <cmath>
#include <limits>

using namespace testing_support;

namespace
{
// googletest builds a new fixture for each test, so patterns and global steps set in one test
// never reach another.
struct MotionPatterns : ::testing::Test
{
    QuorvaneProcessor p;

    // A missing property comes back as a void var whose text is empty, the same as a stored empty
    // string; tests that must tell the two apart ask hasProperty.
    juce::var steps (int band) { return p.getValueTreeState().state.getProperty (stepsPropertyName (band)); }
    void setSteps (int band, const juce::String& text) { p.getValueTreeState().state.setProperty (stepsPropertyName (band), text, nullptr); }

    void setGlobalSteps (float value)
    {
        for (int j = 0; j < numMotionSteps; ++j)
            p.setParameterPlain (motionStepId (j), value);
    }
};

juce::String repeated (const juce::String& token, int count)
{
    juce::StringArray tokens;
    for (int i = 0; i < count; ++i)
        tokens.add (token);
    return tokens.joinIntoString (",");
}
} // namespace

TEST_F (MotionPatterns, FirstEditCopiesTheGlobalPatternThenFollowsItsOwnSteps)
{
    setGlobalSteps (0.75f);
    p.setMotionStep (3, 5, 0.2f);

    // Steps count from zero, so the edit of step 5 lands in the sixth token; the other fifteen are
    // copies of the global 0.75.
    EXPECT_EQ (steps (3).toString(), "0.750,0.750,0.750,0.750,0.750,0.200,0.750,0.750,"
                                     "0.750,0.750,0.750,0.750,0.750,0.750,0.750,0.750");
    EXPECT_TRUE (p.hasCustomSteps[3].load());
    EXPECT_FALSE (p.hasCustomSteps[2].load());
    EXPECT_FALSE (p.getValueTreeState().state.hasProperty (stepsPropertyName (2)));

    // Later global changes reach only the bands that follow the global pattern.
    setGlobalSteps (0.25f);
    EXPECT_FLOAT_EQ (p.motionStep (3, 0), 0.75f);
    EXPECT_FLOAT_EQ (p.motionStep (3, 5), 0.2f);
    EXPECT_FLOAT_EQ (p.motionStep (2, 0), 0.25f);

    // A second edit keeps the other fifteen steps; the row keeps the full value, the text three decimals.
    p.setMotionStep (3, 0, 0.12345f);
    EXPECT_TRUE (steps (3).toString().startsWith ("0.123,0.750,0.750,0.750,0.750,0.200,"));
    EXPECT_FLOAT_EQ (p.motionStep (3, 0), 0.12345f);
    // Still 0.75 although the global steps are now 0.25: a band that already has a pattern is not
    // seeded again.
    EXPECT_FLOAT_EQ (p.motionStep (3, 1), 0.75f);

    // The reload re-derives the row from the text.
    p.loadMotionPatterns();
    EXPECT_FLOAT_EQ (p.motionStep (3, 0), 0.123f);
}

TEST_F (MotionPatterns, EditedValuesAreLimitedToZeroAndOne)
{
    // NaN needs its own row because it fails every ordered comparison and can slip through a plain
    // clamp. For -0.0 the text is the real check: -0.0f == 0.0f holds, so only "0.000" shows that
    // the sign is gone.
    const struct { float value; const char* text; float stored; } cases[] = {
        { 1.7f, "1.000", 1.0f },
        { -0.3f, "0.000", 0.0f },
        { -0.0f, "0.000", 0.0f },
        { 0.5f, "0.500", 0.5f },
        { std::numeric_limits<float>::quiet_NaN(), "0.000", 0.0f },
        { std::numeric_limits<float>::infinity(), "1.000", 1.0f },
    };

    for (const auto& c : cases)
    {
        p.setMotionStep (0, 0, c.value);
        EXPECT_EQ (steps (0).toString().upToFirstOccurrenceOf (",", false, false), c.text) << c.value;
        EXPECT_EQ (p.motionStep (0, 0), c.stored) << c.value;
    }
}

TEST_F (MotionPatterns, ReloadAcceptsExactlySixteenTokens)
{
    const auto sixteen = repeated ("0.5", 16);
    // Tokens are counted with the empty ones: a trailing comma makes seventeen, while "0.5,," plus
    // fourteen more makes a valid sixteen whose second step is 0. In a valid text a bad token
    // spoils only its own step. A finite 2.5 is limited to 1, but inf and 1e39, which is too large
    // for a float, become 0, unlike an infinite edit, which gives 1.
    const struct { const char* what; juce::String text; bool present; bool valid; float step0, step1, step2; } cases[] = {
        { "sixteen values", sixteen, true, true, 0.5f, 0.5f, 0.5f },
        { "fifteen values", repeated ("0.5", 15), true, false, 1.0f, 1.0f, 1.0f },
        { "seventeen values", repeated ("0.5", 17), true, false, 1.0f, 1.0f, 1.0f },
        { "trailing comma", sixteen + ",", true, false, 1.0f, 1.0f, 1.0f },
        { "empty text", "", true, false, 1.0f, 1.0f, 1.0f },
        { "missing", "", false, false, 1.0f, 1.0f, 1.0f },
        { "empty second token", "0.5,," + repeated ("0.5", 14), true, true, 0.5f, 0.0f, 0.5f },
        { "out of range and words", "2.5,abc, 0.25," + repeated ("0.5", 13), true, true, 1.0f, 0.0f, 0.25f },
        { "non-finite", "nan,inf,-inf," + repeated ("0.5", 13), true, true, 0.0f, 0.0f, 0.0f },
        { "beyond float", "1e39,-1e39,0.125xyz," + repeated ("0.5", 13), true, true, 0.0f, 0.0f, 0.125f },
    };

    for (const auto& c : cases)
    {
        // Start from a different pattern so that a reload that does nothing shows.
        p.setMotionStep (4, 0, 0.3f);
        if (c.present)
            setSteps (4, c.text);
        else
            p.getValueTreeState().state.removeProperty (stepsPropertyName (4), nullptr);

        p.loadMotionPatterns();

        EXPECT_EQ (p.hasCustomSteps[4].load(), c.valid) << c.what;
        // Reads the row itself: with the flag off, motionStep would return the global value, also
        // 1 here, and hide a row that was not reset.
        EXPECT_EQ (p.customSteps[4][0].load(), c.step0) << c.what;
        EXPECT_EQ (p.customSteps[4][1].load(), c.step1) << c.what;
        EXPECT_EQ (p.customSteps[4][2].load(), c.step2) << c.what;
        // Each valid text ends in 0.5, so this shows that the reload reaches the last step.
        EXPECT_EQ (p.customSteps[4][15].load(), c.valid ? 0.5f : 1.0f) << c.what;
        // A malformed text stays as it was.
        EXPECT_EQ (p.getValueTreeState().state.hasProperty (stepsPropertyName (4)), c.present) << c.what;
        if (c.present)
        {
            EXPECT_EQ (steps (4).toString(), c.text) << c.what;
        }
    }
}

TEST_F (MotionPatterns, ClearingReturnsToTheGlobalPatternAndTheNextEditReseeds)
{
    setGlobalSteps (0.4f);
    p.setMotionStep (7, 2, 0.9f);
    p.clearMotionPattern (7);

    EXPECT_FALSE (p.hasCustomSteps[7].load());
    EXPECT_FALSE (p.getValueTreeState().state.hasProperty (stepsPropertyName (7)));
    EXPECT_FLOAT_EQ (p.motionStep (7, 2), 0.4f);

    setGlobalSteps (0.6f);
    p.setMotionStep (7, 0, 0.1f);
    // Step 2 held 0.9 before the clearing. If the next edit only switched the old row back on, 0.9
    // would return; a new seeding gives the current global 0.6.
    EXPECT_FLOAT_EQ (p.motionStep (7, 2), 0.6f) << "the old pattern must not come back";
    EXPECT_EQ (steps (7).toString(), "0.100," + repeated ("0.600", 15));
}
