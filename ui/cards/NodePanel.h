#pragma once

#include "ui/widgets/CachedPicture.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/ParameterBox.h"
#include "ui/widgets/Pill.h"
#include "ui/widgets/Segmented.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <utility>

class QuorvaneProcessor;

namespace ui
{
class Look;

// The band card: every control of the one selected band, shown over the bottom of the display. It owns
// no band state: each control is attached to, or writes, that band's parameters. setBand re-attaches
// everything to another band and shows only the controls of its kind; updateDynamicControls follows
// what changes elsewhere (type, audition, transient mode) on the root's refresh.
class NodePanel : public juce::Component
{
public:
    NodePanel (QuorvaneProcessor&, Look&);
    ~NodePanel() override;

    void setBand (int newBand);
    void updateDynamicControls();

    // Ends a knob drag in progress, closing its parameter gesture.
    void cancelDrag();

    // Whether the band still has the kind the card was built for. A host (automation, a preset) may change
    // it at any time; the card follows at the next refresh, and until then its controls write nothing.
    bool showsItsBandsKind() const;

    // A Delay or Reverb band that the engine does not play: off, or on after four of its kind.
    bool isSilentEffectBand() const;

    // The generated level of a Harmonics or Saturation band: "-20.0 dB", or "-" when silent.
    static juce::String harmonicLevelText (float rms);

    // A live readout of the card: its text, where it is drawn and in which colour.
    struct Readout
    {
        juce::String text;
        juce::Rectangle<int> area;
        juce::Colour colour;

        bool operator== (const Readout& other) const
        {
            return text == other.text && area == other.area && colour == other.colour;
        }
        bool operator!= (const Readout& other) const { return ! operator== (other); }
    };

    // The band's readouts as they read now (none without a band): EQ "now" and "level", the generated level
    // of Harmonics and Saturation, the warning of a silent Delay or Reverb band.
    juce::Array<Readout> readouts() const;

    // How often the card's body was drawn anew (not copied).
    int bodyPictureRenders() const noexcept { return bodyPicture.renderCount(); }
    void forgetPictures() { bodyPicture.forget(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onDelete;
    std::function<void()> onClose;
    QuorvaneProcessor& processor;
    Look& look;
    int band = -1;
    int kind = 0;

    Pill soloPill { "SOLO", false }, extScPill { "EXT SC", false }, bypassPill { "BYPASS", false };
    juce::TextButton deleteButton { "DELETE" }, closeButton { juce::CharPointer_UTF8 ("\xc3\x97") };
    ParameterBox typeBox, slopeBox, placeBox, followBox;
    Knob freqKnob, gainKnob, qKnob, sustainKnob, rangeKnob, thresholdKnob, attackKnob, releaseKnob,
        attackTimeKnob, decayKnob, haasKnob, feedbackKnob, sizeKnob, dampKnob, preDelayKnob;
    Pill pingPongPill { "PING-PONG", false };
    ParameterBox delayTimeBox;
    Segmented targetSelector { { "ALL", "ATTACK", "SUSTAIN" } };
    Segmented characterSelector { { "TUBE", "TAPE", "ANLG", "DIGI", "EVEN", "ODD" } };
    Segmented flavourSelector { { "WARM", "EVEN", "ODD", "OCTAVE", "RICH" } };
    Segmented regionSelector { { "BELL", "LOW", "HIGH" } };
    Segmented transientModeSelector { { "SHAPE", "PUNCH" } };
    juce::Rectangle<int> meterArea;

private:
    // Every knob with its parameter suffix, in one table for attaching, cancelling and listing.
    struct KnobBinding
    {
        Knob* knob;
        const char* suffix;
    };
    std::array<KnobBinding, 15> knobBindings();

    void pickRegion (int segment);
    void pickTransientMode (int mode);
    // The outline with its drop shadow, fill and stroke in the colour of a kind, drawn once per kind, size
    // and pixel scale.
    void paintBody (juce::Graphics&, int bodyKind) const;
    CachedPicture bodyPicture;

    void paintReadouts (juce::Graphics&);
    void paintTransientMeters (juce::Graphics&, juce::Colour accent);

    // What the refresh last had the readouts and meters drawn with, so that it repaints only what changed. A
    // paint that draws something else there (the engine moved on since) marks them stale, and the next
    // refresh repaints them whole: a paint that only passes over part of the card must not count as
    // having shown the rest.
    juce::Array<Readout> shownReadouts;
    std::pair<float, float> shownMeters; // attack level and applied gain
    bool readoutsStale = true, metersStale = true;
    std::pair<float, float> meterLevels() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodePanel)
};
} // namespace ui
