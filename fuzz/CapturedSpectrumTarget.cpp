// The captured-track spectrum that one instance saves and another loads as its reference.
#include "fuzz/FuzzSession.h"
#include "fuzz/FuzzTarget.h"

namespace
{
void loadCapturedSpectrum (const uint8_t* data, size_t size)
{
    FuzzSession::get().readAsOwnFile (QuorvaneProcessor::capturedReferenceFile(), data, size,
                                      [] (QuorvaneProcessor& p) { p.loadCapturedReference(); });
}
} // namespace

QUORVANE_FUZZ_TARGET (captured_spectrum, loadCapturedSpectrum)
