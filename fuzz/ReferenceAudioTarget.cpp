// A reference audio file, decoded and analysed in this process as the plug-in's analysis does it. The
// reader is picked by the file's extension, so every input is analysed once under each extension a
// reference may have: every decoder sees every input.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"
#include "processor/reference/ReferenceFileAnalysis.h"
#include "processor/reference/SpectrumBands.h"

#include <algorithm>

namespace
{
void analyseReferenceFile (const uint8_t* data, size_t size)
{
    auto& session = FuzzSession::get();

    for (const auto* extension : { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".m4a" })
    {
        const auto file = session.writeScratchFile (juce::String ("reference") + extension, data, size);

        float curve[numCurveBands];
        std::fill (curve, curve + numCurveBands, 0.0f);
        const auto start = std::chrono::steady_clock::now();
        const int frames = analyseReferenceAudioFile (file, curve);
        if (std::chrono::steady_clock::now() - start > longestFuzzInput)
            failFuzzInput ("the reference analysis did not end in time");
        if (frames < 0)
            failFuzzInput ("the reference analysis gave a negative number of frames");
        if (frames > 0 && ! isFiniteCurve (curve))
            failFuzzInput ("the reference curve is not finite");
    }
}
} // namespace

QUORVANE_FUZZ_TARGET (reference_audio, analyseReferenceFile)
