// Time to paint the whole editor with the software renderer, as a host window repaints it: the factory
// program with the most bands loaded and the analysers fed with audio. Reported per full frame; the
// band-card cases report a display frame instead: a tick, then the editor painted through the plot (at most
// what moving analysers repaint), or through what the tick marked dirty, with the card of the tab's first band
// open.
#include "processor/plugin/QuorvaneProcessor.h"
#include "tests/support/ManyBandProgram.h"
#include "tests/support/RepaintRecorder.h"
#include "ui/root/QuorvaneEditor.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <optional>

namespace
{
// markedOnly: the band card's frame painted through what the tick marked dirty instead of the whole plot.
void paintEditor (benchmark::State& state, float scale, int tab = -1, bool bandCard = false, bool markedOnly = false)
{
    // Nothing of the user's own settings or favourites is read.
    const auto home = juce::File::createTempFile ("quorvane-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    {
        QuorvaneProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setCurrentProgram (testing_support::programWithMostBands());

        // Feed the analysers and meters with a few seconds of noise.
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        for (int block = 0; block < 300; ++block)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.4f - 0.2f);
            processor.processBlock (buffer, midi);
        }

        std::unique_ptr<QuorvaneEditor> editor (static_cast<QuorvaneEditor*> (processor.createEditor()));
        editor->setSize (juce::roundToInt (1180.0f * scale), juce::roundToInt (720.0f * scale));
        if (tab >= 0)
        {
            // A tab other than the saved one; on MOTION with the first lane's motion card open.
            auto& root = editor->root;
            root.selectTab (tab);
            if (tab == 8 && ! root.motionLanes.laneBands().isEmpty())
            {
                const int band = root.motionLanes.laneBands()[0];
                root.view.selectBand (band);
                root.view.motionPanel.setBand (band);
                if (! root.view.motionPanel.isVisible())
                {
                    root.view.motionPanel.setTopLeftPosition ((root.view.getWidth() - 820) / 2, root.view.getHeight() - 138);
                    root.view.motionPanel.setVisible (true);
                }
            }
        }
        auto& view = editor->root.view;
        if (bandCard)
        {
            for (int b = 0; b < 24 && view.selectedBand < 0; ++b)
                if (view.isBandShown (b))
                    view.selectBand (b);
            if (! view.nodePanel.isVisible())
                state.SkipWithError ("no band on this tab");
        }
        editor->root.tick (0.06); // one slow refresh: meters, preset name, panels

        const auto plot = editor->getLocalArea (&view, view.plotArea.getSmallestIntegerContainer());
        juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        std::optional<testing_support::RepaintRecorder> marked;
        for (auto _ : state)
        {
            if (markedOnly)
            {
                // New audio, as a playing host gives between two frames, so that the analysers move.
                state.PauseTiming();
                for (int block = 0; block < 2; ++block)
                {
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        for (int i = 0; i < buffer.getNumSamples(); ++i)
                            buffer.setSample (ch, i, random.nextFloat() * 0.4f - 0.2f);
                    processor.processBlock (buffer, midi);
                }
                marked.emplace (editor->root);
                state.ResumeTiming();
            }
            editor->root.tick (1.0 / 60.0);
            juce::Graphics g (frame);
            if (markedOnly)
            {
                juce::RectangleList<int> region;
                for (const auto& r : marked->areas)
                    region.add (editor->getLocalArea (&editor->root, r));
                marked.reset(); // the root paints again
                g.reduceClipRegion (region);
            }
            else if (bandCard)
                g.reduceClipRegion (plot);
            editor->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (frame.getPixelData());
        }
    }
    home.deleteRecursively();
}
} // namespace

BENCHMARK_CAPTURE (paintEditor, design_size, 1.0f)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintEditor, motion_tab_with_card, 1.0f, 8)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintEditor, scale_1_5, 1.5f)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintEditor, band_card_frame, 1.0f, 0, true)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintEditor, band_card_frame_1_5, 1.5f, 0, true)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintEditor, band_card_marked_frame, 1.0f, 0, true, true)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintEditor, band_card_marked_frame_1_5, 1.5f, 0, true, true)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
