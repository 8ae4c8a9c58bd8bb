/*
 * Fills both pointer tables in the order of the suffix and identifier tables, so an enum value
 * finds its own parameter only while those tables keep the enum's order.
 */
#include "ui/params/ParameterCache.h"

#include "processor/plugin/QuorvaneProcessor.h"

namespace ui
{
ParameterCache::ParameterCache (QuorvaneProcessor& processor)
{
    auto& tree = processor.getValueTreeState();
    for (int b = 0; b < numBands; ++b)
        for (int p = 0; p < numBandParams; ++p)
            bandPtrs[b][p] = tree.getRawParameterValue (bandParamId (b, bandParamSuffixes[p].toRawUTF8()));
    for (int p = 0; p < numGlobalParams; ++p)
        globalPtrs[p] = tree.getRawParameterValue (globalParamIds[p]);
}
} // namespace ui
