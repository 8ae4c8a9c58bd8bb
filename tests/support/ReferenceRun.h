#pragma once

#include <string>
#include <vector>

// A reference run: the band engine processes a fixed table of settings (every band kind, stereo places,
// dynamics, motion, note following, resonance, the layer, effects, output options, mono and other rates)
// on a fixed input, and everything it makes is recorded: the output samples, the analyser feeds and every
// published meter after each block. Recording the run of one build and comparing the run of another bit
// for bit shows whether a change kept the sound and the readouts exactly.
namespace testing_support
{
struct ReferenceCase
{
    std::string name;
    std::vector<float> values;   // outputs, feeds and meters in a fixed order
};

// Runs every case of the table.
std::vector<ReferenceCase> runReferenceTable();

// Writes or reads a recording (a simple binary file). read returns false if the file is missing or bad.
bool writeReferenceFile (const std::string& path, const std::vector<ReferenceCase>& cases);
bool readReferenceFile (const std::string& path, std::vector<ReferenceCase>& cases);

// Compares two recordings bit for bit; returns an empty string when they match, else one line per case
// that differs (first differing index, largest difference).
std::string compareReferenceRuns (const std::vector<ReferenceCase>& recorded, const std::vector<ReferenceCase>& now);
} // namespace testing_support
