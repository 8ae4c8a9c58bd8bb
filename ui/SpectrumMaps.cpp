/*
 * Turns band settings into positions on the spectrum plot. A caller first pairs the plot with the
 * saved dB range through spectrumMaps(), then passes that pair to the position functions. Followed
 * bands read live meter values, so their place can change between two calls with the same
 * settings.
 */
#include "ui/SpectrumMaps.h"

#include "engine/BandChoices.h"
#include "engine/BandFilterDesign.h"
#include "processor/QuorvaneProcessor.h"
#include "ui/BandCommands.h"

namespace ui
{
float displayDbRange (QuorvaneProcessor& processor)
{
    static const float ranges[] = { 6.0f, 12.0f, 18.0f, 30.0f };
    const auto& state = processor.getValueTreeState().state;
    // The clamp keeps a stored index outside 0 to 3 within the table.
    return ranges[juce::jlimit (0, 3, (int) state.getProperty ("anaRange", 1))];
}

SpectrumMaps spectrumMaps (QuorvaneProcessor& processor, juce::Rectangle<float> plot)
{
    return { plot, displayDbRange (processor) };
}

juce::Point<float> nodePosition (const QuorvaneProcessor& processor, const SpectrumMaps& maps, int band)
{
    const auto& meters = processor.getEngine().meters;
    const float freq = bandValue (processor, band, "freq");
    // Tracking alone does not move the node: until a pitch above 0 Hz is measured, it stays at the
    // set frequency.
    const bool followed = (int) bandValue (processor, band, "track") != 0 && meters.pitchHz.load() > 0.0f;
    const float f = followed ? meters.liveFreqHz[band].load() : freq;

    float value = bandValue (processor, band, "gain");
    const int type = (int) bandValue (processor, band, "type");
    // This range test relies on the numeric order of the filter types from lowCut to bandPass.
    if ((int) bandValue (processor, band, "kind") == BandKind::eq && type >= BandFilterType::lowCut
        && type <= BandFilterType::bandPass)
    {
        BandFilterDesign design;
        const double sampleRate = processor.getCurrentSampleRate();
        designBandFilter (design, type, (int) bandValue (processor, band, "slope"), freq, 0.0f,
                          bandValue (processor, band, "q"), sampleRate);
        // A deep cut stops at the scale's limit: with a range of 12, -40 dB becomes -12.
        value = juce::jlimit (-maps.range, maps.range, filterResponseDb (design, f, sampleRate));
    }

    const auto& plot = maps.plot;
    return { maps.freqToX (f), juce::jlimit (plot.getY() + 9.0f, plot.getBottom() - 9.0f, maps.dbToY (value)) };
}

juce::Point<float> sustainPosition (const QuorvaneProcessor& processor, const SpectrumMaps& maps, int band)
{
    const auto& plot = maps.plot;
    // Only x follows the node; the height comes from "sus" alone.
    return { nodePosition (processor, maps, band).x + 16.0f,
             juce::jlimit (plot.getY() + 7.0f, plot.getBottom() - 7.0f, maps.dbToY (bandValue (processor, band, "sus"))) };
}

juce::Rectangle<float> nodeLabelBounds (const SpectrumMaps& maps, juce::Point<float> node)
{
    const auto& plot = maps.plot;
    float left = node.x - 78.0f;
    // With a plot from 0 to 800, a node at 30 would start the box at -48, so it moves to 4. A node
    // at 790 gives 640, ending at 796.
    if (left < plot.getX() + 4.0f)
        left = plot.getX() + 4.0f;
    else
        left = juce::jmin (left, plot.getRight() - 160.0f);
    // The 94 px are the box's 74 plus the gap of 20. With the plot's top at 0, a node at 90 would
    // give -4, so the box starts below at 110.
    const float top = node.y - 94.0f < plot.getY() + 4.0f ? node.y + 20.0f : node.y - 94.0f;
    return { left, top, 156.0f, 74.0f };
}
} // namespace ui
