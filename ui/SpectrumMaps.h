#pragma once

#include <juce_graphics/juce_graphics.h>

class QuorvaneProcessor;

namespace ui
{
// The display's coordinate maps over its plot: a logarithmic frequency axis from 20 Hz (left edge) to
// 20 kHz (right edge) and the band scale with 0 dB in the middle and +-range at 6 % of the height from
// the top and bottom edges. Nothing here limits its result.
struct SpectrumMaps
{
    juce::Rectangle<float> plot;
    float range = 12.0f; // half-range of the band scale in dB

    float freqToX (float hz) const
    {
        return plot.getX() + plot.getWidth() * std::log (juce::jmax (hz, 1.0f) / 20.0f) / 6.9077554f;
    }

    float xToFreq (float px) const { return 20.0f * std::pow (1000.0f, (px - plot.getX()) / plot.getWidth()); }

    float dbToY (float db) const
    {
        return plot.getY() + plot.getHeight() * 0.5f - db / range * plot.getHeight() * 0.44f;
    }

    float yToDb (float py) const
    {
        return (plot.getY() + plot.getHeight() * 0.5f - py) / (plot.getHeight() * 0.44f) * range;
    }
};

// The band scale's half-range in dB from the "anaRange" display setting: 6, 12, 18 or 30.
float displayDbRange (QuorvaneProcessor&);

// The maps of a plot with the current display setting.
SpectrumMaps spectrumMaps (QuorvaneProcessor&, juce::Rectangle<float> plot);

// Where a band's node sits: at its (followed) frequency and its gain, or, for the EQ cuts, notch and
// band pass, on its own response there; kept 9 px inside the plot vertically.
juce::Point<float> nodePosition (const QuorvaneProcessor&, const SpectrumMaps&, int band);

// The Transient band's sustain diamond: 16 px right of the node at the "sus" level, 7 px inside the plot.
juce::Point<float> sustainPosition (const QuorvaneProcessor&, const SpectrumMaps&, int band);

// The node's info box, 156 x 74: centred over the node 20 px above it (below it when there is no room
// above), kept 4 px inside the plot horizontally.
juce::Rectangle<float> nodeLabelBounds (const SpectrumMaps&, juce::Point<float> node);
} // namespace ui
