// The saved plug-in state: what it carries, how a restore applies it, and what a restore rejects.
#include "processor/state/StateProperties.h"
#include "support/StateTestHelpers.h"
#include "support/TestProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace testing_support;

namespace
{
// 256 values with more than two decimals, negative and positive.
std::vector<float> sampleCurve()
{
    // Starts at -35.2719 and climbs by 0.3137, so it crosses zero between entries 112 and 113 and
    // ends near 44.72 at entry 255. The digits past the second decimal make any rounding in the
    // saved text visible.
    std::vector<float> curve (256);
    for (int i = 0; i < 256; ++i)
        curve[(size_t) i] = -35.2719f + 0.3137f * (float) i;
    return curve;
}

// Writes count values with four decimals. The index wraps at 256, so a count of 257 repeats the
// first value at the end and gives a text that is well formed except for its length.
juce::String curveText (int count, const juce::String& separator = " ")
{
    const auto curve = sampleCurve();
    juce::StringArray tokens;
    for (int i = 0; i < count; ++i)
        tokens.add (juce::String (curve[(size_t) (i % 256)], 4));
    return tokens.joinIntoString (separator);
}

// Saves an untouched processor, giving tests a valid state to damage or edit. The processor is
// gone on return; the caller owns the XML.
std::unique_ptr<juce::XmlElement> freshState()
{
    QuorvaneProcessor p;
    return savedXml (p);
}

// Collects the normalised values (0 to 1) in the processor's own parameter order, so two instances
// can be compared entry by entry.
std::vector<float> parameterValues (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// The pointer is borrowed from the given state: it must not outlive that element, and it is null
// when there is no such child.
juce::XmlElement* abElement (juce::XmlElement& state)
{
    return state.getChildByName ("AB");
}
} // namespace

TEST (PluginState, SavedTreeCarriesSchemaProgramReferenceAndBothSlots)
{
    QuorvaneProcessor p;
    auto xml = savedXml (p);
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "QUORVANE");
    EXPECT_EQ (xml->getIntAttribute ("schema"), 2);
    // The fallback of -1 differs from the expected 0, so a missing attribute fails here instead of
    // passing as program 0.
    EXPECT_EQ (xml->getIntAttribute ("preset", -1), 0);
    EXPECT_FALSE (xml->hasAttribute ("matchRef"));
    // One child for each parameter, plus the "AB" element, which the next check expects in last
    // place.
    EXPECT_EQ (xml->getNumChildElements(), numParameters + 1);

    auto* ab = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_EQ (ab->getTagName(), "AB");
    EXPECT_EQ (ab->getIntAttribute ("active", -1), 0);
    ASSERT_EQ (ab->getNumChildElements(), 2);
    EXPECT_EQ (ab->getChildElement (0)->getTagName(), "QUORVANE");
    EXPECT_EQ (ab->getChildElement (0)->getChildByName ("AB"), nullptr) << "a slot never holds slots";
    EXPECT_EQ (ab->getChildElement (1)->getTagName(), "Empty");

    // The active slot holds what was saved, less the slots themselves.
    auto withoutSlots = std::make_unique<juce::XmlElement> (*xml);
    // The slot was written without an "AB" of its own, so the copy must lose that child before the
    // two can match. The comparison also demands the same attribute order.
    withoutSlots->removeChildElement (withoutSlots->getChildByName ("AB"), true);
    EXPECT_TRUE (ab->getChildElement (0)->isEquivalentTo (withoutSlots.get(), false));

    // Saving again writes the same bytes.
    EXPECT_EQ (saveState (p), saveState (p));
}

TEST (PluginState, RoundTripRestoresEverythingTheStateCarries)
{
    QuorvaneProcessor original;

    // A reference reaches a processor through a restored state.
    auto withReference = freshState();
    // The curve goes in with four decimals, while the processor writes it back with two; the
    // tolerance further down allows for that.
    withReference->setAttribute ("matchRef", curveText (256));
    restoreXml (original, *withReference);
    ASSERT_TRUE (original.hasMatchReference());

    original.loadFactoryPreset (7);
    // Copied before the edits below, so that slots A and B differ and a restore that mixes them up
    // is noticed.
    original.copyToOtherAB();  // B: preset 7 as loaded
    original.setParameterPlain ("b0on", 1.0f);
    original.setParameterPlain ("b0freq", 1234.0f);
    original.setParameterPlain ("out", -3.5f);
    original.setParameterPlain ("quality", 2.0f);
    original.setMotionStep (2, 4, 0.12345f);
    auto& state = original.getValueTreeState().state;
    // These properties sit directly on the state tree and are not host parameters, so comparing
    // parameter values would not cover them. They are set without an undo manager.
    state.setProperty ("anaTilt", 6.0, nullptr);
    state.setProperty ("anaPre", false, nullptr);
    state.setProperty ("fps", 2, nullptr);
    state.setProperty ("uiTab", 3, nullptr);

    const auto saved = saveState (original);

    QuorvaneProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (waitForTreeFlush (restored));  // give the parameter tree's flush timer its chance to record anything

    EXPECT_EQ (parameterValues (restored), parameterValues (original));
    EXPECT_EQ (restored.rawParameterValue ("quality"), 2.0f);
    EXPECT_EQ (restored.getCurrentProgram(), 7);
    // The step was set to 0.12345 and comes back as 0.123, since the saved state carries three
    // decimals.
    EXPECT_FLOAT_EQ (restored.motionStep (2, 4), 0.123f);
    EXPECT_TRUE (restored.hasCustomSteps[2].load());
    // The last two names were not set above, so properties left alone are compared as well.
    for (const char* name : { "anaTilt", "anaPre", "fps", "uiTab", "anaRange", "tooltips" })
        EXPECT_EQ (stateProperty (restored, name), stateProperty (original, name)) << name;

    ASSERT_TRUE (restored.hasMatchReference());
    const auto curve = sampleCurve();
    // Rounding to two decimals moves a value by at most 0.005; the rest of the tolerance covers
    // float error. For example -35.2719 returns as -35.27, which is 0.0019 away.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR (restored.getReferenceCurve()[i], curve[(size_t) i], 0.0051) << i;

    EXPECT_EQ (restored.getActiveAbSlot(), 0);
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_TRUE (restored.getAbSlot (slot).isEquivalentTo (original.getAbSlot (slot))) << slot;
    EXPECT_FALSE (restored.getUndoManager().canUndo());

    // The restored instance saves exactly what it was given.
    EXPECT_EQ (saveState (restored), saved);
}

TEST (PluginState, DataThatIsNotThisPluginsStateChangesNothing)
{
    QuorvaneProcessor p;
    // Parameter, motion step and slot B are all moved off their initial state first, so a rejected
    // restore that still reset something would change the saved bytes.
    p.setParameterPlain ("b3gain", 4.0f);
    p.setMotionStep (3, 1, 0.5f);
    p.copyToOtherAB();
    const auto before = saveState (p);

    // Three kinds of bad input follow: a well-formed state under another root tag, bytes that are
    // no state at all, and a null pointer with size zero.
    auto foreign = freshState();
    foreign->setTagName ("OTHERPLUGIN");
    restoreXml (p, *foreign);

    const char garbage[] = "definitely not a state";
    p.setStateInformation (garbage, (int) sizeof (garbage));
    p.setStateInformation (nullptr, 0);

    EXPECT_EQ (saveState (p), before);
}

TEST (PluginState, RootInAnyLetterCaseIsAcceptedAndStoredUnderTheStateType)
{
    auto xml = freshState();
    setParamIn (*xml, "b1gain", "6");
    xml->setTagName ("quorvane");

    QuorvaneProcessor first;
    restoreXml (first, *xml);
    EXPECT_EQ (first.rawParameterValue ("b1gain"), 6.0f);
    // The type has to be normalised on the way in, because slots are later written under the
    // tree's type and are recognised only by its exact spelling.
    EXPECT_EQ (first.getValueTreeState().state.getType().toString(), "QUORVANE");

    // Saved again and restored, the slot written from that state is still a state, not an empty slot.
    QuorvaneProcessor second;
    second.setParameterPlain ("b1gain", -6.0f);
    const auto resaved = saveState (first);
    second.setStateInformation (resaved.getData(), (int) resaved.getSize());
    ASSERT_TRUE (second.getAbSlot (0).isValid());
    EXPECT_EQ (second.getAbSlot (0).getType().toString(), "QUORVANE");
}

TEST (PluginState, RestoreReadsActiveSlotAndProgramIndexWithLimits)
{
    // Slots are limited to 0..1 and programs to 0..95, so "2" becomes slot 1 and "200" becomes
    // program 95. Negative, missing or non-numeric text ends up as 0.
    const struct { const char* active; const char* preset; int expectedSlot; int expectedProgram; } cases[] = {
        { "2", "200", 1, 95 },
        { "-1", "-3", 0, 0 },
        { "1", "42", 1, 42 },
        { nullptr, nullptr, 0, 0 },
        { "x", "nan", 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto xml = freshState();
        xml->removeAttribute ("preset");
        if (c.preset != nullptr)
            xml->setAttribute ("preset", c.preset);
        auto* ab = abElement (*xml);
        ab->removeAttribute ("active");
        if (c.active != nullptr)
            ab->setAttribute ("active", c.active);

        QuorvaneProcessor p;
        // A value the state does not hold, so that the 0 expected below can only come from the
        // restore.
        p.setParameterPlain ("b0gain", 3.0f);
        restoreXml (p, *xml);

        EXPECT_EQ (p.getActiveAbSlot(), c.expectedSlot) << c.active;
        EXPECT_EQ (p.getCurrentProgram(), c.expectedProgram) << c.preset;
        EXPECT_EQ (p.rawParameterValue ("b0gain"), 0.0f) << "the program is not applied, the state is";
    }
}

TEST (PluginState, SlotElementsAreStatesOnlyUnderTheExactType)
{
    QuorvaneProcessor source;
    source.setParameterPlain ("b2gain", 2.0f);
    source.copyToOtherAB();
    auto xml = savedXml (source);
    auto* ab = abElement (*xml);
    // Only the slot's tag changes case here. The root may be spelled in any case, but a slot may
    // not.
    ab->getChildElement (1)->setTagName ("quorvane");

    QuorvaneProcessor p;
    // Slot B must hold something beforehand; otherwise finding it empty afterwards would not show
    // that the restore cleared it.
    p.copyToOtherAB();
    p.switchAB (1);  // A and B both filled
    restoreXml (p, *xml);
    EXPECT_TRUE (p.getAbSlot (0).isValid());
    EXPECT_FALSE (p.getAbSlot (1).isValid()) << "a slot of another letter case is empty";

    // An "AB" with one child restores A and leaves B as it was; one without children leaves both.
    QuorvaneProcessor q;
    q.copyToOtherAB();
    // A ValueTree is a handle to shared data, so a deep copy is needed to keep the old content for
    // comparison.
    const auto slotB = q.getAbSlot (1).createCopy();
    auto oneChild = freshState();
    abElement (*oneChild)->removeChildElement (abElement (*oneChild)->getChildElement (1), true);
    // Marks the incoming slot A, to tell a slot that was really replaced from one that was merely
    // kept.
    setParamIn (*abElement (*oneChild)->getChildElement (0), "b5gain", "5");
    restoreXml (q, *oneChild);
    EXPECT_EQ ((float) q.getAbSlot (0).getChildWithProperty ("id", "b5gain").getProperty ("value"), 5.0f);
    EXPECT_TRUE (q.getAbSlot (1).isEquivalentTo (slotB));

    auto noChildren = freshState();
    abElement (*noChildren)->deleteAllChildElements();
    const auto slotA = q.getAbSlot (0).createCopy();
    restoreXml (q, *noChildren);
    EXPECT_TRUE (q.getAbSlot (0).isEquivalentTo (slotA));
    EXPECT_TRUE (q.getAbSlot (1).isEquivalentTo (slotB));
}

TEST (PluginState, OldStatesAreUpgradedAndLeaveNoUndoHistory)
{
    // Anything below schema 2 is upgraded, and a missing attribute counts as old. Schema 2 is what
    // the processor itself saves, so the same band must pass through untouched.
    const struct { const char* schema; bool upgraded; } cases[] = {
        { nullptr, true }, { "0", true }, { "1", true }, { "2", false },
    };

    for (const auto& c : cases)
    {
        auto xml = freshState();
        xml->removeAttribute ("schema");
        if (c.schema != nullptr)
            xml->setAttribute ("schema", c.schema);
        // An EQ Bell with harmonics and no gain: the upgrade turns it into a Saturation band in place.
        setParamIn (*xml, "b0on", "1");
        setParamIn (*xml, "b0harm", "0.4");

        QuorvaneProcessor p;
        restoreXml (p, *xml);
        ASSERT_TRUE (waitForTreeFlush (p));  // the parameter tree's flush timer must find nothing left to record

        // For an old state, harmonics of 0.4 become kind 3 with a gain of 9.6 and harmonics of 0.
        // For schema 2 the band keeps kind 0, gain 0 and harmonics 0.4.
        EXPECT_EQ (p.rawParameterValue ("b0kind"), c.upgraded ? 3.0f : 0.0f) << c.schema;
        EXPECT_NEAR (p.rawParameterValue ("b0gain"), c.upgraded ? 9.6f : 0.0f, 1e-4) << c.schema;
        EXPECT_NEAR (p.rawParameterValue ("b0harm"), c.upgraded ? 0.0f : 0.4f, 1e-6) << c.schema;
        EXPECT_FALSE (p.getUndoManager().canUndo()) << c.schema;
    }
}

TEST (PluginState, InvalidReferenceIsDroppedAndNotWrittenBack)
{
    // A valid reference is restored first, so the second restore has to remove one that is in
    // force and not merely decline to load another.
    QuorvaneProcessor p;
    auto xml = freshState();
    xml->setAttribute ("matchRef", curveText (256));
    restoreXml (p, *xml);
    ASSERT_TRUE (p.hasMatchReference());
    EXPECT_EQ (savedXml (p)->getStringAttribute ("matchRef"), formatCurve256 (p.getReferenceCurve()));

    xml->setAttribute ("matchRef", curveText (255));
    restoreXml (p, *xml);
    EXPECT_FALSE (p.hasMatchReference());
    // The property must leave the live tree as well as the next save, or the rejected text would
    // travel on with the session.
    EXPECT_FALSE (stateHas (p, "matchRef"));
    EXPECT_FALSE (savedXml (p)->hasAttribute ("matchRef"));
}

TEST (PluginState, CurveTextHasTwoDecimalsAndSplitsOnlyAtSpaces)
{
    std::vector<float> curve (256, 0.0f);
    curve[0] = -35.2719f;
    curve[255] = 12.0f;
    const auto text = formatCurve256 (curve.data());
    EXPECT_TRUE (text.startsWith ("-35.27 0.00 0.00 "));
    EXPECT_TRUE (text.endsWith (" 0.00 12.00"));
    // "-35.27" has 6 characters, each of the 254 zeros takes 5 with its leading space, and "
    // 12.00" takes 6: 1282 in all, with no trailing space.
    EXPECT_EQ (text.length(), 6 + 254 * 5 + 6);

    // Runs of spaces count as one separator and outer spaces are ignored, but line ends do not
    // separate. Exactly 256 values are required: one fewer or one more fails.
    const struct { const char* what; juce::String text; bool parses; } cases[] = {
        { "single spaces", curveText (256), true },
        { "a double space", curveText (128) + "  " + curveText (128), true },
        { "spaces around", "  " + curveText (256) + " ", true },
        { "line ends only", curveText (256, "\n"), false },
        { "255 values", curveText (255), false },
        { "257 values", curveText (257), false },
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        // Filled with 99, which no case contains, so a parser that wrote some values before
        // failing would be caught.
        std::vector<float> parsed (256, 99.0f);
        EXPECT_EQ (parseCurve256 (c.text, parsed.data()), c.parses) << c.what;
        if (! c.parses)
        {
            EXPECT_EQ (parsed, std::vector<float> (256, 99.0f)) << c.what << ": untouched on failure";
        }
    }
}

TEST (PluginState, NonFiniteNumbersNeverReachParametersPatternsOrTheReference)
{
    auto xml = freshState();
    setParamIn (*xml, "b0freq", "nan");
    setParamIn (*xml, "b0gain", "inf");
    // Finite as a double but beyond the float range of about 3.4e38, so it turns infinite only
    // when narrowed to float.
    setParamIn (*xml, "out", "-1e39");
    xml->setAttribute ("steps0", "nan,inf,-inf,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5");
    // 255 numbers plus "nan" make the required 256 tokens, so the curve is accepted and the bad
    // entry is read as 0, unlike a curve of the wrong length, which is dropped whole.
    auto reference = curveText (255) + " nan";
    xml->setAttribute ("matchRef", reference);

    // Slot B carries a non-finite value too.
    auto* ab = abElement (*xml);
    // Copied after the edits above, so slot B holds those bad values as well as its own. Its
    // nested "AB" is removed because a slot never holds slots.
    auto slotB = std::make_unique<juce::XmlElement> (*xml);
    slotB->removeChildElement (slotB->getChildByName ("AB"), true);
    setParamIn (*slotB, "b1gain", "-inf");
    // The parent deletes the old child and takes ownership of the new one, hence the release.
    ab->replaceChildElement (ab->getChildElement (1), slotB.release());

    QuorvaneProcessor p;
    restoreXml (p, *xml);

    // Looks at both the normalised and the plain value of each parameter, then at each stored
    // motion step. It runs once after the restore and again after the switch to slot B.
    auto allFinite = [&p]
    {
        for (auto* parameter : p.getParameters())
            if (! std::isfinite (parameter->getValue())
                || ! std::isfinite (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValue())))
                return false;
        for (int band = 0; band < numBands; ++band)
            for (int step = 0; step < numMotionSteps; ++step)
                if (! std::isfinite (p.customSteps[band][step].load()))
                    return false;
        return true;
    };

    EXPECT_TRUE (allFinite());
    EXPECT_EQ (p.rawParameterValue ("b0freq"), 20.0f) << "read as 0, limited by the range";
    EXPECT_EQ (p.rawParameterValue ("b0gain"), 0.0f);
    EXPECT_EQ (p.rawParameterValue ("out"), 0.0f);
    EXPECT_EQ (p.motionStep (0, 0), 0.0f);
    EXPECT_EQ (p.motionStep (0, 1), 0.0f);
    ASSERT_TRUE (p.hasMatchReference());
    EXPECT_EQ (p.getReferenceCurve()[255], 0.0f);

    // Slot B's values reach the parameters only on this switch, so they need a check of their own.
    p.switchAB (1);
    EXPECT_TRUE (allFinite());
    EXPECT_EQ (p.rawParameterValue ("b1gain"), 0.0f);
}

// A host's save reads under the state lock like every other reader: a save made on one thread while another is
// inside a program load waits for the load and holds all of it.
TEST (PluginState, ASaveWaitsForAProgramLoadInProgress)
{
    QuorvaneProcessor p;

    // Holds the loading thread inside the load, the state lock held, once the load has begun to write: until
    // the save has been called, then for a while longer, in which a save that does not wait returns.
    struct InsideTheLoad : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            // Only the first property change blocks; exchange returns true for later ones, which
            // lets the rest of the load run through.
            if (entered.exchange (true))
                return;
            while (! saving)
                std::this_thread::yield();
            // Set after the sleep, so a save that returns early finds the flag still false.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            leaving = true;
        }
        std::atomic<bool> entered { false }, saving { false }, leaving { false };
    } inside;
    // Must be attached before the thread starts, or the first write could be missed and the wait
    // for "entered" would never end.
    p.getValueTreeState().state.addListener (&inside);

    const int program = 1;
    std::thread host ([&] { p.setCurrentProgram (program); });
    while (! inside.entered)
        std::this_thread::yield();

    juce::MemoryBlock saved;
    inside.saving = true;
    p.getStateInformation (saved);
    // Read straight after the save and before the join: once the thread has been joined the flag
    // is true in any case and proves nothing.
    const bool loadWasHeld = inside.leaving;
    host.join();
    p.getValueTreeState().state.removeListener (&inside);

    EXPECT_TRUE (loadWasHeld) << "the save did not wait for the load";
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("preset", -1), program);
    // Compared with a save made after the load has finished, so a state caught halfway through the
    // program would differ.
    EXPECT_TRUE (xml->isEquivalentTo (savedXml (p).get(), false));
}
