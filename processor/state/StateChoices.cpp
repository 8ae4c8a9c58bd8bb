/*
 * Reads list choices and the tilt out of a state tree whose values may be of any type or size. A
 * table gives each choice its property, its count and its fallbacks, and one function turns a
 * stored value into an index, so that reading and rewriting agree. Numbers are checked as doubles
 * before any cast to int.
 */
#include "processor/state/StateChoices.h"

#include <cmath>
#include <optional>

namespace
{
constexpr int nearestEnd = -1;

struct ChoiceRule
{
    juce::Identifier property;
    int count;
    int absent;
    int outside; // the entry a value outside the list stands for, or nearestEnd
};

const ChoiceRule& ruleFor (StateChoice choice)
{
    // Indexed by the enum's value, so the rows must stay in StateChoice's order. A new choice also
    // needs an entry in allChoices, or bringChoicesIntoRange passes over it.
    static const ChoiceRule rules[] = {
        { "anaRange", 4, 1, nearestEnd },
        { "anaSpeed", 3, 1, 2 },
        { "fps", 3, 0, 0 },
        { "uiTab", 9, 0, nearestEnd },
    };
    return rules[(size_t) choice];
}

constexpr StateChoice allChoices[] = { StateChoice::analyserRange, StateChoice::analyserSpeed,
                                       StateChoice::refreshRate, StateChoice::editorTab };

const juce::Identifier tiltProperty { "anaTilt" };
constexpr double defaultTilt = 4.5, lowestTilt = 0.0, highestTilt = 6.0;

// Numbers as they are, booleans as 0 or 1, text by its leading number (0 when there is none).
std::optional<double> finiteNumber (const juce::var& value)
{
    // A void value would convert to 0 and pass as the first entry; a missing anaRange must give 1
    // instead.
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;
    const double number = value;
    return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
}

int indexFor (const ChoiceRule& rule, const juce::var& value)
{
    const auto number = finiteNumber (value);
    if (! number.has_value())
        return rule.absent;

    // Truncation is towards zero, so 2.7 gives 2 and -0.5 gives 0, which is in the list.
    const double whole = std::trunc (*number);
    if (whole >= 0.0 && whole < (double) rule.count)
        return (int) whole;
    // A stored 7 gives 2 for anaSpeed and 0 for fps; for anaRange, which takes the nearest end, it
    // gives 3, and -2 gives 0.
    if (rule.outside != nearestEnd)
        return rule.outside;
    return whole < 0.0 ? 0 : rule.count - 1;
}

} // namespace

int choiceCount (StateChoice choice)
{
    return ruleFor (choice).count;
}

int readChoice (const juce::ValueTree& state, StateChoice choice)
{
    const auto& rule = ruleFor (choice);
    return indexFor (rule, state.getProperty (rule.property));
}

double readAnalyserTilt (const juce::ValueTree& state)
{
    const auto number = finiteNumber (state.getProperty (tiltProperty));
    return number.has_value() ? juce::jlimit (lowestTilt, highestTilt, *number) : defaultTilt;
}

void bringChoicesIntoRange (juce::ValueTree& state)
{
    for (const auto choice : allChoices)
    {
        const auto& rule = ruleFor (choice);
        // A missing property stays missing rather than being filled with its default.
        if (! state.hasProperty (rule.property))
            continue;

        const auto& value = state.getProperty (rule.property);
        const int index = indexFor (rule, value);
        // Compares by number, not by type: the text "2" equals index 2 and stays text, while 2.7
        // is rewritten as 2. A value without a finite number compares unequal and is replaced. The
        // null undo manager keeps the change out of any undo history.
        if (finiteNumber (value) != std::optional<double> (index))
            state.setProperty (rule.property, index, nullptr);
    }
}
