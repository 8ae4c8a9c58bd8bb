// The EQ tab's reference and MATCH controls through the editor: dropped files of every format, FROM SC,
// USE CAPTURED, CAPTURE THIS, RE-LEARN and MATCH with their status texts.
#include "support/EditorCommands.h"
#include "support/ToneFiles.h"

#include "processor/state/StateProperties.h"
#include "ui/root/StatusBox.h"

#include <thread>

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
// Half of the 8192 samples that learn() plays before its first step, and also the block size given
// to prepareToPlay, so no call of play() may ask for more.
constexpr int hop = 4096;

struct ReferenceControlsTest : UserFoldersFixture
{
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, with the audio folder emptied in
        // between at both ends. The bus layout has to be set before prepareToPlay, which prepares
        // the processor for the channels it then has.
        UserFoldersFixture::SetUp();
        audioFolder().deleteRecursively();
        ASSERT_TRUE (h.processor.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
        h.processor.prepareToPlay (rate, hop);
    }

    void TearDown() override
    {
        audioFolder().deleteRecursively();
        UserFoldersFixture::TearDown();
    }

    static juce::File audioFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("reference-audio");
    }

    ui::QuorvaneUI& root() { return h.root(); }
    juce::String status() { return shownStatus (root()); }

    // n samples of a 1 kHz sine in both main channels and another in the sidechain.
    void play (int n, float mainAmplitude, float sidechainAmplitude)
    {
        // Channels 0 and 1 are the main input, 2 and 3 the sidechain, matching the two stereo
        // buses set in SetUp.
        juce::AudioBuffer<float> buffer (4, n);
        for (int i = 0; i < n; ++i)
        {
            // The sine continues from the running sample count, so consecutive blocks join without
            // a jump that would spread energy over other frequencies.
            const auto s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (phase + i) / rate);
            for (int ch = 0; ch < 4; ++ch)
                buffer.setSample (ch, i, s * (ch < 2 ? mainAmplitude : sidechainAmplitude));
        }
        phase += n;
        juce::MidiBuffer midi;
        h.processor.processBlock (buffer, midi);
    }

    // Plays one hop before each of `frames` learning steps (the editor's refresh runs them).
    void learn (int frames, float mainAmplitude, float sidechainAmplitude = 0.0f)
    {
        // Only the very first call plays these extra 4096 samples; with the first hop they make
        // 8192. Later calls carry on from there, so learn(7) followed by learn(1) gives eight
        // frames in all.
        if (phase == 0)
            play (8192 - hop, mainAmplitude, sidechainAmplitude);
        for (int f = 0; f < frames; ++f)
        {
            play (hop, mainAmplitude, sidechainAmplitude);
            root().tick (1.0 / 30.0);
        }
    }

    // Waits for a dropped file's analysis; the editor's refresh picks the result up.
    void finishAnalysis()
    {
        // A failed ASSERT returns from this helper only and the test goes on, so the callers check
        // the reference again themselves.
        ASSERT_TRUE (waitForReferenceAnalysis (h.processor, [this] { root().tick (1.0 / 30.0); }));
    }

    juce::String drop (const juce::StringArray& paths)
    {
        // Clears the previous message, so an empty result means that this drop said nothing.
        root().toastText = {};
        root().filesDropped (paths, 400, 300);
        return status();
    }

    // A reference whose curve lies flat at -40 dB, from the captured-track file.
    void useFlatReference()
    {
        // Takes the route of USE CAPTURED, which needs no audio and no background analysis. The
        // reference is therefore named "Captured track" in the tests that call this.
        float flat[256];
        std::fill (std::begin (flat), std::end (flat), -40.0f);
        settingsFolder().createDirectory();
        ASSERT_TRUE (QuorvaneProcessor::capturedReferenceFile().replaceWithText (formatCurve256 (flat)));
        root().useCapturedClicked();
        ASSERT_TRUE (h.processor.hasMatchReference());
    }

    EditorHarness h;
    // Samples played so far. It keeps the sine continuous, and its being 0 tells learn() that
    // nothing has been played yet.
    juce::int64 phase = 0;
};
} // namespace

TEST_F (ReferenceControlsTest, OnlyAudioFilesAreWantedAndTheFirstOneIsLoaded)
{
    // Judged by the last extension without regard to case, so "a.wav.txt" and a file merely called
    // "wav" are refused. One audio file among others is enough for the whole drag to be wanted.
    const std::pair<juce::StringArray, bool> drags[] = {
        { {}, false },
        { { "/x/notes.txt", "/x/picture.png", "/x/no-extension" }, false },
        { { "/x/notes.txt", "/x/Song.WAV" }, true },
        { { "/x/a.aif" }, true }, { { "/x/a.AIFF" }, true }, { { "/x/a.flac" }, true },
        { { "/x/a.Mp3" }, true }, { { "/x/a.ogg" }, true }, { { "/x/a.m4a" }, true },
        { { "/x/wav" }, false }, { { "/x/a.wav.txt" }, false },
    };
    for (const auto& [paths, wanted] : drags)
        EXPECT_EQ (root().isInterestedInFileDrag (paths), wanted) << paths.joinIntoString (",");

    const auto song = audioFolder().getChildFile ("Song.WAV");
    ASSERT_TRUE (writeToneFile (song, 1.0));
    const auto other = audioFolder().getChildFile ("Other.wav");
    ASSERT_TRUE (writeToneFile (other, 1.0));

    // Starts on another tab, so that the move to tab 0 is seen to come from the drop. The text
    // file comes first in the list to check that it is skipped and not taken as the reference.
    root().selectTab (3);
    EXPECT_EQ (drop ({ audioFolder().getChildFile ("notes.txt").getFullPathName(), song.getFullPathName(), other.getFullPathName() }),
               "Reference: Song.WAV - analysing, then play this track and press MATCH");
    EXPECT_EQ (root().toastSecondsLeft, 4.0);
    EXPECT_EQ (ui::tabIndex (root().currentTab), 0);
    finishAnalysis();
    EXPECT_TRUE (h.processor.hasMatchReference());
    EXPECT_EQ (ui::referenceName (h.processor), "Song.WAV");

    // Nothing wanted: nothing happens.
    root().selectTab (2);
    EXPECT_EQ (drop ({ "/x/notes.txt" }), "");
    EXPECT_FALSE (h.processor.isReferenceLoading());
    EXPECT_EQ (ui::tabIndex (root().currentTab), 2);
}

TEST_F (ReferenceControlsTest, EveryReferenceFormatBecomesTheReference)
{
    juce::StringArray skipped;
    for (const auto* extension : { "wav", "aif", "aiff", "flac", "ogg", "mp3", "m4a" })
    {
        const auto file = audioFolder().getChildFile (juce::String ("Tone ") + extension + "." + extension);
        if (! writeToneFile (file, 1.0))
        {
            // Only these two formats may be left out, and only when no ffmpeg is found to write
            // them. Failing to write any other file fails the test.
            const bool needsFfmpeg = juce::String (extension) == "mp3" || juce::String (extension) == "m4a";
            if (needsFfmpeg && ffmpegCommand() == juce::File())
            {
                skipped.add (extension);
                continue;
            }
            FAIL() << "could not write " << file.getFileName();
        }

        drop ({ file.getFullPathName() });
        finishAnalysis();
        EXPECT_TRUE (h.processor.hasMatchReference()) << extension;
        EXPECT_EQ (ui::referenceName (h.processor), file.getFileName()) << extension;
        const auto* curve = h.processor.getReferenceCurve();
        // Subtracting the start of the array turns the pointer to the highest of the 256 values
        // into its index. Either of two neighbouring points passes.
        const auto loudest = std::max_element (curve, curve + 256) - curve;
        EXPECT_TRUE (loudest == 144 || loudest == 145) << extension << ": the tone's band is the loudest, not " << loudest;
    }
    if (! skipped.isEmpty())
        std::cout << "ffmpeg missing: not tried " << skipped.joinIntoString (", ") << "\n";
}

TEST_F (ReferenceControlsTest, UnreadableOrTooShortFilesKeepThePreviousReference)
{
    const auto good = audioFolder().getChildFile ("Good.flac");
    ASSERT_TRUE (writeToneFile (good, 1.0));
    drop ({ good.getFullPathName() });
    finishAnalysis();
    ASSERT_EQ (ui::referenceName (h.processor), "Good.flac");
    // The curve is kept as its saved text, so the comparison below shows a change in any of its
    // values even if the name stayed the same.
    const auto curve = h.processor.getValueTreeState().state["matchRef"].toString();

    const auto damaged = audioFolder().getChildFile ("Damaged.flac");
    ASSERT_TRUE (damaged.replaceWithText ("this is not audio"));
    const auto tooShort = audioFolder().getChildFile ("Short.wav");
    ASSERT_TRUE (writeToneFile (tooShort, 0.1));
    // The text starts with the letters that open an ID3 tag, so recognising the file by those
    // alone would not be enough to refuse it.
    const auto mislabelled = audioFolder().getChildFile ("Text.mp3");
    ASSERT_TRUE (mislabelled.replaceWithText ("ID3? no, just text"));

    for (const auto& file : { damaged, tooShort, mislabelled, audioFolder().getChildFile ("Missing.ogg") })
    {
        // The drop is announced under the new file's name before its analysis has ended, so the
        // message proves nothing about success. The stored name and curve are what must stay as
        // they were.
        EXPECT_TRUE (drop ({ file.getFullPathName() }).startsWith ("Reference: " + file.getFileName())) << file.getFileName();
        finishAnalysis();
        EXPECT_TRUE (h.processor.hasMatchReference()) << file.getFileName();
        EXPECT_EQ (ui::referenceName (h.processor), "Good.flac") << file.getFileName();
        EXPECT_EQ (h.processor.getValueTreeState().state["matchRef"].toString(), curve) << file.getFileName();
    }
}

TEST_F (ReferenceControlsTest, ADecoderThatCannotRunIsSaidOnceWithItsLikelyCauseAndKeepsTheReference)
{
    const auto good = audioFolder().getChildFile ("Good.wav");
    ASSERT_TRUE (writeToneFile (good, 1.0));
    drop ({ good.getFullPathName() });
    finishAnalysis();
    ASSERT_EQ (ui::referenceName (h.processor), "Good.wav");

    // Stand-ins that end as the dynamic loader does without FFmpeg's libraries, and as a decoder refused its limits.
    const auto standIn = [] (const juce::String& name, int status)
    {
        const auto script = audioFolder().getChildFile (name);
        // The last argument asks for plain "\n" line ends. JUCE writes "\r\n" by default, and the
        // carriage return would become part of the interpreter's name in the first line, so the
        // script would not start.
        script.replaceWithText ("#!/bin/sh\nexit " + juce::String (status) + "\n", false, false, "\n");
        script.setExecutePermission (true);
        return script.getFullPathName().toStdString();
    };
    struct Case
    {
        const char* what;
        std::string decoder;
        juce::String said;
    };
    const Case cases[] {
        { "missing", audioFolder().getChildFile ("no-decoder-here").getFullPathName().toStdString(),
          ui::statusNaming ("Reference files cannot be analysed: ", juce::String (referenceDecoderBesideThisCode()),
                            " is missing or cannot run - reinstall QUORVANE") },
        { "without FFmpeg's libraries", standIn ("loader.sh", 127),
          "Reference files cannot be analysed: FFmpeg's libraries are missing or of another version - install "
              + ffmpegLibraryPackages() },
        { "refused its limits", standIn ("limits.sh", 3),
          "Reference files cannot be analysed: this system refuses the decoder its limits or sandbox - reinstall QUORVANE" },
    };
    for (const auto& c : cases)
    {
        h.processor.useReferenceDecoder (c.decoder);
        // The file is known to be readable, since it became the reference above, so each failure
        // here can only come from the decoder put in its place.
        drop ({ good.getFullPathName() });
        finishAnalysis();
        root().tick (1.0 / 30.0);
        EXPECT_EQ (status(), c.said) << c.what;
        EXPECT_TRUE (c.said.contains ("libavformat") == (c.decoder.find ("loader") != std::string::npos)) << c.what;
        // Whole in the box: the box is sized in design units, the same at every scale of the editor.
        EXPECT_LE (ui::textWidth (ui::statusFont(), c.said) + ui::statusBoxPadding, ui::statusBoxMaxWidth) << c.what;
        EXPECT_EQ (ui::referenceName (h.processor), "Good.wav") << c.what;

        // Said once for each analysis that found no decoder to run, not at every refresh.
        root().toastText = {};
        // With the message cleared, a further refresh has to leave it empty. One that reported the
        // failure again would fill it.
        root().tick (1.0 / 30.0);
        EXPECT_EQ (status(), "") << c.what;
    }
}

TEST_F (ReferenceControlsTest, FromSidechainNeedsEightLoudSidechainFrames)
{
    useFlatReference();
    // Seven frames are one short of the eight needed. The main input is silent, so the sidechain
    // is the only signal that could become the reference.
    learn (7, 0.0f, 0.1f);
    click (root().fromScButton);
    EXPECT_EQ (status(), "No sidechain signal yet - play the reference into the sidechain");
    EXPECT_EQ (ui::referenceName (h.processor), "Captured track") << "the earlier reference stays";

    // Brings the count to eight. The same click now succeeds and replaces the earlier reference's
    // name.
    learn (1, 0.0f, 0.1f);
    click (root().fromScButton);
    EXPECT_EQ (status(), "Reference: sidechain average");
    EXPECT_EQ (ui::referenceName (h.processor), "Sidechain");
}

TEST_F (ReferenceControlsTest, CaptureThisAndUseCapturedPassATrackBetweenInstances)
{
    click (root().useCapturedButton);
    EXPECT_EQ (status(), "Nothing captured yet - press CAPTURE THIS on the reference track's QUORVANE");
    EXPECT_FALSE (h.processor.hasMatchReference());

    learn (7, 0.1f);
    click (root().captureButton);
    EXPECT_EQ (status(), "Nothing to capture yet - play this track for a few seconds first");
    EXPECT_FALSE (QuorvaneProcessor::capturedReferenceFile().exists());

    learn (1, 0.1f);
    click (root().captureButton);
    EXPECT_EQ (status(), "This track's average is saved - open QUORVANE on another track and press USE CAPTURED");
    ASSERT_TRUE (QuorvaneProcessor::capturedReferenceFile().existsAsFile());

    // A second processor with its own editor, linked to the first only through the captured-track
    // file. Its message is read directly because status() looks at the first editor.
    EditorHarness other;
    other.root().useCapturedClicked();
    EXPECT_EQ (other.root().toastText, "Reference: the track captured in another QUORVANE");
    EXPECT_EQ (ui::referenceName (other.processor), "Captured track");

    // A capture that cannot be written says so.
    blockFolder (settingsFolder());
    // Enough frames are still learned at this point, so the refusal comes from the write and not
    // from too little audio.
    click (root().captureButton);
    EXPECT_TRUE (status().startsWith ("Not captured: ")) << status();
}

TEST_F (ReferenceControlsTest, MatchExplainsWhatIsMissingAndWritesOneUndoableEdit)
{
    auto& undo = h.processor.getUndoManager();

    click (root().matchButton);
    EXPECT_EQ (status(), "Pick a reference first: drop a file, FROM SC or USE CAPTURED");

    useFlatReference();
    learn (7, 0.1f); // 8192 + 6 hops: 0.68 s
    click (root().matchButton);
    EXPECT_EQ (status(), "Play this track for a few seconds first");

    // Seconds enough but too few counted frames: the first frame after RE-LEARN credits all the audio since.
    click (root().relearnButton);
    EXPECT_EQ (status(), "Learning this track again - play it for a few seconds");
    EXPECT_EQ (h.processor.capturedSeconds(), 0.0);
    click (root().matchButton);
    EXPECT_EQ (status(), "Play this track for a few seconds first");
    // Runs 47 hops, 192,512 samples or about 4.01 s, without a refresh in between. The single tick
    // afterwards then counts one frame but more than three seconds.
    for (int played = 0; played < 4.0 * rate; played += hop)
        play (hop, 0.1f, 0.0f);
    root().tick (1.0 / 30.0);
    ASSERT_EQ (h.processor.learnedTrackFrames(), 1.0);
    ASSERT_GE (h.processor.capturedSeconds(), 3.0);
    undo.clearUndoHistory();
    click (root().matchButton);
    EXPECT_EQ (status(), "Play more of this track first - too little of it has been heard to match");
    EXPECT_EQ (h.processor.firstFreeBand(), 0);
    EXPECT_FALSE (undo.canUndo());

    // Enough heard: MATCH writes at most the chosen number of bands, all undone by one UNDO.
    learn (8, 0.1f);
    root().matchBandsBox.setSelectedId (4, juce::sendNotificationSync);
    root().matchAmountKnob.slider.setValue (1.0);
    // The settings changed above reach the tree later. Waiting for them before clearing keeps them
    // out of the history, so what it holds afterwards comes from MATCH.
    ASSERT_TRUE (waitForTreeFlush (h.processor));
    undo.clearUndoHistory();
    click (root().matchButton);
    // All bands were free before, and MATCH fills them from band 0 without gaps, so the first free
    // index equals the number written: after three bands it would be 3.
    const int written = h.processor.firstFreeBand();
    ASSERT_GE (written, 1);
    EXPECT_LE (written, 4);
    EXPECT_EQ (status(), "MATCH wrote " + juce::String (written) + " EQ bands (undo to remove)");

    ASSERT_TRUE (waitForTreeFlush (h.processor)); // the parameter tree records the writes into the open transaction
    EXPECT_EQ (undo.getUndoDescription(), "Match");
    root().tick (0.06); // the refresh enables UNDO
    click (root().undoButton);
    EXPECT_EQ (h.processor.firstFreeBand(), 0);
    for (int band = 0; band < written; ++band)
        EXPECT_EQ (h.processor.rawParameterValue (bandParamId (band, "on")), 0.0f) << band;

    // With every band in use nothing can be written.
    for (int band = 0; band < numBands; ++band)
        h.processor.setParameterPlain (bandParamId (band, "on"), 1.0f);
    click (root().matchButton);
    EXPECT_EQ (status(), "Already close to the reference (or no free bands)");
}

TEST_F (ReferenceControlsTest, AmountReadsInWholePercent)
{
    // Exact halves go to the even number: 12.5 becomes 12 and 13.5 becomes 14.
    for (const auto& [value, text] : { std::pair { 0.1, "10 %" }, std::pair { 1.0, "100 %" }, std::pair { 0.7, "70 %" },
                                       std::pair { 0.125, "12 %" }, std::pair { 0.135, "14 %" } })
        EXPECT_EQ (ui::QuorvaneUI::matchAmountText (value), text) << value;

    EXPECT_EQ (root().matchAmountKnob.slider.getTextFromValue (0.7), "70 %");
    EXPECT_EQ (root().matchBandsBox.getSelectedId(), 6);
}
