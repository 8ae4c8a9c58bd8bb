/*
 * Expands compact preset rows into the full lists of id and value pairs that make up the factory
 * presets. A row takes one of three paths in expandRow: a spread that generates several bands,
 * literal values with one generated step run inserted among them, or literal values alone. All
 * paths append to a plain vector and remove no duplicates, so the order of appending is the order
 * of the finished list. The table is built once, in row order, and handed out by const reference.
 */
#include "processor/presets/FactoryPresets.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace factoryrows
{
// Tells whether spread band c, counted from 0, is on at step s of 0..15. Integer division makes
// the runs: in stairsUp8, band 2 is on at steps 4 and 5, as both halve to 2.
bool patternHolds (StepPattern pattern, int s, int c)
{
    switch (pattern)
    {
        case StepPattern::stairsUp8:          return s / 2 == c;
        case StepPattern::stairsDown8:        return (15 - s) / 2 == c;
        // Bands join and stay: band 3 comes on at step 6 and holds through step 15.
        case StepPattern::buildUp8:           return s >= 2 * c;
        case StepPattern::fallDown8:          return s < 16 - 2 * c;
        case StepPattern::arpUpDown8:         return s == c || s == 15 - c;
        // The two halves mirror each other: band 0 is on at steps 7 and 8, band 7 at steps 0 and
        // 15.
        case StepPattern::arpDownUp8:         return s == 7 - c || s == c + 8;
        // Sixteen steps do not divide evenly by six, so the bands hold for 3, 3, 2, 3, 3 and 2
        // steps.
        case StepPattern::ladderUp6:          return (6 * s) / 16 == c;
        case StepPattern::ladderDown6:        return (6 * (15 - s)) / 16 == c;
        case StepPattern::sparkleUp4:         return s % 4 == c;
        case StepPattern::sparkleDown4:       return s % 4 == 3 - c;
        case StepPattern::quarterStairsUp4:   return s / 4 == c;
        case StepPattern::quarterStairsDown4: return s / 4 == 3 - c;
        case StepPattern::none:               break;
    }
    return false;
}
} // namespace factoryrows

namespace
{
using namespace factoryrows;
using Values = std::vector<PresetValue>;

constexpr int numSteps = 16;

std::string bandKey (int band, const char* suffix)
{
    return "b" + std::to_string (band) + suffix;
}

// Band 3, step 12 gives "b3step12"; steps count from 0.
std::string stepKey (int band, int step)
{
    return bandKey (band, "step") + std::to_string (step);
}

void addBandValues (Values& values, int band, std::initializer_list<std::pair<const char*, float>> pairs)
{
    values.push_back ({ bandKey (band, "on"), 1.0f });
    for (const auto& [suffix, value] : pairs)
        values.push_back ({ bandKey (band, suffix), value });
}

void appendPreset (std::vector<FactoryPreset>& table, const char* category, const char* name, Values&& values)
{
    table.push_back ({ juce::String (category), juce::String (name), std::move (values) });
}

// The band's "mot" = 1, then its 16 custom steps as level(s) gives them.
template <typename StepLevel>
void appendCustomSteps (Values& values, int band, StepLevel level)
{
    values.push_back ({ bandKey (band, "mot"), 1.0f });
    for (int s = 0; s < numSteps; ++s)
        values.push_back ({ stepKey (band, s), level (s) });
}

void rampSteps (Values& values, int band)
{
    // Dividing by 15, not 16, lets the last step reach exactly 1.
    appendCustomSteps (values, band, [] (int s) { return static_cast<float> (s) / 15.0f; });
}

void sineSteps (Values& values, int band)
{
    // 6.2832 rather than 2 pi is part of the stored levels (step 8 is 0.4999964, not 0.5).
    appendCustomSteps (values, band, [] (int s)
    {
        const float phase = static_cast<float> (s) * 0.0625f * 6.2832f;
        return 0.5f + 0.5f * std::sin (phase);
    });
}

void offbeatSteps (Values& values, int band)
{
    // On at steps 3, 7, 11 and 15, the last of each group of four.
    appendCustomSteps (values, band, [] (int s) { return s % 4 == 3 ? 1.0f : 0.0f; });
}

void appendStepRun (Values& values, const StepRun& run)
{
    switch (run.shape)
    {
        case StepShape::ramp:    rampSteps (values, run.band); break;
        case StepShape::sine:    sineSteps (values, run.band); break;
        case StepShape::offbeat: offbeatSteps (values, run.band); break;
        case StepShape::none:    break;
    }
}

// A 60 Hz low cut on band 0, then bands 1..count spaced evenly on a log scale from freqLo to freqHi,
// each with its own on/off steps from the pattern; the extra values go last.
Values makeBandSpread (StepPattern pattern, int kind, int count, int flavour, int motRate, const Values& extra,
                       float freqLo, float freqHi, float gain, float q, float motSmooth)
{
    Values values;
    // Seven values come before the loop; each band then adds 25: its "on", the seven pairs, "mot"
    // and 16 steps. Keep the sum in step with the code below to avoid reallocation.
    values.reserve (static_cast<size_t> (7 + 25 * count) + extra.size());

    values.push_back ({ "motRate", static_cast<float> (motRate) });
    values.push_back ({ "motSmooth", motSmooth });
    values.push_back ({ "b0on", 1.0f });
    values.push_back ({ "b0type", 3.0f });
    values.push_back ({ "b0freq", 60.0f });
    values.push_back ({ "b0q", 0.707f });
    values.push_back ({ "b0slope", 3.0f });

    const float ratio = freqHi / freqLo;

    for (int c = 0; c < count; ++c)
    {
        const int band = c + 1;
        // A single band would divide by zero here, so it gets exponent 0 and sits at freqLo. With
        // five bands from 100 to 1600 Hz the ratio is 16 and the exponents 0, 0.25, 0.5, 0.75 and
        // 1 give 100, 200, 400, 800 and 1600 Hz.
        const float exponent = count > 1 ? static_cast<float> (c) / static_cast<float> (count - 1) : 0.0f;
        const float frequency = std::pow (ratio, exponent) * freqLo;
        const auto flavourValue = static_cast<float> (flavour);

        addBandValues (values, band, { { "kind", static_cast<float> (kind) },
                                       { "freq", frequency },
                                       { "gain", gain },
                                       { "q", q },
                                       { "hmode", flavourValue },
                                       { "char", flavourValue },
                                       { "type", 0.0f } });

        appendCustomSteps (values, band, [pattern, c] (int s) { return patternHolds (pattern, s, c) ? 1.0f : 0.0f; });
    }

    // Coming last, an extra value with the same id as a generated one follows it in the list, so
    // it wins when the list is applied in order.
    values.insert (values.end(), extra.begin(), extra.end());
    return values;
}

// Copies the half-open range from..to, so equal bounds give an empty list.
Values literalValues (const Row& row, int from, int to)
{
    Values values;
    for (int i = from; i < to; ++i)
        values.push_back ({ row.values[i].id, row.values[i].value });
    return values;
}

Values expandRow (const Row& row)
{
    // The spread is tested first: a row with a pattern ignores its step run.
    if (row.spread.pattern != StepPattern::none)
    {
        const auto& a = row.spread;
        return makeBandSpread (a.pattern, a.kind, a.count, a.flavour, a.motRate, literalValues (row, 0, row.numValues),
                               a.freqLo, a.freqHi, a.gain, a.q, a.motSmooth);
    }

    if (row.steps.shape == StepShape::none)
        return literalValues (row, 0, row.numValues);

    // The position must lie within 0..numValues, as it bounds both copies. At 0 the run leads the
    // list; at numValues it ends it.
    auto values = literalValues (row, 0, row.steps.position);
    appendStepRun (values, row.steps);
    const auto rest = literalValues (row, row.steps.position, row.numValues);
    values.insert (values.end(), rest.begin(), rest.end());
    return values;
}

std::vector<FactoryPreset> makeTable()
{
    std::vector<FactoryPreset> table;
    table.reserve (numRows);

    for (const auto& row : rows)
        appendPreset (table, row.category, row.name, expandRow (row));

    return table;
}
} // namespace

const std::vector<FactoryPreset>& buildFactoryPresets()
{
    static const std::vector<FactoryPreset> table = makeTable();
    return table;
}
