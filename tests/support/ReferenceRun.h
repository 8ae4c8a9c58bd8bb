#pragma once

#include "engine/core/EngineRecords.h"

#include <functional>
#include <string>
#include <vector>

// The reference run: a table of settings (every band kind and its modes, dynamics, motion, note following,
// the suppressor, the layer, pitch follow, oversampling, the output options, every factory program, at
// several rates and host block sizes) rendered on a fixed input. Everything a case makes is recorded: its
// output channels, the layer feed and every published meter. Recordings are committed under
// tests/data/reference and every build is compared against them bit for bit.
namespace testing_support
{
struct ReferenceCase
{
    std::string name;                                     // letters, digits and '_': also the file's name
    std::function<void (EngineSettings&)> setUp = {};
    double rate = 48000.0;
    int channels = 2;
    bool sidechain = false;
    int quality = 1;                                      // oversampling choice
    std::vector<int> blockSizes { 512 };                  // host block sizes, taken in turn
    int length = 2560;                                    // samples rendered
    std::function<void (EngineSettings&, int position)> change = {};   // before each block, at its first sample
    int program = -1;                                     // >= 0: that factory program through the processor
};

// What a case recorded: named streams of values ("left", "right", "layer feed", "meters").
struct Recording
{
    struct Stream
    {
        std::string name;
        std::vector<float> values;
    };
    std::vector<Stream> streams;

    // The resonance suppressor ran: its FFT (FFTW) picks its code by the processor, AVX or SSE2, which
    // rounds differently. Not part of the file.
    bool ranTheSuppressor = false;
};

// The one table of cases.
const std::vector<ReferenceCase>& referenceCases();

// Renders one case. shortcuts false makes the engine take the long way for steady bands (engine cases).
Recording runReferenceCase (const ReferenceCase& c, bool shortcuts = true);

// The folder of the committed recordings and the file of one case in it.
std::string referenceFolder();
std::string referenceFile (const ReferenceCase& c);

// A recording as a compressed file (the bytes of the floats, plane by plane, through zlib). read returns
// false if the file is missing or damaged.
bool writeRecording (const std::string& path, const Recording& recording);
bool readRecording (const std::string& path, Recording& recording);

// Compares two recordings bit for bit, or with tolerance > 0 allowing |now - recorded| up to
// tolerance * (1 + |recorded|): an empty string when they match, else one line per stream that differs,
// naming the stream, the first differing value (for meters: the snapshot and the meter) and how many differ.
std::string compareRecordings (const Recording& recorded, const Recording& now, double tolerance = 0.0);

// How many values one meter snapshot holds, and the name of value `index` of a snapshot, e.g.
// "liveGainDb[3]" (in the order MeterSet pairs its meters).
int metersPerSnapshot();
std::string meterName (int index);
} // namespace testing_support
