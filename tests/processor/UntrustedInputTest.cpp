// Damaged or hostile inputs: a host's state, user presets, the settings file, the captured spectrum and
// reference audio files. Each is read as unreadable (or its bad parts as 0) and none reaches the audio as
// NaN, hangs the analysis or blocks the plug-in's release. The reproducers live in tests/data/untrusted.
#include "processor/reference/FfmpegAudioFormat.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"
#include "processor/state/StateChoices.h"
#include "processor/state/StateProperties.h"
#include "processor/state/StateReader.h"
#include "processor/state/UntrustedText.h"
#include "support/ChildProcesses.h"
#include "support/CostBudget.h"
#include "support/HostileInputs.h"
#include "support/StateTestHelpers.h"
#include "support/TestProcessor.h"
#include "support/TestAudio.h"
#include "support/ThreadIo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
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

// The XML text with an extra attribute holding invalidUtf8 on the element `tag`: an attribute the reader
// knows, so that only the text's bytes make it unreadable.
std::string withInvalidNote (std::string text, const std::string& tag, const std::string& attribute = "matchRefName")
{
    text.insert (text.find ("<" + tag) + 1 + tag.size(), " " + attribute + "=\"" + invalidUtf8 + "\"");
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

// Waits (up to 10 s) until a descriptor of this process or of a process it started (the reference decoder)
// has file open at a position past offset: a reader is working through it. False when none does in that time.
bool waitUntilReadPast (const juce::File& file, juce::int64 offset)
{
    for (int attempt = 0; attempt < 10000; ++attempt)
    {
        juce::StringArray processes { "self" };
        for (const auto& child : childProcesses())
            processes.add (juce::String (child.pid));
        for (const auto& process : processes)
        {
            const auto proc = juce::File ("/proc").getChildFile (process);
            for (const auto& fd : proc.getChildFile ("fd").findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
            {
                if (fd.getLinkedTarget() != file)
                    continue;
                const auto info = proc.getChildFile ("fdinfo").getChildFile (fd.getFileName()).loadFileAsString();
                if (info.fromFirstOccurrenceOf ("pos:", false, false).trim().getLargeIntValue() > offset)
                    return true;
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}

// What the analysing thread spent on an analysis: its processor time, and the bytes it read (its read
// calls, as the kernel counts them in /proc/thread-self/io; -1 when it does not).
struct ThreadCost
{
    double processorSeconds = 0.0;
    juce::int64 bytesRead = 0;
};

juce::int64 bytesReadByThisThread()
{
    return threadIoCount ("rchar:");
}

// Analyses file as the plug-in's analysis does, in this process; an analysis still running after `seconds`
// is stopped, so that a runaway one fails the test's bound rather than running on for minutes. When given,
// threadCost receives what the analysis cost the thread it ran on (this one).
int analyseStoppedAfter (const juce::File& file, float* curve, double seconds, ThreadCost* threadCost = nullptr)
{
    std::atomic<bool> stop { false };
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (! ended.wait_for (lock, std::chrono::duration<double> (seconds), [&] { return done; }))
            stop = true;
    });
    const auto bytesBefore = bytesReadByThisThread();
    const auto processorBefore = threadSeconds();
    const int frames = analyseReferenceAudioFile (file, curve, &stop);
    if (threadCost != nullptr)
    {
        threadCost->processorSeconds = threadSeconds() - processorBefore;
        const auto bytesAfter = bytesReadByThisThread();
        threadCost->bytesRead = bytesBefore >= 0 && bytesAfter >= 0 ? bytesAfter - bytesBefore : -1;
    }
    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    ended.notify_one();
    watchdog.join();
    return frames;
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
        ASSERT_TRUE (waitForReferenceAnalysis (processor, [this] { processor.updateReferenceAnalysis(); }))
            << file.getFileName();
    }

    QuorvaneProcessor processor;
    juce::Random random { 11 };
};
} // namespace

//==============================================================================
TEST (UntrustedText, ReadsValidTextInEveryEncodingAndRefusesInvalidUtf8)
{
    const std::string xml = "<QUORVANE matchRefName=\"\xC3\xA9\"/>"; // an e with acute accent, in UTF-8
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    for (const char c : std::string ("<QUORVANE matchRefName=\"e\"/>"))
    {
        utf16le += { c, '\0' };
        utf16be += { '\0', c };
    }

    for (const auto& valid : { xml, "\xEF\xBB\xBF" + xml, utf16le, utf16be })
    {
        const auto text = textFromUntrustedBytes (valid.data(), valid.size());
        ASSERT_TRUE (text.has_value()) << valid;
        EXPECT_TRUE (stateTreeFromText (*text, "QUORVANE").isValid()) << valid;
    }
    EXPECT_EQ (stateTreeFromText (*textFromUntrustedBytes (xml.data(), xml.size()), "QUORVANE")["matchRefName"].toString(),
               juce::String::fromUTF8 ("\xC3\xA9"));

    // A lead byte at the very end, one whose continuation is missing or not a continuation, a stray
    // continuation byte and a lead byte no UTF-8 has.
    for (const std::string invalid : { "<a>\xF7", "<a b=\"\xC3\"/>", "<a>\xE2\x82</a>", "<a>\x80</a>", "<a>\xF8\x88\x80\x80\x80</a>" })
        EXPECT_FALSE (textFromUntrustedBytes (invalid.data(), invalid.size()).has_value()) << invalid;

    // The text ends at a zero byte, whatever follows it.
    const std::string withZero { "<a/>\0\xF7", 6 };
    EXPECT_EQ (textFromUntrustedBytes (withZero.data(), withZero.size()), juce::String ("<a/>"));
}

TEST (UntrustedText, LinesAreSplitAsJuceSplitsThemAndEachIsCheckedOnItsOwn)
{
    std::string utf16le = "\xFF\xFE";
    for (const char c : std::string ("a\r\n\xE9"))
        utf16le += { c, '\0' };

    const struct
    {
        const char* what;
        std::string bytes;
        std::vector<const char*> lines; // UTF-8; nullptr: a line that is not valid text
    } cases[] = {
        { "every line end", "a\r\nb\rc\n\nd", { "a", "b", "c", "", "d" } },
        { "a line end at the end", "a\n", { "a" } },
        { "invalid lines between valid ones", "\xEF\xBB\xBFx\n\xF7y\r\nz\xC3\xA9\rM\xFCsik\n", { "x", nullptr, "z\xC3\xA9", nullptr } },
        { "a character cut by a line end", "\xE2\n\x82\xAC", { nullptr, nullptr } },
        { "a byte-order mark counts only at the start", "a\n\xEF\xBB\xBF" "b\n\xFF\xFE" "c", { "a", "\xEF\xBB\xBF" "b", nullptr } },
        { "a zero byte ends the text", { "a\nb\0\nc", 6 }, { "a", "b" } },
        { "UTF-16", utf16le, { "a", "\xC3\xA9" } },
        { "nothing", "", {} },
    };

    for (const auto& c : cases)
    {
        const auto lines = linesFromUntrustedBytes (c.bytes.data(), c.bytes.size());
        ASSERT_EQ (lines.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ (lines[i].has_value(), c.lines[i] != nullptr) << c.what << ", line " << i;
            if (lines[i].has_value() && c.lines[i] != nullptr)
            {
                EXPECT_EQ (*lines[i], juce::String::fromUTF8 (c.lines[i])) << c.what << ", line " << i;
            }
        }
    }
}

TEST (UntrustedText, FilesAreMeasuredBeforeTheyAreRead)
{
    const auto file = scratch ("sized.txt");
    ASSERT_TRUE (file.replaceWithText ("12345"));
    EXPECT_EQ (textFromUntrustedFile (file, 5), juce::String ("12345"));
    EXPECT_FALSE (textFromUntrustedFile (file, 4).has_value());
    EXPECT_FALSE (textFromUntrustedFile (scratch ("missing.txt"), 5).has_value());

    // A device that never ends is read no further than the limit.
    EXPECT_FALSE (bytesOfUntrustedFile (juce::File ("/dev/zero"), 1000).has_value());
    file.deleteFile();
}

TEST (StateReader, HostBlocksAreReadLikeJuceReadsThem)
{
    juce::XmlElement element ("QUORVANE");
    element.setAttribute ("preset", 3);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);

    const auto read = stateTreeFromHostStateBlock (block.getData(), (int) block.getSize(), "QUORVANE");
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read["preset"].toString(), "3");

    // Cut short inside the text, a wrong header or an empty text: nothing.
    EXPECT_FALSE (stateTreeFromHostStateBlock (block.getData(), 20, "QUORVANE").isValid());
    auto wrongMagic = block;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_FALSE (stateTreeFromHostStateBlock (wrongMagic.getData(), (int) wrongMagic.getSize(), "QUORVANE").isValid());
    EXPECT_FALSE (stateTreeFromHostStateBlock (block.getData(), 8, "QUORVANE").isValid());
}

namespace
{
std::string params (size_t count)
{
    return repeated ("<PARAM id=\"b0gain\" value=\"1\"/>", count);
}
} // namespace

TEST (StateReader, ReadsOnlyWhatOurWritersWrite)
{
    // A text of exactly the largest size: a state padded with a comment.
    const auto padded = [] (size_t size)
    {
        const std::string head = "<QUORVANE><!--", tail = "--></QUORVANE>";
        return head + std::string (size - head.size() - tail.size(), 'x') + tail;
    };

    const struct
    {
        const char* what;
        std::string text;
        bool readable;
    } cases[] = {
        { "our declaration, line ends and references", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QUORVANE matchRefName="
              "\"&lt;&gt;&amp;&quot;&apos;&#10;&#233;&#x1F600;\">\r\n  <PARAM id=\"b0gain\" value=\"1\"/>\r\n</QUORVANE>\r\n", true },
        { "comments anywhere", "<!-- a --><QUORVANE><!-- b --><PARAM id=\"x\" value=\"1\"/></QUORVANE><!-- c -->", true },
        { "the root in another letter case", "<quorvane/>", true },
        { "both slots, one of them a state", "<QUORVANE><AB active=\"1\"><QUORVANE preset=\"2\"><PARAM id=\"a\" value=\"1\"/></QUORVANE><Empty/></AB></QUORVANE>", true },
        { "a slot in another letter case", "<QUORVANE><AB><quorvane/></AB></QUORVANE>", true },
        { "every value at its longest", stateWith (" preset=\"" + std::string (64, '1') + "\" steps23=\"" + std::string (1024, ',') + "\" matchRef=\""
              + std::string (16384, ' ') + "\" matchRefName=\"" + std::string (4096, 'n') + "\""), true },
        { "4096 parameters", stateWith ("", params (4096)), true },
        { "a text of the largest size", padded (largestStateText), true },

        { "a processing instruction, then text", "<QUORVANE><?x?>b</QUORVANE>", false },
        { "a second processing instruction", "<?xml version=\"1.0\"?><?x?><QUORVANE/>", false },
        { "a stylesheet", "<?xml-stylesheet href=\"a\"?><QUORVANE/>", false },
        { "a self-referring entity", "<!DOCTYPE a [<!ENTITY x \"a&x;\">]><QUORVANE matchRefName=\"&x;\"/>", false },
        { "a DOCTYPE alone", "<!DOCTYPE QUORVANE><QUORVANE/>", false },
        { "a comment opening as it closes", "<QUORVANE><!--><![CDATA[--><?x?>c]]></QUORVANE>", false },
        { "a quote inside a tag", "<QUORVANE><b \"<?x?>c", false },
        { "a reference inside a tag", "<QUORVANE><b &#x", false },
        { "an unknown entity", "<QUORVANE matchRefName=\"&x;\"/>", false },
        { "an entity in capitals", "<QUORVANE matchRefName=\"&AMP;\"/>", false },
        { "a reference the text ends in", "<QUORVANE matchRefName=\"&#x", false },
        { "a reference without its end", "<QUORVANE matchRefName=\"&#x41\"/>", false },
        { "a bare ampersand", "<QUORVANE matchRefName=\"x & y\"/>", false },
        { "a code point beyond Unicode", "<QUORVANE matchRefName=\"&#x110000;\"/>", false },
        { "a surrogate", "<QUORVANE matchRefName=\"&#xD800;\"/>", false },
        { "a zero", "<QUORVANE matchRefName=\"&#0;\"/>", false },
        { "a reference with letters", "<QUORVANE matchRefName=\"&#12a;\"/>", false },
        { "a '<' in a value", "<QUORVANE matchRefName=\"<\"/>", false },
        { "text", "<QUORVANE>text</QUORVANE>", false },
        { "CDATA", "<QUORVANE><![CDATA[x]]></QUORVANE>", false },
        { "text before the root", "junk<QUORVANE/>", false },
        { "text after the root", "<QUORVANE/>junk", false },
        { "two roots", "<QUORVANE/><QUORVANE/>", false },
        { "another root", "<QUORVANE2/>", false },
        { "no root", "<!-- only -->", false },
        { "an open root", "<QUORVANE>", false },
        { "a base64 attribute", "<QUORVANE base64:a=\"-1.\"/>", false },
        { "a base64 property", "<QUORVANE base64:matchRefName=\"2147483647.\"/>", false },
        { "an unknown property", "<QUORVANE note=\"1\"/>", false },
        { "a property twice", "<QUORVANE preset=\"1\" preset=\"2\"/>", false },
        { "an unknown element", "<QUORVANE><OTHER/></QUORVANE>", false },
        { "a parameter with more", "<QUORVANE><PARAM id=\"a\" value=\"1\" min=\"0\"/></QUORVANE>", false },
        { "a parameter holding one", "<QUORVANE><PARAM id=\"a\"><PARAM id=\"b\"/></PARAM></QUORVANE>", false },
        { "two A/B elements", "<QUORVANE><AB/><AB/></QUORVANE>", false },
        { "three slots", "<QUORVANE><AB><Empty/><Empty/><Empty/></AB></QUORVANE>", false },
        { "slots inside a slot", "<QUORVANE><AB><QUORVANE><AB/></QUORVANE></AB></QUORVANE>", false },
        { "an empty slot with a property", "<QUORVANE><AB><Empty preset=\"1\"/></AB></QUORVANE>", false },
        { "another slot element", "<QUORVANE><AB><empty/></AB></QUORVANE>", false },
        { "A/B with another property", "<QUORVANE><AB preset=\"1\"/></QUORVANE>", false },
        { "nesting", stateWith ("", repeated ("<AB>", 40) + repeated ("</AB>", 40)), false },
        { "a number too long", stateWith (" preset=\"" + std::string (65, '1') + "\""), false },
        { "steps too long", stateWith (" steps0=\"" + std::string (1025, ',') + "\""), false },
        { "a curve too long", stateWith (" matchRef=\"" + std::string (16385, ' ') + "\""), false },
        { "a name too long", stateWith (" userPresetName=\"" + std::string (4097, 'n') + "\""), false },
        { "a parameter's id too long", stateWith ("", "<PARAM id=\"" + std::string (65, 'b') + "\" value=\"1\"/>"), false },
        { "4097 parameters", stateWith ("", params (4097)), false },
        { "a text beyond the largest size", padded (largestStateText + 1), false },
    };

    for (const auto& c : cases)
    {
        const auto tree = stateTreeFromText (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()), "QUORVANE");
        EXPECT_EQ (tree.isValid(), c.readable) << c.what;
        if (tree.isValid())
        {
            EXPECT_EQ (tree.getType().toString(), "QUORVANE") << c.what;
        }
    }

    // Read as they are written: references decoded, the order kept, slots under their own names.
    const auto tree = stateTreeFromText (juce::String (cases[0].text), "QUORVANE");
    EXPECT_EQ (tree["matchRefName"].toString(), juce::String::fromUTF8 ("<>&\"'\n\xC3\xA9\xF0\x9F\x98\x80"));
    const auto slots = stateTreeFromText (juce::String (cases[4].text), "QUORVANE").getChild (0);
    EXPECT_EQ (slots.getChild (0).getType().toString(), "quorvane");
}

TEST (StateReader, SettingsAreOneElementOfKnownAttributes)
{
    const auto file = scratch ("settings.xml");
    const juce::StringArray names { "quality", "anaTilt" };
    const struct
    {
        const char* text;
        bool readable;
    } cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneSettings quality=\"2\" anaTilt=\"6.0\"/>\r\n", true },
        { "<Anything anaTilt=\" x&amp;\"/>", true },
        { "<QuorvaneSettings anaTilt=\"2\" other=\"1\"/>", false },
        { "<QuorvaneSettings quality=\"2\" quality=\"1\"/>", false },
        { "<QuorvaneSettings quality=\"2\"><a/></QuorvaneSettings>", false },
        { "<QuorvaneSettings quality=\"2\">text</QuorvaneSettings>", false },
        { "<!DOCTYPE a [<!ENTITY x \"a&x;\">]><QuorvaneSettings anaTilt=\"&x;\"/>", false },
        { "<QuorvaneSettings anaTilt=\"00000000000000000000000000000000000000000000000000000000000000001\"/>", false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto settings = settingsFromFile (file, names);
        EXPECT_EQ (settings.has_value(), c.readable) << c.text;
    }

    ASSERT_TRUE (file.replaceWithText (cases[0].text));
    const auto settings = settingsFromFile (file, names);
    ASSERT_TRUE (settings.has_value());
    EXPECT_EQ ((*settings)["quality"].toString(), "2");
    EXPECT_EQ ((*settings)["anaTilt"].toString(), "6.0");

    ASSERT_TRUE (file.replaceWithText ("<a/>" + juce::String::repeatedString (" ", (int) largestSettingsText)));
    EXPECT_FALSE (settingsFromFile (file, names).has_value());
    file.deleteFile();
}

namespace
{
// The tree JUCE's own parser reads from our writer's text (trusted here: we wrote it), as the reader
// before StateReader built it.
juce::ValueTree juceReading (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return {};
    juce::ValueTree tree ("QUORVANE");
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    return tree;
}

void expectSameReading (const juce::MemoryBlock& block, const juce::String& what)
{
    const auto expected = juceReading (block);
    ASSERT_TRUE (expected.isValid()) << what;
    const auto read = stateTreeFromHostStateBlock (block.getData(), (int) block.getSize(), "QUORVANE");
    ASSERT_TRUE (read.isValid()) << what;
    EXPECT_TRUE (read.isEquivalentTo (expected)) << what;
    EXPECT_EQ (read.toXmlString(), expected.toXmlString()) << what; // the same order, too
}
} // namespace

TEST (StateReader, ReadsEveryStateOurWriterWritesAsJuceReadItBefore)
{
    QuorvaneProcessor processor;
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        processor.loadFactoryPreset (program);
        expectSameReading (saveState (processor), "program " + juce::String (program));
    }

    // Every parameter at either end of its range, every band with its own pattern, a curve of the longest
    // numbers, names with every character the writer escapes, and both slots filled.
    const auto awkward = juce::String::fromUTF8 ("a&b<c>d\"e'f\tg\nh\r\xc3\xa9 \xf0\x9f\x98\x80 ]]> <?x?> &x; <!-- --> \x01");
    for (const bool top : { false, true })
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (top ? 1.0f : 0.0f);
        for (int band = 0; band < numBands; ++band)
            for (int step = 0; step < numMotionSteps; ++step)
                processor.setMotionStep (band, step, top ? 1.0f : (float) step / 16.0f);

        float curve[numCurveBands];
        std::fill (curve, curve + numCurveBands, top ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max());
        auto& state = processor.getValueTreeState().state;
        state.setProperty ("matchRef", formatCurve256 (curve), nullptr);
        state.setProperty ("matchRefName", awkward + juce::String::repeatedString ("n", 200), nullptr);
        state.setProperty ("userPresetName", awkward, nullptr);
        for (const auto* property : { "anaRange", "anaSpeed", "fps", "uiTab" })
            state.setProperty (property, top ? "1e10" : "-1e10", nullptr);
        state.setProperty ("anaTilt", top ? 1.0e300 : -1.0e300, nullptr);
        processor.copyToOtherAB();
        processor.switchAB (1);
        expectSameReading (saveState (processor), top ? "every field at the top" : "every field at the bottom");
    }

    // A user preset file: the same text without the slots.
    const auto file = scratch ("extreme.qvpreset");
    ASSERT_TRUE (processor.saveUserPreset (file));
    juce::ValueTree expected ("QUORVANE");
    expected.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*juce::parseXML (file)), nullptr);
    const auto read = stateTreeFromFile (file, "QUORVANE");
    EXPECT_TRUE (read.isEquivalentTo (expected));
    EXPECT_EQ (read.toXmlString(), expected.toXmlString());
    file.deleteFile();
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
    for (const auto& damaged : { withInvalidNote (valid, "QuorvaneSettings", "fps"), std::string ("<a>\xF7") })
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
namespace
{
enum class EntryPoint
{
    hostState,
    userPreset,
    settingsFile,
    capturedReference
};

struct HostileInput
{
    juce::String what;
    EntryPoint entry;
    std::string bytes;
};

// The reproducers of tests/data/untrusted for the state, user preset, settings and captured-spectrum
// readers (the settings files that only hold a value out of range are readable: SettingsFileTest).
std::vector<HostileInput> reproducers()
{
    const std::pair<const char*, EntryPoint> prefixes[] = {
        { "state-", EntryPoint::hostState }, { "preset-", EntryPoint::userPreset },
        { "settings-", EntryPoint::settingsFile }, { "captured-", EntryPoint::capturedReference },
    };
    std::vector<HostileInput> inputs;
    for (const auto& [prefix, entry] : prefixes)
    {
        for (const auto& file : juce::File (QUORVANE_UNTRUSTED_INPUTS_DIR).findChildFiles (juce::File::findFiles, false, juce::String (prefix) + "*"))
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (file.loadFileAsData (bytes));
            if (! file.getFileName().contains ("out-of-range"))
                inputs.push_back ({ file.getFileName(), entry, std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()) });
        }
    }
    return inputs;
}

// The hostile inputs too large to keep as files, made here: each once as a state and a preset, and the
// settings file's and the captured spectrum's own.
std::vector<HostileInput> generatedInputs()
{
    std::vector<HostileInput> inputs;
    for (const auto& [what, text] : largeHostileStates())
    {
        inputs.push_back ({ what + " (state)", EntryPoint::hostState, hostStateBytes (text) });
        inputs.push_back ({ what + " (preset)", EntryPoint::userPreset, text });
    }
    for (const auto& [what, text] : largeHostileSettings())
        inputs.push_back ({ what, EntryPoint::settingsFile, text });
    inputs.push_back ({ "200,000 spaces", EntryPoint::capturedReference, std::string (200000, ' ') });
    inputs.push_back ({ "60 kB of spaces", EntryPoint::capturedReference, std::string (60000, ' ') });
    inputs.push_back ({ "10 MB of numbers", EntryPoint::capturedReference, repeated ("1 ", tenMegabytes / 2) });
    return inputs;
}

// Hands the input to its reader the way the plug-in meets it: restored by the host, loaded as a preset,
// read as the settings file or loaded as the captured spectrum. True when it was read.
bool readThroughEntryPoint (QuorvaneProcessor& processor, const HostileInput& input, const juce::File& scratchFile)
{
    switch (input.entry)
    {
        case EntryPoint::hostState:
            processor.setStateInformation (input.bytes.data(), (int) input.bytes.size());
            return false;
        case EntryPoint::userPreset:
            return processor.loadUserPreset (scratchFile);
        case EntryPoint::settingsFile:
            processor.loadSettings();
            return false;
        case EntryPoint::capturedReference:
            return processor.loadCapturedReference();
    }
    return false;
}

juce::File fileFor (EntryPoint entry)
{
    switch (entry)
    {
        case EntryPoint::userPreset: return scratch ("hostile.qvpreset");
        case EntryPoint::settingsFile: return QuorvaneProcessor::settingsFile();
        case EntryPoint::capturedReference: return QuorvaneProcessor::capturedReferenceFile();
        case EntryPoint::hostState: break;
    }
    return {};
}
} // namespace

TEST (UntrustedInputs, EveryHostileInputIsRefusedWithinItsBudgetAndChangesNothing)
{
    auto inputs = reproducers();
    const auto generated = generatedInputs();
    inputs.insert (inputs.end(), generated.begin(), generated.end());
    ASSERT_GE (inputs.size(), 40u);

    QuorvaneProcessor processor;
    processor.loadFactoryPreset (9);
    processor.setParameterPlain ("b0gain", 2.5f);
    const auto before = saveState (processor);

    for (const auto& input : inputs)
    {
        const auto file = fileFor (input.entry);
        if (file != juce::File())
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithData (input.bytes.data(), input.bytes.size()));
        }

        bool read = true;
        const auto cost = measureCost ([&] { read = readThroughEntryPoint (processor, input, file); });
        expectBounded (cost, quietReadSeconds, readHeapMegabytes, input.what);
        EXPECT_FALSE (read) << input.what;
        EXPECT_EQ (saveState (processor), before) << input.what;
        EXPECT_TRUE (allParametersFinite (processor)) << input.what;
        file.deleteFile();
    }

    // The most a state of ours may hold is read, as boundedly: 4,096 parameters, none of them ours.
    const auto mostParameters = hostStateBytes (stateWith ("", repeated ("<PARAM id=\"x\" value=\"1\"/>", 4096)));
    const auto cost = measureCost ([&] { processor.setStateInformation (mostParameters.data(), (int) mostParameters.size()); });
    expectBounded (cost, quietReadSeconds, readHeapMegabytes, "4,096 parameters");
    EXPECT_NE (saveState (processor), before);
    EXPECT_FALSE (xmlText (*savedXml (processor)).find ("id=\"x\"") != std::string::npos) << "another plug-in's parameters were kept";
}

TEST (UntrustedInputs, ValueReadersTakeOnePassOverAnyText)
{
    QuorvaneProcessor processor;
    const auto tenMegabytesOf = [] (const char* piece) { return juce::String (repeated (piece, tenMegabytes / std::strlen (piece))); };
    const auto longNumber = juce::String ("1" + std::string (tenMegabytes, '0'));
    const struct
    {
        const char* what;
        juce::String text;
        bool steps; // motion steps, else a curve
        bool readable;
    } cases[] = {
        { "motion steps of 10 MB of commas", tenMegabytesOf (","), true, false },
        { "motion steps of 10 MB of digits", tenMegabytesOf ("1"), true, false },
        { "motion steps, one of 10 MB", longNumber + juce::String::repeatedString (",", 15), true, true },
        { "a curve of 10 MB of spaces", tenMegabytesOf (" "), false, false },
        { "a curve of 10 MB of numbers", tenMegabytesOf ("1 "), false, false },
        { "a curve, one number of 10 MB", longNumber + juce::String::repeatedString (" 1", 255), false, true },
    };

    for (const auto& c : cases)
    {
        bool read = false;
        float curve[numCurveBands] {};
        const auto cost = measureCost ([&]
        {
            if (c.steps)
            {
                processor.getValueTreeState().state.setProperty (stepsPropertyName (0), c.text, nullptr);
                processor.loadMotionPatterns();
                read = processor.hasCustomSteps[0].load();
            }
            else
            {
                read = parseCurve256 (c.text, curve);
            }
        });
        expectBounded (cost, quietReadSeconds, readHeapMegabytes, c.what);
        EXPECT_EQ (read, c.readable) << c.what;
    }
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

TEST (UntrustedParameters, ParametersThatAreNotOursAreDroppedAndNeverSavedAgain)
{
    QuorvaneProcessor processor;
    processor.setParameterPlain ("b2gain", 4.0f);
    const auto ours = xmlText (*savedXml (processor));

    // Beside our parameters: another plug-in's id, a parameter without an id and one of ours a second time.
    auto text = ours;
    text.insert (text.rfind ("</QUORVANE>"), "<PARAM id=\"foreign\" value=\"1\"/><PARAM value=\"0.5\"/><PARAM id=\"b2gain\" value=\"-7\"/>");
    const auto file = scratch ("extras.qvpreset");
    ASSERT_TRUE (file.replaceWithText (text));

    for (const bool asPreset : { false, true })
    {
        QuorvaneProcessor reader;
        if (asPreset)
        {
            ASSERT_TRUE (reader.loadUserPreset (file));
        }
        else
        {
            const auto block = hostBlock (text);
            reader.setStateInformation (block.getData(), (int) block.getSize());
        }
        EXPECT_EQ (reader.rawParameterValue ("b2gain"), 4.0f) << asPreset;

        // The state's own parameters: each of ours once, nothing else (the A/B slots hold copies of their own).
        const auto saved = savedXml (reader);
        ASSERT_NE (saved, nullptr);
        juce::StringArray ids;
        for (auto* parameter : saved->getChildWithTagNameIterator ("PARAM"))
            ids.add (parameter->getStringAttribute ("id"));
        EXPECT_EQ (ids.size(), numParameters) << asPreset;
        EXPECT_FALSE (ids.contains ("foreign")) << asPreset;
        EXPECT_FALSE (ids.contains ("")) << asPreset;
        ids.removeDuplicates (false);
        EXPECT_EQ (ids.size(), numParameters) << asPreset;
        EXPECT_FALSE (xmlText (*saved).find ("foreign") != std::string::npos) << asPreset;

        const auto again = scratch ("saved-again.qvpreset");
        ASSERT_TRUE (reader.saveUserPreset (again));
        EXPECT_FALSE (again.loadFileAsString().contains ("foreign")) << asPreset;
        again.deleteFile();
    }
    file.deleteFile();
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

TEST_F (LearnedProcessor, FilesThatHungOrCrashedTheWavAndFlacReadersAreRefusedAtOnce)
{
    // A LIST/adtl chunk that runs past the end of the file, a FLAC stream info of three channels over
    // mono frames: each drop is refused within the drop's bound of 10 s (refusing takes milliseconds; the
    // readers these files were found with never ended, or crashed).
    dropReference (reproducer ("reference-inf-sample.wav"));
    const auto kept = processor.getValueTreeState().state["matchRef"].toString();
    for (const auto* name : { "reference-adtl-chunk-past-end.wav", "reference-flac-channels-mismatch.flac" })
    {
        dropReference (reproducer (name));
        EXPECT_EQ (processor.getValueTreeState().state["matchRef"].toString(), kept) << name;
        EXPECT_EQ (processor.getValueTreeState().state["matchRefName"].toString(), "reference-inf-sample.wav") << name;
    }
}

TEST (UntrustedReference, ACoverPictureIsNeverDecoded)
{
    // An 8000 x 8000 PNG in the ID3 tag of a short MP3: decoding it would take 256 MB and most of a second.
    // Only the audio is decoded, and it is analysed.
    const double bound = runawayFactor * quietHostileReferenceSeconds * budgetTimeScale;
    float curve[numCurveBands] {};
    int frames = 0;
    const auto cost = measureCost ([&] { frames = analyseStoppedAfter (reproducer ("reference-cover-picture-8000px.mp3"), curve, bound); });
    expectBounded (cost, quietHostileReferenceSeconds, readHeapMegabytes, "the cover picture");
    EXPECT_GT (frames, 0);
    EXPECT_TRUE (isFiniteCurve (curve));
}

TEST (UntrustedReference, ZerosAfterTheStartOfAFileEndWithinAFewMegabytes)
{
    // The start of a valid file followed by zeros, as a download cut short after its space was reserved
    // leaves it (sparse files): FFmpeg's FLAC parser kept 600 MB of them and then aborted the process, its
    // MP3 parser worked through 20 GB for minutes, and in a WAV declaring MP3 the WAV demuxer made packets of
    // the zeros, which the MP3 decoder took without ever giving a frame, until the decoder process's limit of
    // processor time ended it. Each ends within the read allowance past the last audio that came out,
    // refused or with the curve of what audio there was: the analysing thread reads the file's start, at
    // most one allowance of zeros before the first audio (the stream-information pass reads ahead) and one
    // past the last, and takes well under a second of processor time (about 0.1 s; the WAV's zeros were
    // otherwise read for as long as they lasted, 64 MiB of them in 0.7 s, 20 GB for minutes).
    const std::pair<const char*, juce::int64> cases[] = {
        { "reference-flac-head-64kib.flac", (juce::int64) 600 << 20 },
        { "reference-mp3-head-4kib.mp3", (juce::int64) 20 << 30 },
        { "reference-wav-mp3-head-4kib.wav", (juce::int64) 20 << 30 },
    };
    const double bound = runawayFactor * quietHostileReferenceSeconds * budgetTimeScale;
    for (const auto& [name, size] : cases)
    {
        const auto file = scratch (name);
        ASSERT_TRUE (reproducer (name).copyFileTo (file)) << name;
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), size), 0) << name;

        float curve[numCurveBands] {};
        int frames = -1;
        ThreadCost thread;
        const auto cost = measureCost ([&] { frames = analyseStoppedAfter (file, curve, bound, &thread); });
        expectBounded (cost, quietHostileReferenceSeconds, readHeapMegabytes, name);
        EXPECT_LT (thread.processorSeconds, 1.0 * budgetTimeScale) << name;
        EXPECT_GE (thread.bytesRead, 0) << "the kernel reports no per-thread read counts";
        EXPECT_LT (thread.bytesRead, reproducer (name).getSize() + 2 * FfmpegAudioFormat::readAllowance + (1 << 20)) << name;
        EXPECT_GE (frames, 0) << name;
        EXPECT_TRUE (frames == 0 || isFiniteCurve (curve)) << name;
        file.deleteFile();
    }
}

TEST (UntrustedReference, EveryFormatIsDecodedByFfmpeg)
{
    juce::AudioFormatManager formats;
    registerReferenceFormats (formats);
    for (const auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a" })
        EXPECT_NE (dynamic_cast<FfmpegAudioFormat*> (formats.findFormatForFileExtension (extension)), nullptr) << extension;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        EXPECT_NE (dynamic_cast<FfmpegAudioFormat*> (formats.getKnownFormat (i)), nullptr) << formats.getKnownFormat (i)->getFormatName();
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

    // Released while the analysis works through the file (as the read position in it shows), twice: once
    // by a newer file dropped, which replaces it, and once by the plug-in's release. Either returns as soon
    // as the analysis has seen that it should stop: a bound 20 times the 100 ms it may take tells that from
    // waiting for the analysis to end, or from a thread killed after a timeout.
    const auto secondsSince = [] (std::chrono::steady_clock::time_point start)
    { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };
    const auto shortFile = scratch ("short.wav");
    ASSERT_TRUE (writeTone (shortFile, 44100.0, 1.0, 1, 1000.0));

    auto processor = std::make_unique<QuorvaneProcessor>();
    processor->loadReferenceFile (file);
    ASSERT_TRUE (waitUntilReadPast (file, 1 << 20)) << "the analysis never read the file";
    auto start = std::chrono::steady_clock::now();
    processor->loadReferenceFile (shortFile);
    EXPECT_LT (secondsSince (start), 2.0) << "the newer file waited for the analysis before it";
    EXPECT_TRUE (waitForReferenceAnalysis (*processor, [&] { processor->updateReferenceAnalysis(); }));
    EXPECT_EQ (processor->getValueTreeState().state["matchRefName"].toString(), "short.wav");

    processor->loadReferenceFile (file);
    ASSERT_TRUE (waitUntilReadPast (file, 1 << 20)) << "the analysis never read the file";
    ASSERT_TRUE (processor->isReferenceLoading()) << "the analysis should still be running";
    start = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (secondsSince (start), 2.0) << "the release waited for the analysis";
    file.deleteFile();
    shortFile.deleteFile();
}
