// Writes seed inputs for the fuzz targets: the files the plug-in writes itself, one folder per target.
// Usage: quorvane_fuzz_seeds <folder>. HOME should point at a scratch folder: the settings and the
// captured spectrum are written where the plug-in keeps them and copied from there.
#include "processor/plugin/QuorvaneProcessor.h"

#include <cstdio>

namespace
{
void learnNoise (QuorvaneProcessor& processor)
{
    processor.prepareToPlay (48000.0, 4096);
    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    for (int block = 0; block < 10; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                buffer.setSample (ch, i, 0.2f * random.nextFloat() - 0.1f);
        processor.processBlock (buffer, midi);
        processor.updateReferenceAnalysis();
    }
}

bool writeState (QuorvaneProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return file.replaceWithData (state.getData(), state.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    for (const auto* target : { "host_state", "user_preset", "settings_file", "captured_spectrum" })
        folder.getChildFile (target).createDirectory();

    bool ok = true;
    {
        QuorvaneProcessor processor;
        ok = ok && writeState (processor, folder.getChildFile ("host_state/default.bin"));

        // A sound with a factory program, edited bands, a custom motion pattern, a reference and both
        // A/B slots filled.
        learnNoise (processor);
        processor.loadFactoryPreset (5);
        processor.setParameterPlain ("b0gain", 7.5f);
        processor.setParameterPlain ("b0on", 1.0f);
        processor.setMotionStep (2, 3, 0.25f);
        ok = ok && processor.saveCapturedReference() && processor.loadCapturedReference();
        processor.copyToOtherAB();
        processor.switchAB (1);
        processor.setParameterPlain ("b4kind", 2.0f);
        ok = ok && writeState (processor, folder.getChildFile ("host_state/edited.bin"));

        ok = ok && processor.saveUserPreset (folder.getChildFile ("user_preset/edited.qvpreset"));

        processor.getValueTreeState().state.setProperty ("anaTilt", 6.0, nullptr);
        processor.saveSettings();
        ok = ok && QuorvaneProcessor::settingsFile().copyFileTo (folder.getChildFile ("settings_file/settings.xml"));
        ok = ok && QuorvaneProcessor::capturedReferenceFile().copyFileTo (folder.getChildFile ("captured_spectrum/captured-reference.txt"));
    }

    if (! ok)
        std::fprintf (stderr, "some seeds could not be written\n");
    return ok ? 0 : 1;
}
