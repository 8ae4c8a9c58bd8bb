#include "processor/plugin/QuorvaneProcessor.h"

// The plug-in wrapper calls this for every instance it creates.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneProcessor();
}
