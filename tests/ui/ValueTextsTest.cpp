/*
 * Pins the exact strings that the ui formatters produce for decibels, frequencies, notes, per-kind
 * gain values and the two lines of the info box. The tests are mostly tables of input and expected
 * text, with entries placed on either side of a rounding step, a unit change or a limit. The info
 * box tests fill a NodeTextValues by kind and compare its value line and detail line. The
 * functions are called without shared state, so the order of the tests does not matter.
 */
#include "ui/widgets/ValueTexts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ui;

TEST (ValueTexts, Decibels)
{
    // The plus sign needs a value above 0.05, whereas a minus sign stays even when the digits
    // round to zero, as in -0.04.
    const std::pair<float, const char*> cases[] = {
        { 0.04f, "0.0 dB" }, { 0.05f, "0.1 dB" } /* no sign at 0.05; the digits round up */, { 0.06f, "+0.1 dB" }, { -3.2f, "-3.2 dB" },
        { 12.0f, "+12.0 dB" }, { -0.04f, "-0.0 dB" }, { 6.0f, "+6.0 dB" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatDb (value), text) << value;
}

TEST (ValueTexts, Frequencies)
{
    // Below 100 Hz there is one decimal; from 100 Hz it is dropped for whole numbers only, so 440
    // stays bare and 250.5 does not. kHz has two decimals below 10000 Hz and one from there on.
    // The format is chosen before rounding: 9999 Hz still gets two decimals and reads 10.00 kHz,
    // while 10000 reads 10.0 kHz.
    const std::pair<float, const char*> cases[] = {
        { 20.0f, "20.0 Hz" },     { 42.0f, "42.0 Hz" },    { 99.94f, "99.9 Hz" },    { 100.0f, "100 Hz" },
        { 440.0f, "440 Hz" },     { 250.5f, "250.5 Hz" },  { 999.9f, "999.9 Hz" },   { 1000.0f, "1.00 kHz" },
        { 1250.0f, "1.25 kHz" },  { 9999.0f, "10.00 kHz" }, { 10000.0f, "10.0 kHz" }, { 12500.0f, "12.5 kHz" },
        { 20000.0f, "20.0 kHz" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatFrequency (value), text) << value;
}

TEST (ValueTexts, Notes)
{
    // The name is that of the nearest semitone with A4 at 440 Hz, and the cents are the distance
    // to it: 1200 * log2 (435 / 440) = -19.8, shown as -20. Zero, negative, NaN and infinite input
    // gives a dash, since no logarithm can be taken of it.
    const struct
    {
        float hz;
        bool cents;
        const char* text;
    } cases[] = {
        { 440.0f, true, "A4 +0" },       { 440.0f, false, "A4" },     { 261.63f, false, "C4" },
        { 0.0f, true, "-" },             { -5.0f, false, "-" },       { 69.3f, false, "C#2" },
        { 435.0f, true, "A4 -20" },      { 27.5f, false, "A0" },      { 16.35f, false, "C0" },
        { 8.0f, false, "C-1" },          { 5.0f, false, "D#-1" },          { 4186.0f, true, "C8 +0" },  { std::numeric_limits<float>::quiet_NaN(), true, "-" },
        { std::numeric_limits<float>::infinity(), true, "-" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNote (c.hz, c.cents), c.text) << c.hz;
}

TEST (ValueTexts, KindValues)
{
    // Kinds 1 and 3 show a share of 24 dB, capped at 125 %: 10.8 / 24 = 45 %, while 40 / 24 would
    // be 167 %. Negative values read as a cut, except that -0.04 is plain 0 %. Kind 4 turns dB
    // into a factor, so +6 dB is 200 %, and reads mono near -30. Kind 5 stops at +6 dB, and kind 6
    // is off at -30.
    const struct
    {
        int kind;
        float value;
        const char* text;
    } cases[] = {
        { 3, 24.0f, "100 %" },   { 3, 40.0f, "125 %" },   { 1, -12.0f, "cut 50 %" }, { 1, -0.04f, "0 %" },
        { 3, 10.8f, "45 %" },    { 1, -40.0f, "cut 125 %" }, { 4, -30.0f, "mono" },  { 4, -29.9f, "mono" },
        { 4, 0.0f, "100 %" },    { 4, 6.0f, "200 %" },    { 5, 10.0f, "+6.0 dB" },   { 6, -30.0f, "off" },
        { 6, -3.0f, "-3.0 dB" }, { 0, 4.5f, "+4.5 dB" },  { 2, -2.0f, "-2.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatKindValue (c.kind, c.value), c.text) << c.kind << " " << c.value;
}

TEST (ValueTexts, InfoBoxLines)
{
    NodeTextValues eq;
    eq.kind = 0, eq.type = 0, eq.gain = 3.0f, eq.q = 0.707f;
    EXPECT_EQ (nodeValueLine (eq), "gain  +3.0 dB");
    EXPECT_EQ (nodeDetailLine (eq), "Q 0.71");
    // A notch shows its type name in place of the gain, although gain is still 3.
    eq.type = 5;
    EXPECT_EQ (nodeValueLine (eq), "Notch");

    NodeTextValues sat;
    sat.kind = 3, sat.gain = 10.8f, sat.q = 1.5f;
    EXPECT_EQ (nodeValueLine (sat), "drive  45 %");
    EXPECT_EQ (nodeDetailLine (sat), "width 1.50");

    NodeTextValues transient;
    transient.kind = 2, transient.gain = 6.0f, transient.q = 1.0f, transient.sus = -8.0f, transient.tdec = 40.5f;
    EXPECT_EQ (nodeValueLine (transient), "attack  +6.0 dB");
    EXPECT_EQ (nodeDetailLine (transient), "width 1.00   sustain -8.0 dB   decay 40 ms"); // 40.5 ties to even

    NodeTextValues width;
    // A haas time of 0.05 ms is left out of the line, while 7.26 ms is shown, rounded to 7.3.
    width.kind = 4, width.q = 2.0f, width.haas = 0.05f;
    EXPECT_EQ (nodeDetailLine (width), "width 2.00");
    width.haas = 7.26f;
    EXPECT_EQ (nodeDetailLine (width), "width 2.00   haas 7.3 ms");

    NodeTextValues delay;
    delay.kind = 5, delay.dtime = 11, delay.dfb = 0.35f, delay.gain = -30.0f;
    EXPECT_EQ (nodeValueLine (delay), "echo  off");
    EXPECT_EQ (nodeDetailLine (delay), "1 bar   fb 35 %");
    // Time index 12 is past the last name, so the name is empty and the line begins with the
    // separator. Ping-pong is added only when dpp is set.
    delay.dpp = 1.0f, delay.dtime = 12;
    EXPECT_EQ (nodeDetailLine (delay), "   fb 35 %   ping-pong");

    NodeTextValues reverb;
    // Size and damping are stored as fractions and shown in percent; the pre-delay is already in
    // milliseconds.
    reverb.kind = 6, reverb.gain = -30.0f, reverb.rsize = 0.6f, reverb.rdamp = 0.45f, reverb.rpre = 20.0f;
    EXPECT_EQ (nodeValueLine (reverb), "reverb  off");
    EXPECT_EQ (nodeDetailLine (reverb), "size 60 %   damp 45 %   pre 20 ms");
}

TEST (ValueTexts, Names)
{
    EXPECT_EQ (filterTypeName (0), "Bell");
    EXPECT_EQ (filterTypeName (6), "Band Pass");
    EXPECT_EQ (filterTypeName (7), "Tilt");
    // Index 7 is the last type. Beyond the ends the name lookups return an empty string, whereas
    // an unknown kind gets the caption GAIN.
    EXPECT_EQ (filterTypeName (8), "");
    EXPECT_EQ (delayTimeName (1), "1/16T");
    EXPECT_EQ (delayTimeName (-1), "");
    EXPECT_EQ (kindValueCaption (5), "ECHO");
    EXPECT_EQ (kindValueCaption (9), "GAIN");
}
