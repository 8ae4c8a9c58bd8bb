/*
 * Turns engine readings and parameter values into the short texts and level bars of the bottom
 * panels, without drawing anything. The functions keep no state: some work purely on the values
 * passed in, while autoGainText and bandList read the processor's meters with one atomic load per
 * value. A reading is therefore a snapshot, and two values in one list can stem from slightly
 * different moments.
 */
#include "ui/root/PanelContent.h"

#include "processor/params/ParameterLayout.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/params/ParameterCache.h"
#include "ui/params/ParameterDoor.h"
#include "ui/widgets/ValueTexts.h"

#include <cmath>

namespace ui::panel
{
namespace
{
// The floor of 1.0e-9 keeps log10 away from zero: silence gives -180 dB instead of minus infinity,
// which the bar formula in bandList can still clamp.
float decibels (float level) { return 20.0f * std::log10 (juce::jmax (1.0e-9f, level)); }
} // namespace

juce::String title (EditorTab tab)
{
    static const char* const titles[] = { "MATCH EQ", "HARMONIC LAYER", "TRANSIENT BANDS", "SATURATION", "WIDTH BANDS",
                                          "DELAY BANDS", "REVERB BANDS", "RESONANCE", "MOTION" };
    // The clamp keeps an index outside the table from reading past its end; such a tab shows the
    // nearest title.
    return titles[juce::jlimit (0, (int) std::size (titles) - 1, tabIndex (tab))];
}

Line referenceLine (bool analysing, bool hasReference, const juce::String& referenceName)
{
    if (analysing)
        return { "analysing file...", hasReference };
    if (hasReference)
        return { "reference: " + referenceName, true };
    return { "reference: none - drop an audio file on the display", false };
}

juce::String learntText (double capturedSeconds)
{
    // The cast drops the fraction, so 12.9 captured seconds read as 12.
    return "learnt " + juce::String ((juce::int64) capturedSeconds) + " s of this track";
}

juce::String layerLevelText (float layerRms)
{
    // The threshold of 1.0e-6 equals -120 dB; at or below it the text is "silent".
    return layerRms > 1.0e-6f ? juce::String (decibels (layerRms), 1) + " dB" : juce::String ("silent");
}

Line pitchLine (bool followOn, float pitchHz, float confidence)
{
    if (! followOn)
        return { "adds H2 - H6 of the played note", false };
    const bool cream = confidence > 0.45f;
    // Text and colour have separate thresholds. A confidence of 0.4 already names the note, but in
    // grey; above 0.45 it turns cream. A pitch of 0 Hz keeps the listening text whatever the
    // confidence.
    if (confidence > 0.3f && pitchHz > 0.0f)
        return { formatNote (pitchHz, false) + "  " + juce::String (pitchHz, 1) + " Hz", cream };
    return { "listening for a note", cream };
}

juce::String resonanceText (bool resonanceOn, float activityDb)
{
    return resonanceOn ? "avg cut " + juce::String (activityDb, 1) + " dB" : juce::String ("off - no latency");
}

juce::String autoGainText (QuorvaneProcessor& processor)
{
    if (plainValue (processor, gpAutoGain) <= 0.5f)
        return {};
    return "auto " + formatDb (processor.getEngine().meters.autoGainDb.load());
}

juce::Array<BandEntry> bandList (QuorvaneProcessor& processor, const ParameterCache& params, EditorTab tab)
{
    juce::Array<BandEntry> entries;
    // This range test relies on the enumerators from transient to reverb being consecutive.
    if (tab < EditorTab::transient || tab > EditorTab::reverb)
        return entries;

    const auto& meters = processor.getEngine().meters;
    for (int band = 0; band < numBands && entries.size() < maxListedBands; ++band)
    {
        if (! params.bandOn (band) || ! isTabOfKind (tab, params.bandInt (band, bpKind)))
            continue;

        float level = 0.0f;
        // For SATURATION, -66 dB gives an empty bar and -12 dB a full one, so -39 dB fills half.
        // WIDTH, DELAY and REVERB map a gain of -30 to 0 and +9 to 1, then scale the clamped
        // result by the band's motion factor, so the bar moves with the pattern.
        if (tab == EditorTab::transient)
            level = meters.attackLevel[band].load();
        else if (tab == EditorTab::saturation)
            level = juce::jlimit (0.0f, 1.0f, (decibels (meters.harmonicRms[band].load()) + 66.0f) / 54.0f);
        else
            level = juce::jlimit (0.0f, 1.0f, (params.band (band, bpGain) + 30.0f) / 39.0f)
                    * meters.motionFactor[band].load();
        entries.add ({ band, level, params.band (band, bpFreq) });
    }
    return entries;
}

juce::String emptyListHint (EditorTab tab)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added tab here.
    switch (tab)
    {
        case EditorTab::transient:
            return "Click a region on the display: its attack goes up or down with the node, its sustain with the "
                   "diamond. ATK TIME / DECAY in the panel.";
        case EditorTab::saturation:
            return "Click a region on the display to saturate it. Oversampling and the overtone level are shared "
                   "with HARMONICS.";
        case EditorTab::width:
            return "Click a region on the display: up = wider, down = narrower (mono). Typical: low shelf below "
                   "150 Hz down (mono bass), high shelf up (wide air).";
        case EditorTab::delay:
            return "Click a region on the display: only that region echoes (a hi-hat ping-pong, a vocal's presence "
                   "slap). TIME follows the song tempo.";
        case EditorTab::reverb:
            return "Click a region on the display: only that region gets reverb (air on the vocal top, a room on "
                   "the snare, no reverb on the bass). SIZE, DAMP, PRE-DELAY in the panel.";
        case EditorTab::eq:
        case EditorTab::harmonics:
        case EditorTab::resonance:
        case EditorTab::motion: break;
    }
    return {};
}
} // namespace ui::panel
