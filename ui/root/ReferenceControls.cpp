// Everything around MATCH on the EQ tab: reference files dropped on the editor, the sidechain and captured
// references, capturing this track, learning it again, and MATCH itself.
#include "ui/root/QuorvaneUI.h"

#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/root/StatusBox.h"

#include <algorithm>

namespace ui
{
namespace
{
constexpr const char* referenceExtensions = "wav;aif;aiff;flac;mp3;ogg;m4a";
constexpr double secondsBeforeMatch = 3.0;
constexpr double framesBeforeMatch = 8.0; // the learned track curve exists from this many counted frames

// Judges by the extension alone, ignoring case; the file is not opened here. hasFileExtension()
// takes the semicolon-separated list as alternatives, so a new format needs one more entry in
// referenceExtensions.
bool isReferenceFile (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (referenceExtensions);
}
} // namespace

// One usable file is enough to accept the drag, because filesDropped() picks it out of the rest.
bool QuorvaneUI::isInterestedInFileDrag (const juce::StringArray& files)
{
    return std::any_of (files.begin(), files.end(), isReferenceFile);
}

void QuorvaneUI::filesDropped (const juce::StringArray& files, int, int)
{
    // Takes the first usable file and ignores the others: dropping cover.png, mix.wav and b.flac
    // loads mix.wav. With no match, the current reference and tab stay as they are.
    const auto first = std::find_if (files.begin(), files.end(), isReferenceFile);
    if (first == files.end())
        return;

    const auto file = juce::File::createFileWithoutCheckingPath (*first);
    processor.loadReferenceFile (file);
    selectTab (EditorTab::eq);
    showStatus (statusNaming ("Reference: ", file.getFileName(), " - analysing, then play this track and press MATCH"), 4.0);
}

// tick() calls this up to 30 times a second, so the count last reported is remembered and a
// message appears once per change. A jump from 1 to 3 between two calls gives one message, not
// two.
void QuorvaneUI::reportMissingReferenceDecoder()
{
    const int missing = processor.referenceDecoderMissingCount();
    if (missing == referenceDecoderMissingShown)
        return;
    referenceDecoderMissingShown = missing;
    showStatus (referenceDecoderFaultText (processor.referenceDecoderFault()), 4.0);
}

juce::String referenceDecoderFaultText (DecoderFault fault)
{
    const juce::String cannot ("Reference files cannot be analysed: ");
    switch (fault)
    {
        case DecoderFault::libraries:
            return cannot + "FFmpeg's libraries are missing or of another version - install " + ffmpegLibraryPackages();
        case DecoderFault::refused:
            return cannot + "this system refuses the decoder its limits or sandbox - reinstall QUORVANE";
        // The caller reports on a changed count and reads the fault separately, so none can arrive
        // here too. It shares the text for a missing decoder, which keeps the status from being
        // blank.
        case DecoderFault::none:
        case DecoderFault::missing:
        default:
            return statusNaming (cannot, decoderPathForDisplay (referenceDecoderBesideThisCode()),
                                 " is missing or cannot run - reinstall QUORVANE");
    }
}

void QuorvaneUI::fromSidechainClicked()
{
    // The call inside the condition does the work; its result picks the message.
    showStatus (processor.useSidechainAsReference() ? "Reference: sidechain average"
                                                    : "No sidechain signal yet - play the reference into the sidechain",
                2.5);
}

void QuorvaneUI::useCapturedClicked()
{
    showStatus (processor.loadCapturedReference() ? "Reference: the track captured in another QUORVANE"
                                                  : "Nothing captured yet - press CAPTURE THIS on the reference track's QUORVANE",
                2.5);
}

void QuorvaneUI::captureThisClicked()
{
    // Tested before saveCapturedReference(), so a press with fewer than eight learned frames saves
    // nothing. It is the same limit matchClicked() uses.
    if (processor.learnedTrackFrames() < framesBeforeMatch)
        showStatus ("Nothing to capture yet - play this track for a few seconds first", 2.5);
    else if (processor.saveCapturedReference())
        showStatus ("This track's average is saved - open QUORVANE on another track and press USE CAPTURED", 2.5);
    else
        showStatus ("Not captured: " + QuorvaneProcessor::capturedReferenceFile().getFullPathName() + " could not be written", 4.0);
}

void QuorvaneUI::relearnClicked()
{
    processor.resetTrackLearning();
    showStatus ("Learning this track again - play it for a few seconds", 2.5);
}

void QuorvaneUI::matchClicked()
{
    // The checks run from the first thing the user has to do to the last, so the message names the
    // next step. Each one returns before matchToReference() can write bands.
    if (! processor.hasMatchReference())
    {
        showStatus ("Pick a reference first: drop a file, FROM SC or USE CAPTURED", 2.5);
        return;
    }
    if (processor.capturedSeconds() < secondsBeforeMatch)
    {
        showStatus ("Play this track for a few seconds first", 2.5);
        return;
    }
    // Enough seconds can be credited by very few frames (the first one counts all the audio before it);
    // MATCH needs the learned curve, which exists only from eight frames on.
    if (processor.learnedTrackFrames() < framesBeforeMatch)
    {
        showStatus ("Play more of this track first - too little of it has been heard to match", 2.5);
        return;
    }

    // Passes the selected item's id, not its index, so the ids given to matchBandsBox carry
    // meaning. A result of zero is an ordinary outcome with its own message, not an error.
    const int written = processor.matchToReference (matchBandsBox.getSelectedId(), (float) matchAmountKnob.slider.getValue());
    showStatus (written > 0 ? "MATCH wrote " + juce::String (written) + " EQ bands (undo to remove)"
                            : juce::String ("Already close to the reference (or no free bands)"),
                2.5);
}

juce::String QuorvaneUI::matchAmountText (double value)
{
    // The slider value is a fraction: 0.333 becomes "33 %".
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}

juce::String referenceName (QuorvaneProcessor& processor)
{
    return processor.stateProperty ("matchRefName").toString();
}
} // namespace ui
