/*
 * Adds, deletes, converts and duplicates bands by writing their parameters, decides which bands a
 * tab shows and words the status texts. The four editing commands share one frame: check the
 * request, let beginBandTransaction flush earlier edits and open an undo transaction, write the
 * values, then call recordPendingChanges so those values belong to that transaction. A band counts
 * as existing while its bpOn is at least 0.5, so adding and duplicating write bpOn last and
 * deleting just switches it off. Motion steps and the auditioned band live in the processor
 * outside the band parameters, so the commands handle them separately.
 */
#include "ui/params/BandCommands.h"

#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/params/ParameterDoor.h"

namespace ui
{
namespace
{
bool isBandIndex (int band) noexcept { return band >= 0 && band < numBands; }

// The value a band's "gain" takes when it becomes `kind` (1..6); g is the click's gain or, for a
// conversion, the gain from before it.
float kindGain (int kind, bool fromClick, float g)
{
    // Clicks and conversions differ for harmonics and saturation: a gain of -9 dB becomes 4 when
    // clicked but 9 when converted. Width replaces a gain within 1 dB of zero by 4. Delay and
    // reverb keep -24 to -3 dB and replace anything higher by their own start value, so for delay
    // -5 stays, 0 becomes -10 and -40 becomes -24.
    switch (kind)
    {
        case BandKind::harmonics:
        case BandKind::saturation: return juce::jlimit (4.0f, 24.0f, fromClick ? g : std::abs (g)); // never a cut
        case BandKind::transient:  return juce::jlimit (-12.0f, 12.0f, g);
        case BandKind::width:      return juce::jlimit (-30.0f, 9.0f, std::abs (g) < 1.0f ? 4.0f : g);
        case BandKind::delay:      return g > -3.0f ? -10.0f : juce::jmax (g, -24.0f);
        case BandKind::reverb:     return g > -3.0f ? -9.0f : juce::jmax (g, -24.0f);
        default:                   return g;
    }
}

// The Q a band of `kind` (1..6) starts with.
constexpr float kindQ[numBandKinds] = { 0.0f, 1.2f, 0.8f, 0.9f, 0.7f, 0.9f, 0.8f };

void resetToDefaults (QuorvaneProcessor& processor, int band)
{
    for (int p = 0; p < numBandParams; ++p)
        if (auto* parameter = parameterOf (processor, band, (BandParam) p))
            setNormalised (parameter, parameter->getDefaultValue());
}

int kindForClick (const AddRequest& request)
{
    // An explicit kind wins over the tab; a negative one leaves the choice to the tab. MOTION
    // shows bands of every kind and so names none itself, hence EQ.
    if (request.kind >= 0)
        return juce::jmin (request.kind, numBandKinds - 1);
    return request.tab == EditorTab::motion ? BandKind::eq : juce::jlimit (0, numBandKinds - 1, tabIndex (request.tab));
}

// EQ bands from a click: on MOTION a bell that moves (a gain near 0 dB would not be heard moving);
// elsewhere a cut at the plot's edges, else a bell at the click's gain.
void applyEqClickDefaults (QuorvaneProcessor& processor, int band, const AddRequest& request, float clampedGain)
{
    if (request.tab == EditorTab::motion)
    {
        // The test reads the gain as clicked, the value written is the limited one: 0.4 dB becomes
        // 6, -3 dB stays -3 if the range allows it. The type is not written, so it keeps the
        // default from resetToDefaults.
        writePlain (processor, band, bpGain, std::abs (request.gain) < 1.0f ? 6.0f : clampedGain);
        writePlain (processor, band, bpQ, 1.4f);
        return;
    }

    const float t = request.xFraction;
    // The low cut is tested first and either condition is enough: 30 Hz gives a low cut wherever
    // it lies on the plot, 16000 Hz a high cut unless the click is in the leftmost 6 percent.
    const int type = (request.freq < 32.0f || t < 0.06f)      ? BandFilterType::lowCut
                     : (t > 0.95f || request.freq > 15000.0f) ? BandFilterType::highCut
                                                              : BandFilterType::bell;
    writePlain (processor, band, bpType, (float) type);
    if (type == BandFilterType::bell)
        writePlain (processor, band, bpGain, clampedGain);
    else
        writePlain (processor, band, bpQ, 0.7071f);
}
} // namespace

juce::String bandKindName (int kind)
{
    return choiceName (bpKind, juce::jlimit (0, numBandKinds - 1, kind));
}

void recordPendingChanges (QuorvaneProcessor& processor)
{
    processor.flushParametersToState();
}

void recordPendingChanges (juce::AudioProcessorValueTreeState& tree)
{
    // The plug-in's processor flushes the parameter values into the tree under its state lock, the editor's
    // changes into the open transaction; another tree flushes as it is copied.
    if (auto* owner = dynamic_cast<QuorvaneProcessor*> (&tree.processor))
        owner->flushParametersToState();
    else
        tree.copyState();
}

void beginBandTransaction (QuorvaneProcessor& processor, const juce::String& name)
{
    // Must come before the new transaction opens: edits still waiting would otherwise join this
    // command and be undone with it.
    recordPendingChanges (processor);
    processor.beginUndoTransaction (name);
}

void clearAuditionedBand (QuorvaneProcessor& processor)
{
    if (processor.soloBand.load() != -1)
        processor.soloBand.exchange (-1);
}

bool isBandShownOnTab (const QuorvaneProcessor& processor, int band, EditorTab tab)
{
    // The index is checked first, so an invalid band never reaches the parameter lookup.
    if (! isBandIndex (band) || plainValue (processor, band, bpOn) < 0.5f)
        return false;
    if (tab == EditorTab::motion)
        return true;
    return isTabOfKind (tab, (int) plainValue (processor, band, bpKind));
}

juce::Array<int> shownBands (const QuorvaneProcessor& processor, EditorTab tab)
{
    juce::Array<int> bands;
    for (int band = 0; band < numBands; ++band)
        if (isBandShownOnTab (processor, band, tab))
            bands.add (band);
    return bands;
}

void applyKindDefaults (QuorvaneProcessor& processor, int band, int kind, bool fromClick, float freq, float gain)
{
    // Type and Q stay as they are when a band becomes EQ; a gain of 18 dB is written as 12, while
    // one of 9 dB is not written at all.
    if (kind == BandKind::eq)
    {
        // Back to EQ: only a gain beyond what an EQ band is meant to do is brought in.
        if (std::abs (gain) > 12.0f)
            writePlain (processor, band, bpGain, juce::jlimit (-12.0f, 12.0f, gain));
        return;
    }
    if (kind < 1 || kind >= numBandKinds)
        return;

    // Shelves survive a change to a non-EQ kind; any other type, a cut for instance, becomes a
    // bell.
    const int type = (int) plainValue (processor, band, bpType);
    if (! isShelfType (type))
        writePlain (processor, band, bpType, (float) BandFilterType::bell);

    writePlain (processor, band, bpGain, kindGain (kind, fromClick, gain));

    // Comes after the bell has been written and overrides it: a width band clicked at 5000 Hz
    // becomes a high shelf, at 100 Hz a low shelf, at 1000 Hz it keeps the type from above.
    if (kind == BandKind::width && fromClick)
    {
        if (freq > 2500.0f)
            writePlain (processor, band, bpType, (float) BandFilterType::highShelf);
        else if (freq < 200.0f)
            writePlain (processor, band, bpType, (float) BandFilterType::lowShelf);
    }

    // A converted band keeps its own Q up to 6; a clicked one always takes the start value. The
    // index is valid because kinds below 1 or past the last have returned already.
    if (fromClick || plainValue (processor, band, bpQ) > 6.0f)
        writePlain (processor, band, bpQ, kindQ[kind]);
}

int addBand (QuorvaneProcessor& processor, const AddRequest& request)
{
    // Looked up before the transaction opens, so a full set of bands returns -1 without starting
    // an undo step.
    const int band = processor.firstFreeBand();
    if (band < 0)
        return -1;

    beginBandTransaction (processor, "Add band");
    // A free slot can still hold the settings and steps of a deleted band, as deleteBands leaves
    // its other parameters alone. The reset must precede the writes below, which rely on defaults
    // for whatever they skip.
    resetToDefaults (processor, band);
    processor.clearMotionPattern (band);

    const float freq = limitPlain (bpFreq, request.freq);
    const float clampedGain = limitPlain (bpGain, request.gain);
    const int kind = kindForClick (request);
    writePlain (processor, band, bpKind, (float) kind);

    if (kind == BandKind::eq)
        applyEqClickDefaults (processor, band, request, clampedGain);
    else
        applyKindDefaults (processor, band, kind, true, freq, clampedGain);

    if (request.tab == EditorTab::motion)
    {
        writePlain (processor, band, bpMot, 1.0f);
        // Steps alternate between full and zero, starting with full: 1, 0, 1, 0.
        for (int step = 0; step < numMotionSteps; ++step)
            processor.setMotionStep (band, step, step % 2 == 0 ? 1.0f : 0.0f);
    }

    writePlain (processor, band, bpFreq, freq);
    writePlain (processor, band, bpOn, 1.0f); // audible only once everything else is in place
    recordPendingChanges (processor);
    return band;
}

void deleteBands (QuorvaneProcessor& processor, const juce::Array<int>& bands, const juce::String& transactionName)
{
    beginBandTransaction (processor, transactionName);
    for (const int band : bands)
    {
        if (! isBandIndex (band))
            continue;
        writePlain (processor, band, bpOn, 0.0f);
        processor.clearMotionPattern (band);
        // Without this the audition would stay on a band that is switched off; auditioning another
        // band is left untouched.
        if (processor.soloBand.load() == band)
            clearAuditionedBand (processor);
    }
    recordPendingChanges (processor);
}

bool changeBandKind (QuorvaneProcessor& processor, int band, int kind)
{
    // Asking for the kind the band already has returns false too, so no undo step is opened and
    // its gain and Q are not adjusted again.
    if (! isBandIndex (band) || kind < 0 || kind >= numBandKinds || (int) plainValue (processor, band, bpKind) == kind)
        return false;

    beginBandTransaction (processor, "Change band kind");
    // Read before the kind is written, because applyKindDefaults derives the new gain from the one
    // the band had earlier.
    const float gain = plainValue (processor, band, bpGain);
    writePlain (processor, band, bpKind, (float) kind);
    const float freq = plainValue (processor, band, bpFreq);
    applyKindDefaults (processor, band, kind, false, freq, gain);
    recordPendingChanges (processor);
    return true;
}

DuplicateResult duplicateBand (QuorvaneProcessor& processor, int source)
{
    // The node menu answers asynchronously: by then the band may have been deleted.
    if (! isBandIndex (source) || plainValue (processor, source, bpOn) < 0.5f)
        return { -1, "There is no band to duplicate" };

    const int target = processor.firstFreeBand();
    if (target < 0)
        return { -1, allBandsInUseText() };

    beginBandTransaction (processor, "Duplicate band");

    // "on" is left for last: the copy must not play with its old settings while the others arrive.
    for (int p = 0; p < numBandParams; ++p)
        if (p != bpOn)
            writePlain (processor, target, (BandParam) p, plainValue (processor, source, (BandParam) p));

    // Cleared even when the source has no custom steps, so the copy cannot inherit a pattern left
    // in its slot.
    processor.clearMotionPattern (target);
    if (processor.hasCustomSteps[source].load())
        for (int step = 0; step < numMotionSteps; ++step)
            processor.setMotionStep (target, step, processor.motionStep (source, step));

    // Replaces the frequency copied in the loop, moving the copy about a third of an octave up so
    // its node does not cover the source: 1000 Hz becomes 1260 Hz. Near the top, limitPlain holds
    // it within the parameter's range.
    writePlain (processor, target, bpFreq, limitPlain (bpFreq, plainValue (processor, source, bpFreq) * 1.26f));
    writePlain (processor, target, bpOn, 1.0f);
    recordPendingChanges (processor);
    return { target, {} };
}

juce::String allBandsInUseText()
{
    return "All " + juce::String (numBands) + " bands are in use";
}

juce::String bandIsNowText (int band, int kind)
{
    // Bands are numbered from 0 in the code and from 1 for the user: band 0 reads "Band 1".
    return "Band " + juce::String (band + 1) + " is now " + bandKindName (kind).toUpperCase();
}

juce::String bandsSelectedText (int count)
{
    return juce::String (count) + " bands selected - drag one to move them all, Delete removes them";
}
} // namespace ui
