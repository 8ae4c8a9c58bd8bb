#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/reference/MatchFitting.h"

// MATCH: fits EQ bands to the difference between the learned track and the reference and writes them into
// free bands as one undoable edit.
int QuorvaneProcessor::matchToReference (int maxBands, float amount)
{
    if (! hasReference || trackFrames < 8.0)
        return 0;

    auto diff = differenceCurve (trackCurve, referenceCurve, 0.33f);
    const auto bands = fitMatchBands (diff, amount, maxBands);

    int written = 0;
    stateWork.change ([&]
    {
        // The flush records what the editor changed and is still pending into the edit before MATCH, and MATCH's
        // own writes go into "Match" before it ends.
        recordParameterValues();
        undoManager.beginNewTransaction ("Match");

        for (const auto& band : bands)
        {
            const int b = firstFreeBand();
            if (b < 0)
                break;

            for (const auto& suffix : bandParamSuffixes)
                if (auto* parameter = valueTreeState.getParameter (bandParamId (b, suffix.toRawUTF8())))
                    writeParameter (*parameter, parameter->getDefaultValue());

            const std::pair<const char*, float> fitted[] = {
                { "type", (float) band.type }, { "freq", band.freq }, { "gain", band.gain }, { "q", band.q }, { "on", 1.0f },
            };
            for (const auto& [suffix, value] : fitted)
                setParameterPlain (bandParamId (b, suffix), value);

            ++written;
        }
        recordParameterValues();
    }, StateWork::Notice::parameters);
    return written;
}
