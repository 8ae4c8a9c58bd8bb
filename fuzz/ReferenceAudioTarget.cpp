// A dropped reference audio file. The reader is picked by the file's extension, so every input is
// dropped once under each extension a reference may have: every decoder sees every input.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"
#include "processor/reference/SpectrumBands.h"

#include <thread>

namespace
{
void dropReferenceFile (const uint8_t* data, size_t size)
{
    auto& session = FuzzSession::get();
    auto& processor = session.processor();
    session.beginInput();

    for (const auto* extension : { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".m4a" })
    {
        processor.loadReferenceFile (session.writeScratchFile (juce::String ("reference") + extension, data, size));

        const auto deadline = std::chrono::steady_clock::now() + longestFuzzInput;
        while (processor.isReferenceLoading())
        {
            if (std::chrono::steady_clock::now() > deadline)
                failFuzzInput ("the reference analysis did not end");
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            processor.updateReferenceAnalysis();
        }

        if (processor.hasMatchReference() && ! isFiniteCurve (processor.getReferenceCurve()))
            failFuzzInput ("the reference curve is not finite");
    }

    session.checkAfterInput(); // MATCH against the last curve kept
}
} // namespace

QUORVANE_FUZZ_TARGET (reference_audio, dropReferenceFile)
