// Per-band custom motion patterns. Each pattern lives twice: in the atomic rows that the audio thread
// copies into its snapshot, and as the "steps<band>" text of the state tree that travels with the saved
// state, user presets and A/B slots. Rows are always published values first, flag last.
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateProperties.h"

namespace
{
// 0..1; NaN and -0 become 0 so nothing odd reaches the engine or the text.
float clampStep (float value) noexcept
{
    if (! (value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// Splits at every comma, keeping empty tokens; an empty text has no token. One pass over the text that
// stops once it has found more tokens than a pattern holds: the caller tells only 16 from any other count.
juce::StringArray splitAtCommas (const juce::String& text)
{
    juce::StringArray tokens;
    if (text.isEmpty())
        return tokens;

    auto start = text.getCharPointer();
    for (auto p = start; tokens.size() <= numMotionSteps; ++p)
    {
        const auto c = *p;
        if (c == ',' || c == 0)
        {
            tokens.add (juce::String (start, p));
            if (c == 0)
                break;
            start = p + 1;
        }
    }
    return tokens;
}
} // namespace

void QuorvaneProcessor::setMotionStep (int band, int step, float value)
{
    const juce::ScopedLock hold (stateWork.lock());
    auto& row = customSteps[band];

    if (! hasCustomSteps[band].load())
        for (int j = 0; j < numMotionSteps; ++j)
            row[j].store (clampStep (motionStepPtrs[j]->load()));

    row[step].store (clampStep (value));
    hasCustomSteps[band].store (true);

    juce::String text;
    for (int j = 0; j < numMotionSteps; ++j)
    {
        if (j > 0)
            text << ',';
        text << juce::String (row[j].load(), 3);
    }
    valueTreeState.state.setProperty (stepsPropertyName (band), text, nullptr);
}

void QuorvaneProcessor::loadMotionPatterns()
{
    const juce::ScopedLock hold (stateWork.lock());
    const auto& state = valueTreeState.state;

    for (int band = 0; band < numBands; ++band)
    {
        const auto tokens = splitAtCommas (state.getProperty (stepsPropertyName (band)).toString());
        const bool valid = tokens.size() == numMotionSteps;

        for (int j = 0; j < numMotionSteps; ++j)
            customSteps[band][j].store (valid ? clampStep (readFiniteFloat (tokens[j])) : 1.0f);

        hasCustomSteps[band].store (valid);
    }
}

float QuorvaneProcessor::motionStep (int band, int step) const
{
    return hasCustomSteps[band].load() ? customSteps[band][step].load() : motionStepPtrs[step]->load();
}

void QuorvaneProcessor::clearMotionPattern (int band)
{
    const juce::ScopedLock hold (stateWork.lock());
    hasCustomSteps[band].store (false);
    valueTreeState.state.removeProperty (stepsPropertyName (band), nullptr);
}
