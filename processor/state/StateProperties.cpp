#include "processor/state/StateProperties.h"

#include <cmath>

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
    return std::isfinite (value) ? (int) juce::jlimit (-1.0e9, 1.0e9, value) : 0;
}

juce::ValueTree stateTreeFromXml (const juce::XmlElement* xml, const juce::Identifier& stateType)
{
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return {};

    const auto parsed = juce::ValueTree::fromXml (*xml);
    if (! parsed.isValid())
        return {};

    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (parsed, nullptr);
    return tree;
}

void removeAbSlots (juce::ValueTree& tree)
{
    static const juce::Identifier abType ("AB");

    for (auto ab = tree.getChildWithName (abType); ab.isValid(); ab = tree.getChildWithName (abType))
        tree.removeChild (ab, nullptr);
}

void replaceNonFiniteParameterValues (juce::ValueTree& tree)
{
    static const juce::Identifier paramType ("PARAM");
    static const juce::Identifier valueId ("value");

    for (auto child : tree)
        if (child.hasType (paramType) && child.hasProperty (valueId)
            && ! std::isfinite (static_cast<float> (child.getProperty (valueId).toString().getDoubleValue())))
            child.setProperty (valueId, 0.0f, nullptr);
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
    juce::StringArray tokens;
    for (int start = 0; start <= text.length();)
    {
        auto end = text.indexOfChar (start, ' ');
        if (end < 0)
            end = text.length();

        const auto token = text.substring (start, end);
        if (token.trim().isNotEmpty())
            tokens.add (token);
        start = end + 1;
    }

    if (tokens.size() != curvePoints)
        return false;

    for (int i = 0; i < curvePoints; ++i)
        curve[i] = readFiniteFloat (tokens[i]);
    return true;
}
