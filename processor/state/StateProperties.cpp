/*
 * Turns state-tree property texts into numbers and back, and tidies a tree in place. Reading goes
 * through getDoubleValue, and a value that is not finite becomes 0 before anything uses it. The
 * curve functions are a pair: both rely on curvePoints and on a space as separator, so a change to
 * one format must be made in the other. The tree functions pass no undo manager, so their edits
 * are not recorded for undo.
 */
#include "processor/state/StateProperties.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr int curvePoints = 256;
}

juce::Identifier stepsPropertyName (int band)
{
    return "steps" + juce::String (band);
}

float readFiniteFloat (const juce::String& text)
{
    const auto value = static_cast<float> (text.getDoubleValue());
    return std::isfinite (value) ? value : 0.0f;
}

int readWholeNumber (const juce::String& text)
{
    const double value = text.getDoubleValue();
    // Limiting comes before the cast because converting a double outside int's range is undefined;
    // the cast then drops the fraction, so "2.9" gives 2 and "-2.9" gives -2.
    return std::isfinite (value) ? (int) juce::jlimit (-1.0e9, 1.0e9, value) : 0;
}

void removeAbSlots (juce::ValueTree& tree)
{
    static const juce::Identifier abType ("AB");

    for (auto ab = tree.getChildWithName (abType); ab.isValid(); ab = tree.getChildWithName (abType))
        tree.removeChild (ab, nullptr);
}

void storeParameterValuesAsNumbers (juce::ValueTree& tree)
{
    static const juce::Identifier paramType ("PARAM");
    static const juce::Identifier valueId ("value");

    // child is a handle to the shared node, so setting a property on it changes tree itself.
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueId))
            continue;
        // What the parameter tree and the processor read from the value: a float.
        const auto& value = child.getProperty (valueId);
        const auto number = static_cast<float> (value.toString().getDoubleValue());
        if (! std::isfinite (number))
            child.setProperty (valueId, 0.0f, nullptr);
        else if (value.isString())
            child.setProperty (valueId, number, nullptr);
    }
}

juce::String formatCurve256 (const float* curve)
{
    juce::String text;
    text.preallocateBytes (curvePoints * 8);

    for (int i = 0; i < curvePoints; ++i)
    {
        if (i > 0)
            text << ' ';
        text << juce::String (curve[i], 2);
    }
    return text;
}

bool parseCurve256 (const juce::String& text, float* curve)
{
    // The tokens' bounds, found in one walk; counting stops at the first token past the 256th.
    std::vector<std::pair<juce::CharPointer_UTF8, juce::CharPointer_UTF8>> tokens;
    tokens.reserve (curvePoints);

    auto start = text.getCharPointer();
    bool blank = true;
    for (auto p = start;; )
    {
        const auto c = *p;
        if (c == ' ' || c == 0)
        {
            // Only a further token with content fails here; trailing spaces after the 256th are
            // accepted.
            if (! blank && (int) tokens.size() == curvePoints)
                return false;
            if (! blank)
                tokens.emplace_back (start, p);
            if (c == 0)
                break;
            ++p;
            start = p;
            blank = true;
        }
        else
        {
            blank = blank && juce::CharacterFunctions::isWhitespace (c);
            ++p;
        }
    }

    // The count is checked before the first write, which is what keeps curve unchanged on failure.
    if ((int) tokens.size() != curvePoints)
        return false;

    for (int i = 0; i < curvePoints; ++i)
        curve[i] = readFiniteFloat (juce::String (tokens[(size_t) i].first, tokens[(size_t) i].second));
    return true;
}
