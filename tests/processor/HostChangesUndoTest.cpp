// The undo history records the user's own edits only: the host's automation (on its audio thread), its program
// changes and its parameter sets reach the state tree unrecorded, an editor command stays one undo step whatever
// the host does around it, and the history stays within the undo manager's limits when the host sets parameters
// on the message thread, where its changes look like the editor's.
#include "support/EditorHarness.h"
#include "support/StressRounds.h"
#include "support/TestProcessor.h"
#include "ui/params/BandCommands.h"
#include "ui/params/ParameterDoor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace testing_support;

namespace
{
constexpr int blockSize = 64;

float plain (QuorvaneProcessor& p, const juce::String& id) { return p.rawParameterValue (id); }

float treeValue (QuorvaneProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().state.getChildWithProperty ("id", id).getProperty ("value");
}

// Parameters the host automates: continuous ones of bands that programs and the band commands below also set.
std::vector<juce::RangedAudioParameter*> parametersOfBands (QuorvaneProcessor& p, int firstBand, int bands)
{
    std::vector<juce::RangedAudioParameter*> found;
    for (int band = firstBand; band < firstBand + bands; ++band)
        for (const auto* suffix : { "freq", "gain", "q", "thr" })
            found.push_back (p.getValueTreeState().getParameter (bandParamId (band, suffix)));
    return found;
}

// A value that differs from the one before at every step, within the parameter's range.
float automationValue (int step, size_t parameter)
{
    return 0.1f + 0.8f * (float) ((step * 7 + (int) parameter * 13) % 97) / 97.0f;
}

// The host's audio thread: before each block it applies the automation's values as JUCE's VST3 wrapper does
// (setValueNotifyingHost there), then processes the block. `progress` counts the blocks done. A block waits until
// `mayProcess` lets it, if given (whoever changes what it looks at calls wake()), or until the test ends early.
struct HostAudioThread
{
    HostAudioThread (QuorvaneProcessor& p, std::vector<juce::RangedAudioParameter*> automatedIn, int blocksIn,
                     std::function<bool (int block)> mayProcessIn = {})
        : automated (std::move (automatedIn)), blocks (blocksIn), mayProcess (std::move (mayProcessIn))
    {
        thread = std::thread ([this, &p]
        {
            juce::AudioBuffer<float> buffer (4, blockSize);
            juce::MidiBuffer midi;
            for (int block = 0; block < blocks; ++block)
            {
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    changed.wait (lock, [&] { return ! mayProcess || mayProcess (block) || ending; });
                }
                for (size_t i = 0; i < automated.size(); ++i)
                    automated[i]->setValueNotifyingHost (automationValue (block, i));
                buffer.clear();
                buffer.setSample (0, 0, 0.25f);
                p.processBlock (buffer, midi);
                progress.store (block + 1);
                wake();
            }
        });
    }

    ~HostAudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ending = true;
        }
        changed.notify_all();
        join();
    }

    void wake()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
        }
        changed.notify_all();
    }

    // Returns once `count` blocks (at most all of them) have been processed.
    void waitUntilProcessed (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [&] { return progress.load() >= std::min (count, blocks); });
    }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    bool done() const { return progress.load() >= blocks; }

    std::vector<juce::RangedAudioParameter*> automated;
    const int blocks;
    const std::function<bool (int)> mayProcess;
    std::atomic<int> progress { 0 };
    std::mutex mutex;
    std::condition_variable changed;
    bool ending = false;
    std::thread thread;
};

// Runs the message loop (this thread is the message thread), where the flush's timer flushes and the plug-in's
// posted messages arrive, until `done`; `afterFlush` sees the undo manager after each flush.
template <typename Done, typename AfterFlush>
void flushUntil (QuorvaneProcessor& p, Done&& done, AfterFlush&& afterFlush)
{
    for (int flushes = p.treeFlushCount(); ! done();)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (p.treeFlushCount() != flushes)
        {
            flushes = p.treeFlushCount();
            afterFlush();
        }
    }
    p.flushParametersToState();
    afterFlush();
}

std::vector<float> valuesOf (const std::vector<juce::RangedAudioParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* parameter : parameters)
        values.push_back (parameter->convertFrom0to1 (parameter->getValue()));
    return values;
}

// Whether two lists of plain values are the same but for the rounding of a value taken back from the state tree.
bool sameValues (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-4f * (1.0f + std::abs (b[i])))
            return false;
    return true;
}
} // namespace

// With no editor, the host changes programs (from a thread of its own, cycling through programs so that values
// really change) and automates 20 parameters on its audio thread while the flush runs on the message thread.
// The history must not grow: none of it is the user's. The number of units is counted after every flush; the
// largest count over the second half of the run may be no larger than over the first (a plateau).
TEST (HostChangesUndo, HostProgramsAndAutomationWithoutAnEditorLeaveTheHistoryBounded)
{
    QuorvaneProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    auto& undo = p.getUndoManager();
    ASSERT_FALSE (undo.canUndo());

    const int programChanges = roundsFromEnvironment ("QUORVANE_HOST_PROGRAM_CHANGES", 20000);
    const int blocks = 2 * programChanges;

    // The two host threads keep pace: two blocks for every program change.
    std::atomic<int> programsDone { 0 };
    HostAudioThread audio (p, parametersOfBands (p, 0, 5), blocks,
                           [&] (int block) { return block < 2 * programsDone.load() || programsDone.load() == programChanges; });
    std::thread host ([&]
    {
        for (int i = 0; i < programChanges; ++i)
        {
            p.setCurrentProgram (1 + (i * 5) % (p.getNumPrograms() - 1));
            programsDone.store (i + 1);
            audio.wake();
        }
    });

    int largestFirstHalf = 0, largestSecondHalf = 0, flushes = 0;
    flushUntil (p, [&] { return audio.done() && programsDone.load() == programChanges; }, [&]
    {
        ++flushes;
        const int units = undo.getNumberOfUnitsTakenUpByStoredCommands();
        const bool secondHalf = audio.progress.load() * 2 >= blocks && programsDone.load() * 2 >= programChanges;
        int& largest = secondHalf ? largestSecondHalf : largestFirstHalf;
        largest = std::max (largest, units);
    });
    host.join();
    audio.join();
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();

    EXPECT_GT (flushes, 1) << "the flush's timer never ran";
    EXPECT_LE (largestFirstHalf, QuorvaneProcessor::undoUnitLimit);
    EXPECT_LE (largestSecondHalf, QuorvaneProcessor::undoUnitLimit);
    EXPECT_LE (largestSecondHalf, largestFirstHalf) << "the history grew in the second half";
    EXPECT_FALSE (undo.canUndo()) << "the host's changes were recorded: " << undo.getNumberOfUnitsTakenUpByStoredCommands()
                                  << " units";
    p.releaseResources();
}

// A host program change leaves nothing to undo, on whichever thread it comes (and with the upgrade of harmonics
// set on EQ bands, which "Vocal Air & Presence" needs, writing inside it); the editor's load of that program is
// one undo step, which takes every band back.
TEST (HostChangesUndo, AHostProgramChangeLeavesNothingToUndo)
{
    const struct
    {
        const char* name;
        std::function<void (QuorvaneProcessor&, int)> change;
    } cases[] = {
        { "on a host thread", [] (QuorvaneProcessor& p, int program) { std::thread ([&] { p.setCurrentProgram (program); }).join(); } },
        { "on the message thread", [] (QuorvaneProcessor& p, int program) { p.setCurrentProgram (program); } },
    };

    for (const auto& c : cases)
    {
        for (const int program : { 1, 42, 95 })
        {
            QuorvaneProcessor p;
            const auto defaults = valuesOf (parametersOfBands (p, 0, numBands));
            c.change (p, program);
            ASSERT_TRUE (pumpPostedMessages());
            p.flushParametersToState();
            EXPECT_FALSE (sameValues (valuesOf (parametersOfBands (p, 0, numBands)), defaults)) << c.name << ", program " << program;
            EXPECT_FALSE (p.canUndo()) << c.name << ", program " << program;
        }
    }

    QuorvaneProcessor p;
    const auto defaults = valuesOf (parametersOfBands (p, 0, numBands));
    p.beginUndoTransaction ("load");
    p.loadFactoryPreset (1);
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();
    ASSERT_TRUE (p.canUndo());
    p.undo();
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_TRUE (sameValues (valuesOf (parametersOfBands (p, 0, numBands)), defaults)) << "UNDO of the load";
    EXPECT_FALSE (p.canUndo());
}

// An editor command (a band added), then a few seconds of the host's automation of other bands on its audio
// thread with the flush running in between: one UNDO takes the command back and leaves the host's values as they
// are; REDO brings the command back, again leaving them.
TEST (HostChangesUndo, AnEditorCommandStaysOneUndoStepThroughTheHostsAutomation)
{
    QuorvaneProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    p.flushParametersToState();
    p.getUndoManager().clearUndoHistory();

    const auto commandBand = parametersOfBands (p, 0, 1);
    const auto beforeCommand = valuesOf (commandBand);
    ASSERT_EQ (ui::addBand (p, { 0, ui::EditorTab::eq, 2500.0f, 7.5f, 0.5f }), 0);
    const auto afterCommand = valuesOf (commandBand);
    ASSERT_NE (afterCommand, beforeCommand);

    // Three seconds of blocks, with a flush after every tenth of a second, as the flush's timer makes them.
    const int threeSeconds = 3 * 48000 / blockSize, blocksPerFlush = threeSeconds / 30;
    std::atomic<int> flushes { 0 };
    HostAudioThread audio (p, parametersOfBands (p, 4, 5), threeSeconds,
                           [&] (int block) { return block < (flushes.load() + 1) * blocksPerFlush; });
    while (! audio.done())
    {
        audio.waitUntilProcessed ((flushes.load() + 1) * blocksPerFlush);
        p.flushParametersToState();
        ++flushes;
        audio.wake();
    }
    audio.join();
    const auto hostValues = valuesOf (audio.automated);

    p.undo();
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();
    EXPECT_TRUE (sameValues (valuesOf (commandBand), beforeCommand)) << "UNDO did not take the band back";
    EXPECT_EQ (valuesOf (audio.automated), hostValues) << "UNDO moved what the host automated";
    EXPECT_FALSE (p.canUndo());

    ASSERT_TRUE (p.canRedo());
    p.redo();
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();
    EXPECT_TRUE (sameValues (valuesOf (commandBand), afterCommand)) << "REDO did not bring the band back";
    EXPECT_EQ (valuesOf (audio.automated), hostValues) << "REDO moved what the host automated";
    for (auto* parameter : audio.automated)
        EXPECT_EQ (treeValue (p, parameter->getParameterID()), plain (p, parameter->getParameterID()));
    p.releaseResources();
}

// With the editor open on the band the host automates, its controls follow the host's values on the message
// thread: that is no edit either, and a second of automation, with the editor refreshing and the flush running in
// between, leaves nothing to undo.
TEST (HostChangesUndo, WithTheEditorShowingTheAutomatedBandNothingIsRecorded)
{
    EditorHarness h;
    auto& p = h.processor;
    for (const auto& [suffix, value] : { std::pair<const char*, float> { "on", 1.0f }, { "kind", 0.0f }, { "type", 0.0f } })
        p.setParameterPlain (bandParamId (0, suffix), value);
    h.root().selectTab (0);
    h.root().view.selectBand (0);
    h.root().tick (0.06);
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();
    p.getUndoManager().clearUndoHistory();

    auto automated = parametersOfBands (p, 0, 1);
    for (auto* global : { ui::parameterOf (p, gpOut), ui::parameterOf (p, gpMix) })
        automated.push_back (global);
    const int oneSecond = 48000 / blockSize, blocksPerFlush = oneSecond / 10;
    std::atomic<int> flushes { 0 };
    HostAudioThread audio (p, automated, oneSecond, [&] (int block) { return block < (flushes.load() + 1) * blocksPerFlush; });
    while (! audio.done())
    {
        audio.waitUntilProcessed ((flushes.load() + 1) * blocksPerFlush);
        ASSERT_TRUE (pumpPostedMessages());
        h.root().tick (0.06);
        p.flushParametersToState();
        ++flushes;
        audio.wake();
    }
    audio.join();
    ASSERT_TRUE (pumpPostedMessages());
    h.root().tick (0.06);
    p.flushParametersToState();

    EXPECT_FALSE (p.canUndo()) << p.getUndoManager().getNumberOfUnitsTakenUpByStoredCommands() << " units recorded";
    for (auto* parameter : automated)
        EXPECT_EQ (treeValue (p, parameter->getParameterID()), plain (p, parameter->getParameterID())) << parameter->getParameterID();
}

// After an UNDO the message thread tells the host of the values it moved. The host's automation of one of them
// moves it again on the audio thread: the telling is no edit of the user's, and the next flush must not record
// the host's value as one, which would clear the REDO list.
TEST (HostChangesUndo, TellingTheHostAfterAnUndoRecordsNothing)
{
    QuorvaneProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    p.flushParametersToState();
    p.getUndoManager().clearUndoHistory();

    ui::beginBandTransaction (p, "Gain");
    ui::writePlain (p, 0, bpGain, 9.0f);
    ui::recordPendingChanges (p);

    p.undo(); // the host is told once this thread next delivers its messages
    {
        HostAudioThread audio (p, { ui::parameterOf (p, 0, bpGain) }, 1);
    }
    ASSERT_NE (plain (p, "b0gain"), 0.0f);
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();

    EXPECT_TRUE (p.canRedo());
    EXPECT_EQ (treeValue (p, "b0gain"), plain (p, "b0gain"));
    p.releaseResources();
}

// With the editor open the host's UI thread is the message thread, and a host may set parameters there: they
// look like the editor's and are recorded. The history must still stay within the undo manager's limits: it keeps
// at most undoUnitLimit units but never fewer than its undoTransactionsKept newest transactions, so while one
// transaction over the limit is still among those, the limit is passed by up to one flush per kept transaction;
// once it is gone, by one flush at most. The same with a gesture of the editor held all along (a drag that does
// not end), where only a transaction over the limit on its own is closed: it is never larger than the limit and
// one flush.
TEST (HostChangesUndo, HostSetsOnTheMessageThreadKeepTheHistoryWithinTheManagersLimits)
{
    constexpr int limit = QuorvaneProcessor::undoUnitLimit;
    constexpr int kept = QuorvaneProcessor::undoTransactionsKept;
    const int rounds = 4000; // some 3.5 million units recorded in all, when nothing bounds them

    for (const bool gestureHeld : { false, true })
    {
        QuorvaneProcessor p;
        auto& undo = p.getUndoManager();
        const auto hostSet = parametersOfBands (p, 2, 3); // 12 parameters
        auto* held = ui::parameterOf (p, 20, bpGain);
        if (gestureHeld)
            ui::beginGesture (held);

        int largestFlush = 0, largestOpen = 0, largestFirstHalf = 0, largestSecondHalf = 0, previous = 0;
        for (int round = 0; round < rounds; ++round)
        {
            for (size_t i = 0; i < hostSet.size(); ++i)
                hostSet[i]->setValueNotifyingHost ((round % 2 == 0 ? 0.3f : 0.7f) + 0.01f * (float) i);
            p.flushParametersToState();

            const int units = undo.getNumberOfUnitsTakenUpByStoredCommands();
            largestFlush = std::max (largestFlush, units - previous);
            previous = units;
            largestOpen = std::max (largestOpen, p.openTransactionUnits());
            int& largest = round < rounds / 2 ? largestFirstHalf : largestSecondHalf;
            largest = std::max (largest, units);
        }
        if (gestureHeld)
            ui::endGesture (held);

        const auto what = gestureHeld ? "a gesture held" : "no gesture held";
        ASSERT_GT (largestFlush, 0) << what << ": nothing recorded";
        EXPECT_LE (largestOpen, limit + largestFlush) << what;
        EXPECT_LE (largestSecondHalf, largestFirstHalf) << what << ": the history grew in the second half";
        if (! gestureHeld)
        {
            EXPECT_LE (largestFirstHalf, limit + kept * largestFlush) << what;
            EXPECT_LE (largestSecondHalf, limit + largestFlush) << what;
        }
        else
        {
            EXPECT_LE (largestFirstHalf, kept * (limit + largestFlush)) << what;
        }
    }
}

// A user's history over the undo manager's limit is no rarity: a few presets loaded from the editor pass it. A
// drag there (a gesture held across many flushes) is still one undo step, and pushes none of the presets out.
TEST (HostChangesUndo, ADragOverAHistoryPastTheLimitIsOneUndoStep)
{
    QuorvaneProcessor p;
    auto& undo = p.getUndoManager();
    int loads = 0;
    for (int program = 1; undo.getNumberOfUnitsTakenUpByStoredCommands() <= QuorvaneProcessor::undoUnitLimit; ++program)
    {
        ASSERT_LT (program, p.getNumPrograms());
        ui::beginBandTransaction (p, "Preset");
        p.loadFactoryPreset (program);
        ui::recordPendingChanges (p);
        ++loads;
    }
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();
    const auto beforeDrag = valuesOf (parametersOfBands (p, 0, numBands));
    const auto stepsBefore = undo.getUndoDescriptions().size();

    auto* dragged = ui::parameterOf (p, 23, bpFreq);
    auto* alsoDragged = ui::parameterOf (p, 23, bpGain);
    p.beginUndoTransaction ("Drag");
    ui::beginGesture (dragged);
    ui::beginGesture (alsoDragged);
    for (int move = 0; move < 40; ++move) // four seconds of the flush's ticks
    {
        ui::setPlain (dragged, 200.0f + 50.0f * (float) move);
        ui::setPlain (alsoDragged, -12.0f + 0.5f * (float) move);
        p.flushParametersToState();
    }
    ui::endGesture (dragged);
    ui::endGesture (alsoDragged);
    p.flushParametersToState();

    EXPECT_EQ (undo.getUndoDescriptions().size(), stepsBefore + 1) << loads << " presets loaded before";
    EXPECT_EQ (undo.getUndoDescription().toStdString(), "Drag");
    p.undo();
    ASSERT_TRUE (pumpPostedMessages());
    p.flushParametersToState();
    EXPECT_TRUE (sameValues (valuesOf (parametersOfBands (p, 0, numBands)), beforeDrag)) << "one UNDO did not take the whole drag back";
}

// The flush writes a parameter's value into the state tree while the host's audio thread may move the parameter:
// here it moves at the very moment the tree is told of the write (a listener of the tree added after the
// processor's, which the tree calls first, has the "audio thread" set it). The parameter tree, told of the write
// after both, must not set the parameter back to the value written (and tell the host so): the host's value stays,
// in the parameter and in the tree. For a value the editor changed (recorded in the undo history) and one the host
// changed (unrecorded).
TEST (HostChangesUndo, AValueTheAudioThreadMovesWhileTheFlushWritesItIsKept)
{
    struct AudioThreadMovesIt : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (moved || property != juce::Identifier ("value") || tree.getProperty ("id").toString() != parameter->getParameterID())
                return;
            moved = true;
            std::thread ([this] { parameter->setValueNotifyingHost (parameter->convertTo0to1 (hostValue)); }).join();
        }

        juce::RangedAudioParameter* parameter = nullptr;
        float hostValue = -9.0f;
        bool moved = false;
    };

    for (const bool byEditor : { true, false })
    {
        const auto what = byEditor ? "changed by the editor" : "changed by the host";
        QuorvaneProcessor p;
        p.flushParametersToState();
        AudioThreadMovesIt audio;
        audio.parameter = ui::parameterOf (p, 3, bpGain);
        const auto id = audio.parameter->getParameterID();

        if (byEditor)
            ui::setPlain (audio.parameter, 6.0f);
        else
            std::thread ([&] { audio.parameter->setValueNotifyingHost (audio.parameter->convertTo0to1 (6.0f)); }).join();

        p.getValueTreeState().state.addListener (&audio);
        p.flushParametersToState();
        p.getValueTreeState().state.removeListener (&audio);

        ASSERT_TRUE (audio.moved) << what;
        EXPECT_EQ (plain (p, id), -9.0f) << what;
        EXPECT_EQ (audio.parameter->convertFrom0to1 (audio.parameter->getValue()), -9.0f) << what;
        EXPECT_EQ (treeValue (p, id), -9.0f) << what;
        EXPECT_EQ (p.canUndo(), byEditor) << what;
    }
}
