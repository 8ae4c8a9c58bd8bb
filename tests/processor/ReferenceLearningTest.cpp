/*
 * Drives QuorvaneProcessor with sine blocks and checks how it learns a track curve and a sidechain
 * curve, then turns either into a match reference. Audio goes in through processBlock, and a
 * separate updateReferenceAnalysis call turns what was written since the last step into a counted
 * frame, so the order of the two calls matters. Curves appear only after eight counted frames. The
 * captured-reference file is shared by the tests, which is why the fixture removes it before and
 * after each one.
 */
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateProperties.h"
#include "support/TestProcessor.h"

#include <algorithm>
#include <cmath>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
// Half of the 8192-sample frame, so consecutive frames overlap by 50 percent and one new frame
// becomes due per hop.
constexpr int hop = 4096;

// A processor with a stereo main bus and a stereo sidechain, fed with sines and learning after each hop.
struct LearningFixture : ::testing::Test
{
    void SetUp() override
    {
        // Checked before anything is deleted: a fatal failure here leaves SetUp at once and keeps
        // the test body from running, and one test removes the file's whole parent folder.
        ASSERT_TRUE (QuorvaneProcessor::capturedReferenceFile().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
        QuorvaneProcessor::capturedReferenceFile().deleteFile();
        ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
        processor.prepareToPlay (rate, hop);
    }

    void TearDown() override { QuorvaneProcessor::capturedReferenceFile().deleteFile(); }

    // One block of n samples: a sine of the given amplitude in both main channels and another in the sidechain.
    void play (int n, float mainAmplitude, float sidechainAmplitude = 0.0f, double hz = 1000.0)
    {
        // Channels 0 and 1 are the main bus, 2 and 3 the sidechain, matching the stereo plus
        // stereo layout set in SetUp.
        juce::AudioBuffer<float> buffer (4, n);
        for (int i = 0; i < n; ++i)
        {
            // Counting from the running phase keeps the sine continuous across blocks; restarting
            // at zero for each block would add clicks that spread energy into other bands.
            const auto s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (phase + i) / rate);
            for (int ch = 0; ch < 4; ++ch)
                buffer.setSample (ch, i, s * (ch < 2 ? mainAmplitude : sidechainAmplitude));
        }
        phase += n;
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Fills the rings with one whole frame, then learns `frames` times, one hop apart.
    void learn (int frames, float mainAmplitude, float sidechainAmplitude = 0.0f)
    {
        // Only the very first call tops up the frame: 4096 samples here plus the first hop make
        // 8192. Later calls continue from audio already played, so each of their frames still
        // contains half a frame of the previous sound.
        if (phase == 0)
            play (8192 - hop, mainAmplitude, sidechainAmplitude);
        for (int f = 0; f < frames; ++f)
        {
            play (hop, mainAmplitude, sidechainAmplitude);
            processor.updateReferenceAnalysis();
        }
    }

    // A property that was never set comes back as an empty string, so absence has to be tested
    // with hasProperty instead.
    juce::String property (const char* name) { return processor.getValueTreeState().state[name].toString(); }

    QuorvaneProcessor processor;
    juce::int64 phase = 0;
};

// Index of the highest of the numCurveBands values; on a tie the lowest index wins, so a flat
// curve gives 0.
int loudestBand (const float* curve)
{
    return (int) (std::max_element (curve, curve + numCurveBands) - curve);
}
} // namespace

TEST_F (LearningFixture, MinusTwentyDbSineGivesATrackCurvePeakingAt1kHzAfterEightFrames)
{
    learn (7, 0.1f);
    // One frame short of the threshold: the frames are counted, yet the curve still holds its
    // initial zeros.
    EXPECT_EQ (processor.learnedTrackFrames(), 7.0);
    EXPECT_EQ (processor.getTrackCurve()[144], 0.0f) << "no curve before the 8th frame";

    learn (1, 0.1f);
    const float* curve = processor.getTrackCurve();
    const int band = loudestBand (curve);
    EXPECT_TRUE (band == 144 || band == 145) << band;
    // Amplitude 0.1 is -20 dB peak, and the band level of a sine lies about 7.4 dB lower, which
    // gives roughly -27.4.
    EXPECT_NEAR (curve[band], -27.39f, 0.1f);
    EXPECT_LT (curve[0], -110.0f) << "far from the tone only the window's leakage remains";

    // The first step credits everything played so far, later steps the audio since the step before.
    EXPECT_NEAR (processor.capturedSeconds(), (8192.0 + 7 * hop) / rate, 1e-9);

    // Sidechain frames of silence were not counted.
    EXPECT_EQ (processor.learnedSidechainFrames(), 0.0);
}

TEST_F (LearningFixture, OnlyFramesLouderThanMinus70dBCount)
{
    // amplitude, whether its frames count: the band level of a sine is about 7.4 dB below its peak level.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 1.0e-4f, false }, { 3.0e-4f, false }, { 1.0e-3f, true } };
    for (const auto& [amplitude, counts] : cases)
    {
        // A new instance for each amplitude starts its counters at zero. Its sidechain is
        // disabled, so the buffer has two channels and the fixture's four-channel play cannot be
        // used.
        QuorvaneProcessor fresh;
        ASSERT_TRUE (fresh.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled())));
        fresh.prepareToPlay (rate, hop);

        juce::AudioBuffer<float> buffer (2, hop);
        juce::MidiBuffer midi;
        for (int block = 0; block < 12; ++block)
        {
            for (int i = 0; i < hop; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (block * hop + i) / rate));
            fresh.processBlock (buffer, midi);
            // The first block fills only half a frame, so learning starts with the second: 12
            // blocks give 11 steps.
            if (block > 0)
                fresh.updateReferenceAnalysis();
        }

        EXPECT_EQ (fresh.learnedTrackFrames(), counts ? 11.0 : 0.0) << amplitude;
        EXPECT_EQ (fresh.capturedSeconds() > 0.0, counts) << amplitude;
    }
}

TEST_F (LearningFixture, AStepWithoutNewAudioLearnsNothingAndRelearnKeepsTheCurve)
{
    learn (8, 0.1f);
    const float peak = processor.getTrackCurve()[loudestBand (processor.getTrackCurve())];

    processor.updateReferenceAnalysis(); // nothing written since the last step
    EXPECT_EQ (processor.learnedTrackFrames(), 8.0);

    processor.resetTrackLearning();
    EXPECT_EQ (processor.learnedTrackFrames(), 0.0);
    EXPECT_EQ (processor.capturedSeconds(), 0.0);
    EXPECT_EQ (processor.matchToReference (6, 1.0f), 0);

    // The old curve stays until 8 new frames have counted, then follows the new audio. The hop played
    // first keeps the louder audio out of the new frames.
    play (hop, 0.01f);
    learn (7, 0.01f);
    // Seven new frames are not enough to replace the curve, so the peak is still exactly the old
    // one.
    EXPECT_FLOAT_EQ (processor.getTrackCurve()[loudestBand (processor.getTrackCurve())], peak);
    learn (1, 0.01f);
    // Going from 0.1 to 0.01 is a factor of ten in amplitude, hence 20 dB lower.
    EXPECT_NEAR (processor.getTrackCurve()[loudestBand (processor.getTrackCurve())], peak - 20.0f, 0.1f);
    // One hop from play and eight from learn: time counts from the reset, and the first step after
    // it credits both hops played by then.
    EXPECT_NEAR (processor.capturedSeconds(), 9 * hop / rate, 1e-9);
}

TEST_F (LearningFixture, SidechainServesAsReferenceFromEightFrames)
{
    learn (7, 0.0f, 0.1f);
    // A refused call must leave no trace, neither a reference nor a name in the state.
    EXPECT_FALSE (processor.useSidechainAsReference());
    EXPECT_FALSE (processor.hasMatchReference());
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty ("matchRefName"));

    learn (1, 0.0f, 0.1f);
    ASSERT_TRUE (processor.useSidechainAsReference());
    EXPECT_TRUE (processor.hasMatchReference());
    EXPECT_EQ (property ("matchRefName"), "Sidechain");
    // The state keeps the curve as text, in the same format that formatCurve256 produces from the
    // live curve.
    EXPECT_EQ (property ("matchRef"), formatCurve256 (processor.getReferenceCurve()));

    const int band = loudestBand (processor.getReferenceCurve());
    EXPECT_TRUE (band == 144 || band == 145) << band;
    EXPECT_NEAR (processor.getReferenceCurve()[band], -27.39f, 0.1f);
    EXPECT_EQ (processor.learnedTrackFrames(), 0.0) << "a silent main input";
}

TEST_F (LearningFixture, CapturedTrackTravelsToAnotherInstanceThroughItsFile)
{
    const auto file = QuorvaneProcessor::capturedReferenceFile();
    EXPECT_EQ (file.getFileName(), "captured-reference.txt");
    EXPECT_EQ (file.getParentDirectory(), QuorvaneProcessor::settingsFile().getParentDirectory());
    // Removing the folder as well makes the later save prove that it can create it.
    file.getParentDirectory().deleteRecursively();

    learn (7, 0.1f);
    EXPECT_FALSE (processor.saveCapturedReference());
    EXPECT_FALSE (file.exists());

    learn (1, 0.1f);
    ASSERT_TRUE (processor.saveCapturedReference()); // creates the missing folder
    EXPECT_FALSE (processor.hasMatchReference()) << "capturing does not make this instance's reference";

    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.endsWithChar ('\n') || text.endsWithChar (' ') || text.startsWithChar (' '));
    EXPECT_FALSE (text.contains ("  "));
    const auto tokens = juce::StringArray::fromTokens (text, " ", "");
    ASSERT_EQ (tokens.size(), 256);
    for (const auto& token : tokens)
    {
        // Each value needs exactly two decimals: in "-27.39" the dot is at index 3 of 6
        // characters, leaving 2 after it.
        const auto dot = token.indexOfChar ('.');
        EXPECT_TRUE (dot > 0 && token.length() - dot - 1 == 2 && token.containsOnly ("-0123456789.")) << token;
    }

    QuorvaneProcessor other;
    ASSERT_TRUE (other.loadCapturedReference());
    EXPECT_TRUE (other.hasMatchReference());
    EXPECT_EQ (other.getValueTreeState().state["matchRefName"].toString(), "Captured track");
    EXPECT_EQ (other.getValueTreeState().state["matchRef"].toString(), text);
    for (int i = 0; i < numCurveBands; ++i)
        EXPECT_NEAR (other.getReferenceCurve()[i], processor.getTrackCurve()[i], 0.005f) << i;
}

TEST_F (LearningFixture, MissingOrMalformedCapturedFileChangesNothing)
{
    EXPECT_FALSE (processor.loadCapturedReference()) << "no file";
    EXPECT_FALSE (processor.hasMatchReference());

    // A valid sidechain reference is put in place first, so that a failed load has something it
    // could wrongly overwrite.
    learn (8, 0.0f, 0.1f);
    ASSERT_TRUE (processor.useSidechainAsReference());
    const juce::String before = property ("matchRef");

    juce::StringArray values;
    for (int i = 0; i < 255; ++i)
        values.add ("1.50");
    // An empty text, 255 values and 257 values: one too few and one too many around the 256 that a
    // curve needs.
    const juce::String malformed[] = { "", values.joinIntoString (" "), values.joinIntoString (" ") + " 1 2" };

    // The folder may be absent, since another test deletes it, and the files below need it to
    // exist.
    ASSERT_TRUE (QuorvaneProcessor::capturedReferenceFile().getParentDirectory().createDirectory());
    for (const auto& text : malformed)
    {
        ASSERT_TRUE (QuorvaneProcessor::capturedReferenceFile().replaceWithText (text));
        EXPECT_FALSE (processor.loadCapturedReference()) << text.length();
        EXPECT_EQ (property ("matchRefName"), "Sidechain");
        EXPECT_EQ (property ("matchRef"), before);
        // Name, stored text and the curve in use are compared separately, as a load that failed
        // halfway could change one and not the others.
        EXPECT_EQ (formatCurve256 (processor.getReferenceCurve()), before);
    }
}
