// Cost of one editor frame with the spectrum display: the display's tick (four analyser curves) and the
// paint of the whole 1180 x 720 editor, or of the display alone, into a software image. 24 bands are on,
// spread over the seven kinds; the tab is the benchmark's argument (0 to 8). Report the median.
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/root/QuorvaneEditor.h"

#include <benchmark/benchmark.h>

namespace
{
struct EditorFixture
{
    EditorFixture()
    {
        processor.prepareToPlay (48000.0, 512);
        for (int b = 0; b < 24; ++b)
        {
            const auto set = [this, b] (const char* suffix, float v)
            { processor.setParameterPlain (bandParamId (b, suffix), v); };
            set ("on", 1.0f);
            set ("kind", (float) (b % 7));
            set ("freq", 30.0f * std::pow (600.0f, (float) b / 23.0f));
            set ("gain", (b % 2 == 0 ? 1.0f : -1.0f) * (3.0f + (float) (b % 5)));
            set ("q", 0.7f + 0.2f * (float) (b % 4));
            set ("dyn", b % 3 == 0 ? -6.0f : 0.0f);
            set ("mot", b % 4 == 0 ? 0.5f : 0.0f);
        }
        processor.setParameterPlain ("resoOn", 1.0f);

        editor.reset (static_cast<QuorvaneEditor*> (processor.createEditor()));

        // A second of noise with a tone, so that every curve has something to draw.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        for (int block = 0; block < 94; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float v = 0.2f * (random.nextFloat() - 0.5f)
                                + 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) (block * 512 + i) / 48000.0f);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor.processBlock (buffer, midi);
        }
    }

    ~EditorFixture() { editor.reset(); }

    juce::ScopedJuceInitialiser_GUI gui;
    QuorvaneProcessor processor;
    std::unique_ptr<QuorvaneEditor> editor;
};

// wholeEditor: the editor painted entire; plotOnly: the editor painted through the region a display tick marks
// dirty (what a real frame repaints); otherwise the display alone.
void paintFrames (benchmark::State& state, bool wholeEditor, bool plotOnly = false)
{
    EditorFixture f;
    auto& root = f.editor->root;
    root.selectTab ((int) state.range (0));
    root.view.selectBand (-1);

    juce::Component& target = wholeEditor ? (juce::Component&) *f.editor : (juce::Component&) root.view;
    juce::Image image (juce::Image::ARGB, target.getWidth(), target.getHeight(), true, juce::SoftwareImageType());

    const auto plot = f.editor->getLocalArea (&root.view, root.view.plotArea.getSmallestIntegerContainer());

    for (auto _ : state)
    {
        root.view.tick (1.0 / 60.0);
        juce::Graphics g (image);
        if (plotOnly)
            g.reduceClipRegion (plot);
        target.paintEntireComponent (g, true);
    }
}

void editorFrame (benchmark::State& state) { paintFrames (state, true); }
void displayFrame (benchmark::State& state) { paintFrames (state, false); }
void editorPlotFrame (benchmark::State& state) { paintFrames (state, true, true); }
} // namespace

BENCHMARK (editorFrame)->DenseRange (0, 8)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (editorPlotFrame)->DenseRange (0, 8)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (displayFrame)->DenseRange (0, 8)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
