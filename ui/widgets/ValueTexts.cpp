/*
 * Turns plain numbers into the short strings the editor shows. The two info-box lines are
 * assembled from the smaller formatters, with the band's kind choosing the branch. Rounding to
 * whole numbers goes through roundedInt, and nothing is kept between calls except tables that are
 * built once and then only read.
 */
#include "ui/widgets/ValueTexts.h"

#include "engine/filter/BandFilterTypes.h"
#include "processor/params/ParameterLayout.h"
#include "ui/params/ParameterDoor.h"

#include <cmath>
#include <vector>

namespace ui
{
const juce::String& bandNumberText (int band)
{
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto numbers = []
    {
        std::vector<juce::String> all;
        for (int b = 1; b <= numBands; ++b)
            all.push_back (juce::String (b));
        return all;
    }();
    return numbers[(size_t) juce::jlimit (0, numBands - 1, band)];
}

int roundedInt (double value) noexcept
{
    // Checked first because clamping does not remove a NaN; the clamp then brings the value inside
    // what int can hold before the cast.
    if (! std::isfinite (value))
        return 0;
    return (int) juce::jlimit (-2.0e9, 2.0e9, std::nearbyint (value));
}

juce::String formatDb (float db)
{
    return (db > 0.05f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String formatFrequency (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, hz >= 10000.0f ? 1 : 2) + " kHz";
    if (hz < 100.0f)
        return juce::String (hz, 1) + " Hz";
    return juce::String (hz) + " Hz";
}

juce::String formatNote (float hz, bool withCents)
{
    if (! (hz > 0.0f) || ! std::isfinite (hz))
        return "-";

    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Note 69 is A4 at 440 Hz and each semitone adds 1: 442 Hz gives m = 69.08, so n = 69, index 9
    // and octave 69 / 12 - 1 = 4, which reads "A4 +8" with cents.
    const float m = 12.0f * std::log2 (hz / 440.0f) + 69.0f;
    const int n = roundedInt (m);
    int index = n % 12;
    if (index < 0)
        index += 12;

    auto text = juce::String (names[index]) + juce::String (n / 12 - 1);
    if (withCents)
    {
        const int cents = roundedInt ((m - (float) n) * 100.0f);
        text << (cents >= 0 ? " +" : " ") << cents;
    }
    return text;
}

juce::String formatKindValue (int kind, float value)
{
    switch (kind)
    {
        case 1:
        case 3:
            // Linear in the value, with 24 as 100 %: 12 gives "50 %", -12 gives "cut 50 %", and 30
            // or more stays at 125 %. A value from -0.05 to 0 is clamped to "0 %" below.
            if (value < -0.05f)
                return "cut " + juce::String (roundedInt (juce::jlimit (0.0f, 125.0f, value / -24.0f * 100.0f))) + " %";
            return juce::String (roundedInt (juce::jlimit (0.0f, 125.0f, value / 24.0f * 100.0f))) + " %";
        case 4:
            if (value <= -29.9f)
                return "mono";
            // Here decibels become an amplitude ratio, so -6 reads "50 %" and 0 reads "100 %".
            return juce::String (roundedInt (std::pow (10.0, value / 20.0) * 100.0)) + " %";
        case 5:
        case 6:
            if (value <= -29.9f)
                return "off";
            return formatDb (juce::jmin (value, 6.0f));
        default:
            return formatDb (value);
    }
}

juce::String filterTypeName (int type)
{
    return choiceName (bpType, type);
}

juce::String delayTimeName (int index)
{
    return choiceName (bpDtime, index);
}

juce::String kindValueCaption (int kind)
{
    static const char* const captions[] = { "GAIN", "AMOUNT", "ATTACK", "DRIVE", "WIDTH", "ECHO", "REVERB" };
    return juce::isPositiveAndBelow (kind, (int) std::size (captions)) ? captions[kind] : "GAIN";
}

juce::String nodeValueLine (const NodeTextValues& v)
{
    if (v.kind == 0 && isCutLikeType (v.type))
        return filterTypeName (v.type);
    return kindValueCaption (v.kind).toLowerCase() + "  " + formatKindValue (v.kind, v.gain);
}

juce::String nodeDetailLine (const NodeTextValues& v)
{
    const auto percent = [] (float fraction) { return juce::String (roundedInt (fraction * 100.0f)) + " %"; };
    // Built before the switch because kinds 1 to 4 all begin with it; the default branch labels
    // the same field Q.
    const auto width = "width " + juce::String (v.q, 2);

    switch (v.kind)
    {
        case 1:
        case 3:
            return width;
        case 2:
            return width + "   sustain " + formatDb (v.sus) + "   decay " + juce::String (roundedInt (v.tdec)) + " ms";
        case 4:
            return v.haas > 0.05f ? width + "   haas " + juce::String (v.haas, 1) + " ms" : width;
        case 5:
            return delayTimeName (v.dtime) + "   fb " + percent (v.dfb) + (v.dpp > 0.5f ? "   ping-pong" : "");
        case 6:
            return "size " + percent (v.rsize) + "   damp " + percent (v.rdamp) + "   pre "
                   + juce::String (roundedInt (v.rpre)) + " ms";
        default:
            return "Q " + juce::String (v.q, 2);
    }
}
} // namespace ui
