// Damaged or hostile inputs: a host's state, user presets, the settings file, the captured spectrum and
// reference audio files. Each is read as unreadable (or its bad parts as 0) and none reaches the audio as
// NaN, hangs the analysis or blocks the plug-in's release. The reproducers live in tests/data/untrusted.
#include "processor/reference/FfmpegAudioFormat.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateChoices.h"
#include "processor/state/StateProperties.h"
#include "processor/state/UntrustedText.h"
#include "support/StateTestHelpers.h"
#include "support/TestProcessor.h"
#include "support/TestAudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <unistd.h>

using namespace testing_support;

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

juce::File reproducer (const char* name)
{
    return juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR).getChildFile (name);
}

juce::File scratch (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("untrusted");
    folder.createDirectory();
    return folder.getChildFile (name);
}

// A UTF-8 lead byte followed by a letter instead of its continuation byte. JUCE's text readers take it for
// some character and read on, so only the check before parsing can tell such text from valid text.
const std::string invalidUtf8 = "\xC3" "A";

// The XML text with an extra attribute holding invalidUtf8 on the element `tag`.
std::string withInvalidNote (std::string text, const std::string& tag)
{
    text.insert (text.find ("<" + tag) + 1 + tag.size(), " note=\"" + invalidUtf8 + "\"");
    return text;
}

juce::MemoryBlock hostBlock (const std::string& xmlText)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!", as copyXmlToBinary writes it
    out.writeInt ((int) xmlText.size());
    out.write (xmlText.data(), xmlText.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string xmlText (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();
}

float sine (juce::int64 i, double rate, double hz = 1000.0)
{
    return 0.5f * (float) std::sin (twoPi * hz * (double) i / rate);
}

int loudestBand (const float* curve)
{
    return (int) (std::max_element (curve, curve + numCurveBands) - curve);
}

bool allParametersFinite (QuorvaneProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (! std::isfinite (parameter->getValue()))
            return false;
    return true;
}

// A stereo processor that has learned 8 frames of noise, so that MATCH has a track to fit.
struct LearnedProcessor : ::testing::Test
{
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 4096);
        for (int block = 0; block < 10; ++block)
        {
            play (0.1f);
            if (block > 0)
                processor.updateReferenceAnalysis();
        }
        ASSERT_GE (processor.learnedTrackFrames(), 8.0);
    }

    // One block of noise at the given level; false when an output sample is not finite.
    bool play (float level, float spike = 0.0f)
    {
        juce::AudioBuffer<float> buffer (2, 4096);
        for (int i = 0; i < 4096; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
        buffer.setSample (0, 100, buffer.getSample (0, 100) + spike);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }

    void dropReference (const juce::File& file)
    {
        processor.loadReferenceFile (file);
        for (int i = 0; i < 1000 && processor.isReferenceLoading(); ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            processor.updateReferenceAnalysis();
        }
        ASSERT_FALSE (processor.isReferenceLoading()) << file.getFileName();
    }

    QuorvaneProcessor processor;
    juce::Random random { 11 };
};
} // namespace

//==============================================================================
TEST (UntrustedText, ReadsValidTextInEveryEncodingAndRefusesInvalidUtf8)
{
    const std::string xml = "<a b=\"\xC3\xA9\"/>"; // an e with acute accent, in UTF-8
    const std::string utf16le { "\xFF\xFE<\0a\0/\0>\0", 10 };
    const std::string utf16be { "\xFE\xFF\0<\0a\0/\0>", 10 };

    for (const auto& valid : { xml, "\xEF\xBB\xBF" + xml, utf16le, utf16be })
    {
        const auto parsed = xmlFromUntrustedBytes (valid.data(), valid.size());
        ASSERT_NE (parsed, nullptr) << valid;
        EXPECT_TRUE (parsed->hasTagName ("a"));
    }
    EXPECT_EQ (xmlFromUntrustedBytes (xml.data(), xml.size())->getStringAttribute ("b"), juce::String::fromUTF8 ("\xC3\xA9"));

    // A lead byte at the very end, one whose continuation is missing or not a continuation, a stray
    // continuation byte and a lead byte no UTF-8 has.
    for (const std::string invalid : { "<a>\xF7", "<a b=\"\xC3\"/>", "<a>\xE2\x82</a>", "<a>\x80</a>", "<a>\xF8\x88\x80\x80\x80</a>" })
    {
        EXPECT_FALSE (textFromUntrustedBytes (invalid.data(), invalid.size()).has_value()) << invalid;
        EXPECT_EQ (xmlFromUntrustedBytes (invalid.data(), invalid.size()), nullptr) << invalid;
    }

    // The text ends at a zero byte, whatever follows it.
    const std::string withZero { "<a/>\0\xF7", 6 };
    EXPECT_EQ (textFromUntrustedBytes (withZero.data(), withZero.size()), juce::String ("<a/>"));
}

TEST (UntrustedText, HostBlocksAreReadLikeJuceReadsThem)
{
    juce::XmlElement element ("QUORVANE");
    element.setAttribute ("x", 3);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);

    const auto read = xmlFromHostStateBlock (block.getData(), (int) block.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&element, false));

    // Cut short inside the text, a wrong header or an empty text: nothing.
    EXPECT_EQ (xmlFromHostStateBlock (block.getData(), 20), nullptr);
    auto wrongMagic = block;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_EQ (xmlFromHostStateBlock (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (xmlFromHostStateBlock (block.getData(), 8), nullptr);
}

TEST (UntrustedText, RefusesXmlOurWritersNeverWrite)
{
    const auto nested = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };

    // Each of these either hangs, crashes or grows without limit in JUCE's parser, or is of the same kind.
    const std::string refused[] = {
        "<a><?x?>b</a>",                                          // processing instruction, then text: endless loop
        "<?xml version=\"1.0\"?><?x?><a/>",                      // a second processing instruction
        "<a <?x?> b=\"1\"/>",                                    // one between the attributes
        "<?xml-stylesheet href=\"a\"?><a/>",                     // not the XML declaration
        "<!DOCTYPE a [<!ENTITY x \"a&x;\">]><a b=\"&x;\"/>",   // self-referring entity: stack overflow
        "<!DOCTYPE a><a/>",
        "<!doctype a><a/>",
        "<a><!ENTITY x \"y\"></a>",
        "<a b=\"&x;\"/>",                                        // unknown entities
        "<a>&<b/>;</a>",                                          // ... which the parser reads back as elements
        "<a b=\"&#x",                                             // a reference the text ends in: over-read
        "<a b=\"&#x110000;\"/>",                                  // beyond Unicode
        "<a b=\"&#0;\"/>",
        "<a b=\"&#12a;\"/>",
        "<a b=\"x & y\"/>",
        "<a>&amp</a>",
        nested (33),                                              // nesting that grows the parser's stack
    };
    for (const auto& text : refused)
    {
        EXPECT_FALSE (isXmlOurWritersCouldHaveWritten (juce::String::fromUTF8 (text.data(), (int) text.size()))) << text;
        EXPECT_EQ (xmlFromUntrustedBytes (text.data(), text.size()), nullptr) << text;
    }

    const std::string accepted[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<a b=\"&lt;&gt;&amp;&quot;&apos;&#10;&#x1F600;\"/>",
        "  <a><!-- a note --><![CDATA[<?x?>]]>text &AMP; more</a>",
        "<a b='<?x?> <!DOCTYPE'/>",                                 // inside a value it is only text
        nested (32),
    };
    for (const auto& text : accepted)
        EXPECT_NE (xmlFromUntrustedBytes (text.data(), text.size()), nullptr) << text;
}

TEST (UntrustedText, EverythingOurWritersWriteIsRead)
{
    // Text with every character the writer escapes, some it writes as character references and one
    // beyond the 16-bit range.
    const auto awkward = juce::String::fromUTF8 ("a&b<c>d\"e'f\tg\nh\r\xc3\xa9 \xf0\x9f\x98\x80 ]]> <?x?> &x;");
    juce::XmlElement root ("QUORVANE");
    root.setAttribute ("matchRefName", awkward);
    auto* parent = &root;
    for (int depth = 1; depth < 32; ++depth)
        parent = parent->createNewChildElement ("PARAM");
    parent->setAttribute ("value", awkward);

    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().withoutHeader() })
    {
        const auto text = root.toString (format).toStdString();
        const auto read = xmlFromUntrustedBytes (text.data(), text.size());
        ASSERT_NE (read, nullptr) << text;
        EXPECT_TRUE (read->isEquivalentTo (&root, false)) << text;
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    const auto read = xmlFromHostStateBlock (block.getData(), (int) block.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&root, false));
}

TEST (UntrustedState, ChoicesReadAsTheEntryTheyStandFor)
{
    struct Case
    {
        StateChoice choice;
        const char* property;
        juce::var value;
        int expected;
    };
    const Case cases[] = {
        { StateChoice::analyserRange, "anaRange", 1.0e10, 3 },  { StateChoice::analyserRange, "anaRange", -2, 0 },
        { StateChoice::analyserRange, "anaRange", "2.7", 2 },   { StateChoice::analyserRange, "anaRange", "nan", 1 },
        { StateChoice::analyserRange, "anaRange", true, 1 },    { StateChoice::analyserRange, "anaRange", {}, 1 },
        { StateChoice::analyserSpeed, "anaSpeed", 7, 2 },       { StateChoice::analyserSpeed, "anaSpeed", -1, 2 },
        { StateChoice::analyserSpeed, "anaSpeed", "0", 0 },     { StateChoice::refreshRate, "fps", 1.0e10, 0 },
        { StateChoice::refreshRate, "fps", -1, 0 },             { StateChoice::refreshRate, "fps", 2.5, 2 },
        { StateChoice::editorTab, "uiTab", 12, 8 },             { StateChoice::editorTab, "uiTab", "-1e300", 0 },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree state ("QUORVANE");
        if (! c.value.isVoid())
            state.setProperty (c.property, c.value, nullptr);
        EXPECT_EQ (readChoice (state, c.choice), c.expected) << c.property << " " << c.value.toString();

        // Brought into range, it reads the same and holds exactly that entry; a value that already reads
        // as itself stays as it was ("0" as text, true as a boolean).
        const auto before = state.createCopy();
        bringChoicesIntoRange (state);
        EXPECT_EQ (readChoice (state, c.choice), c.expected) << c.property << " " << c.value.toString();
        if (c.value.isVoid())
        {
            EXPECT_FALSE (state.hasProperty (c.property));
        }
        else
        {
            EXPECT_EQ ((double) state[c.property], (double) c.expected) << c.property << " " << c.value.toString();
        }
        if (c.value.isString() ? c.value.toString() == "0" : c.value.isBool())
        {
            EXPECT_TRUE (state.isEquivalentTo (before)) << c.property;
        }
    }

    const std::pair<juce::var, double> tilts[] = { { 5.5, 5.5 }, { 1.0e10, 6.0 }, { -3, 0.0 }, { "inf", 4.5 }, { {}, 4.5 } };
    for (const auto& [value, expected] : tilts)
    {
        juce::ValueTree state ("QUORVANE");
        if (! value.isVoid())
            state.setProperty ("anaTilt", value, nullptr);
        EXPECT_EQ (readAnalyserTilt (state), expected) << value.toString();
    }
}

//==============================================================================
TEST (UntrustedState, StateWithInvalidUtf8ChangesNothing)
{
    QuorvaneProcessor source;
    source.setParameterPlain ("b0gain", 6.0f);
    const auto saved = savedXml (source);
    ASSERT_NE (saved, nullptr);

    QuorvaneProcessor target;
    const auto damaged = hostBlock (withInvalidNote (xmlText (*saved), "QUORVANE"));
    target.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_EQ (target.rawParameterValue ("b0gain"), 0.0f);

    // The reproducer: a header, "<QUORVANE>" and a lone lead byte.
    const auto before = saveState (target);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (reproducer ("state-invalid-utf8.bin").loadFileAsData (bytes));
    target.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_EQ (saveState (target), before);

    // The undamaged text still restores.
    const auto intact = hostBlock (xmlText (*saved));
    target.setStateInformation (intact.getData(), (int) intact.getSize());
    EXPECT_EQ (target.rawParameterValue ("b0gain"), 6.0f);
}

TEST (UntrustedState, UserPresetWithInvalidUtf8IsRefused)
{
    QuorvaneProcessor processor;
    processor.setParameterPlain ("b3freq", 2500.0f);
    const auto file = scratch ("Bright.qvpreset");
    ASSERT_TRUE (processor.saveUserPreset (file));
    const auto text = file.loadFileAsString().toStdString();

    QuorvaneProcessor loader;
    const auto damaged = withInvalidNote (text, "QUORVANE");
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
    EXPECT_FALSE (loader.loadUserPreset (file));
    EXPECT_FALSE (loader.loadUserPreset (reproducer ("preset-invalid-utf8.qvpreset")));
    EXPECT_NE (loader.rawParameterValue ("b3freq"), 2500.0f);

    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    EXPECT_TRUE (loader.loadUserPreset (file));
    EXPECT_NEAR (loader.rawParameterValue ("b3freq"), 2500.0f, 1.0f);
    file.deleteFile();
}

TEST (UntrustedState, SettingsFileWithInvalidUtf8IsIgnored)
{
    const auto file = QuorvaneProcessor::settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    const std::string valid = "<QuorvaneSettings quality=\"2\" anaTilt=\"6\"/>";
    for (const auto& damaged : { withInvalidNote (valid, "QuorvaneSettings"), std::string ("<a>\xF7") })
    {
        ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
        QuorvaneProcessor processor;
        EXPECT_EQ (processor.rawParameterValue ("quality"), 1.0f) << damaged;
        EXPECT_EQ ((double) processor.getValueTreeState().state["anaTilt"], 4.5) << damaged;
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (reproducer ("settings-invalid-utf8.xml").loadFileAsData (bytes));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (QuorvaneProcessor().rawParameterValue ("quality"), 1.0f);

    ASSERT_TRUE (file.replaceWithData (valid.data(), valid.size()));
    EXPECT_EQ (QuorvaneProcessor().rawParameterValue ("quality"), 2.0f);
    file.deleteFile();
}

TEST (UntrustedState, CapturedSpectrumWithInvalidUtf8IsRefused)
{
    float curve[numCurveBands];
    std::fill (curve, curve + numCurveBands, -40.0f);
    const auto text = formatCurve256 (curve).toStdString();
    const auto file = QuorvaneProcessor::capturedReferenceFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    QuorvaneProcessor processor;
    const auto damaged = text + invalidUtf8;
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
    EXPECT_FALSE (processor.loadCapturedReference());
    EXPECT_FALSE (processor.hasMatchReference());

    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    EXPECT_TRUE (processor.loadCapturedReference());
    file.deleteFile();
}

//==============================================================================
TEST (UntrustedParameters, NonFiniteValuesAreNeverWritten)
{
    QuorvaneProcessor processor;
    processor.setParameterPlain ("b2gain", 4.0f);
    for (const float bad : { notANumber, infinity, -infinity })
    {
        processor.setParameterPlain ("b2gain", bad);
        EXPECT_EQ (processor.rawParameterValue ("b2gain"), 4.0f) << bad;
    }
}

TEST_F (LearnedProcessor, AudioTooLargeForItsPowerIsNotLearned)
{
    const double before = processor.learnedTrackFrames();
    for (int block = 0; block < 3; ++block)
    {
        play (0.1f, 1.0e30f); // its power overflows a float
        processor.updateReferenceAnalysis();
    }
    EXPECT_EQ (processor.learnedTrackFrames(), before);
    EXPECT_TRUE (isFiniteCurve (processor.getTrackCurve()));

    // Two blocks later the spike has left the newest frame and learning goes on.
    play (0.1f);
    play (0.1f);
    processor.updateReferenceAnalysis();
    EXPECT_EQ (processor.learnedTrackFrames(), before + 1.0);
}

//==============================================================================
TEST_F (LearnedProcessor, InfiniteSampleInAReferenceReadsAsZeroAndMatchStaysFinite)
{
    // 8192 samples of 32-bit float at 8 kHz, one of them +Inf: exactly one frame.
    float curve[numCurveBands] {};
    EXPECT_EQ (analyseReferenceAudioFile (reproducer ("reference-inf-sample.wav"), curve), 1);
    EXPECT_TRUE (isFiniteCurve (curve));

    dropReference (reproducer ("reference-inf-sample.wav"));
    ASSERT_TRUE (processor.hasMatchReference());
    EXPECT_TRUE (isFiniteCurve (processor.getReferenceCurve()));

    processor.matchToReference (8, 1.0f);
    EXPECT_TRUE (allParametersFinite (processor));
    for (int block = 0; block < 3; ++block)
        EXPECT_TRUE (play (0.1f));
}

TEST_F (LearnedProcessor, HeaderOnlyAndUndecodableReferencesAreUnreadable)
{
    dropReference (reproducer ("reference-inf-sample.wav"));
    const auto kept = processor.getValueTreeState().state["matchRef"].toString();

    for (const auto* name : { "reference-header-only-4gb.wav", "reference-header-only-655khz.flac", "reference-decoder-overrun.mp3" })
    {
        float curve[numCurveBands] {};
        EXPECT_EQ (analyseReferenceAudioFile (reproducer (name), curve), 0) << name;

        dropReference (reproducer (name));
        EXPECT_EQ (processor.getValueTreeState().state["matchRef"].toString(), kept) << name;
    }
}

TEST (UntrustedReference, Mp3IsDecodedByFfmpeg)
{
    juce::AudioFormatManager formats;
    registerReferenceFormats (formats);
    EXPECT_NE (dynamic_cast<FfmpegAudioFormat*> (formats.findFormatForFileExtension (".mp3")), nullptr);
    EXPECT_NE (dynamic_cast<FfmpegAudioFormat*> (formats.findFormatForFileExtension (".m4a")), nullptr);
    for (const auto* juceOwn : { ".wav", ".aiff", ".flac", ".ogg" })
        EXPECT_EQ (dynamic_cast<FfmpegAudioFormat*> (formats.findFormatForFileExtension (juceOwn)), nullptr) << juceOwn;
}

//==============================================================================
TEST (UntrustedReference, SampleRatesOutsideWhatAudioFilesUseAreUnreadable)
{
    const std::pair<double, bool> rates[] = {
        { 7999.0, false }, { 8000.0, true }, { 768000.0, true }, { 768001.0, false }, { 655350.0, true },
        { 0.0, false }, { -48000.0, false }, { (double) notANumber, false }, { (double) infinity, false },
    };
    for (const auto& [rate, readable] : rates)
    {
        FormulaReader reader (rate, 1, 20000, [] (int, juce::int64 i) { return sine (i, 48000.0); });
        float curve[numCurveBands] {};
        EXPECT_EQ (analyseReferenceAudio (reader, curve) > 0, readable) << rate;
    }
}

TEST (UntrustedReference, SamplesThatAreNotFiniteOrOverflowReadAsZero)
{
    const float spikes[] = { infinity, -infinity, notANumber, 1.0e30f, -3.0e38f };
    for (const float spike : spikes)
    {
        FormulaReader reader (48000.0, 2, 48000, [spike] (int, juce::int64 i) { return i % 1000 == 7 ? spike : sine (i, 48000.0); });
        float curve[numCurveBands] {};
        EXPECT_EQ (analyseReferenceAudio (reader, curve), 10) << spike;
        EXPECT_TRUE (isFiniteCurve (curve)) << spike;
        EXPECT_TRUE (loudestBand (curve) == 144 || loudestBand (curve) == 145) << spike;
    }
}

TEST (UntrustedReference, AnalysisEndsWhereTheFileEnds)
{
    // The header claims 10 minutes; the file holds 3 s.
    const auto claimed = (juce::int64) 600 * 44100;
    const auto real = (juce::int64) 3 * 44100;
    const auto signal = [] (int, juce::int64 i) { return sine (i, 44100.0); };

    // Bounded by what the file's size can hold: the frames of 3 s.
    FormulaReader bySize (44100.0, 1, claimed, signal);
    float curve[numCurveBands] {};
    EXPECT_EQ (analyseReferenceAudio (bySize, curve, { real, {}, {} }), 31);

    // Stopped at the first silent frame once the reader has run out of file: positions 0 .. 32 x 4096
    // still hold audio, 33 x 4096 = 135168 lies past 132300.
    FormulaReader byEnd (44100.0, 1, claimed, signal);
    byEnd.realSamples = real;
    const auto ranOut = [&byEnd, real] { return byEnd.furthestRead > real; };
    EXPECT_EQ (analyseReferenceAudio (byEnd, curve, { std::numeric_limits<juce::int64>::max(), ranOut, {} }), 33);
    EXPECT_LE (byEnd.furthestRead, 34 * 4096 + 8192);

    // Silence before the reader runs out is audio like any other.
    FormulaReader quietStart (44100.0, 1, claimed, [] (int, juce::int64 i) { return i < 20000 ? 0.0f : sine (i, 44100.0); });
    quietStart.realSamples = real;
    const auto quietRanOut = [&quietStart, real] { return quietStart.furthestRead > real; };
    EXPECT_EQ (analyseReferenceAudio (quietStart, curve, { std::numeric_limits<juce::int64>::max(), quietRanOut, {} }), 33);
}

TEST (UntrustedReference, FilesThatStartSilentAreAnalysedToTheirEnd)
{
    // Decoders that read the whole of a small file at once, or look at its end when they open it, must not
    // take a silent first second for the end of the file: 3 s at 44.1 kHz are 31 frames.
    for (const auto* extension : { ".wav", ".aiff", ".flac", ".ogg" })
    {
        const auto file = scratch ((juce::String ("quiet-start") + extension).toRawUTF8());
        ASSERT_TRUE (writeTone (file, 44100.0, 3.0, 1, 1000.0, 1.0)) << extension;
        float curve[numCurveBands] {};
        const int frames = analyseReferenceAudioFile (file, curve);
        EXPECT_TRUE (frames == 31 || (frames == 32 && juce::String (extension) == ".ogg")) << extension << " " << frames;
        file.deleteFile();
    }
}

TEST (UntrustedReference, StoppedAnalysisEndsAtOnceWithoutACurve)
{
    FormulaReader reader (48000.0, 2, 600 * 48000, [] (int, juce::int64 i) { return sine (i, 48000.0); });
    int frames = 0;
    const auto stopAfterFive = [&frames] { return ++frames > 5; };

    float curve[numCurveBands];
    std::fill (curve, curve + numCurveBands, 3.0f);
    EXPECT_EQ (analyseReferenceAudio (reader, curve, { std::numeric_limits<juce::int64>::max(), {}, stopAfterFive }), 0);
    EXPECT_LE (reader.furthestRead, 5 * 4096 + 8192);
    EXPECT_EQ (curve[100], 3.0f);
}

TEST (UntrustedReference, ReleasingThePlugInDuringAnAnalysisDoesNotWaitForIt)
{
    // Ten minutes of 8-bit mono at 768 kHz, as a sparse file: the analysis would run for many seconds.
    const auto file = scratch ("long.wav");
    const juce::int64 dataBytes = (juce::int64) 600 * 768000;
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.write ("RIFF", 4);
        out.writeInt ((int) (dataBytes + 36));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);      // PCM
        out.writeShort (1);      // mono
        out.writeInt (768000);   // sample rate
        out.writeInt (768000);   // bytes per second
        out.writeShort (1);      // block align
        out.writeShort (8);      // bits
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
    }
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 44 + dataBytes), 0);

    auto processor = std::make_unique<QuorvaneProcessor>();
    processor->loadReferenceFile (file);
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    ASSERT_TRUE (processor->isReferenceLoading()) << "the analysis should still be running";

    const auto start = std::chrono::steady_clock::now();
    processor.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    EXPECT_LT (took.count(), 1000) << "the release waited for the analysis";
    file.deleteFile();
}
