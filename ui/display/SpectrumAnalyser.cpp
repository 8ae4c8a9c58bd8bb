#include "ui/display/SpectrumView.h"

#include "processor/plugin/AnalyserFifo.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "processor/state/StateChoices.h"

namespace ui
{
// One analysis frame of a feed: the newest 8192 samples, their power spectrum, a 1/12-octave level at every
// display point with the tilt pivoting at 1 kHz, then the displayed levels rise fast (about 12 ms) toward a
// lightly smoothed target and fall at the speed setting's rate. The analysis is skipped when the feed holds
// the very samples it last analysed, with the same tilt and sample rate: it would give the same targets.
// Returns whether the curve changed (its levels or whether it may be drawn).
bool SpectrumView::updateSpectrumCurve (const AnalyserFifo& fifo, SpectrumCurve& curve, double dt)
{
    const int64_t written = fifo.count();
    if (written <= 0)
    {
        const bool wasValid = curve.valid;
        curve.valid = false;
        return wasValid;
    }

    const int n = pointCount;
    if (n <= 0)
        return false;

    const float tilt = (float) processor.analyserTilt();
    const int speed = processor.stateChoice (StateChoice::analyserSpeed);
    const float fallRate = speed == 0 ? 16.0f : speed == 1 ? 34.0f : 80.0f;
    const float seconds = (float) juce::jlimit (0.0, 1.0, std::isfinite (dt) ? dt : 0.0);
    const float fallStep = fallRate * seconds;
    const float rise = 1.0f - std::exp (-seconds / 0.012f);

    if ((int) curve.levels.size() != n)
    {
        curve.levels.assign ((size_t) n, -120.0f);
        curve.targets.assign ((size_t) n, -120.0f);
        curve.analysedCount = -1;
    }

    const double sampleRate = processor.getCurrentSampleRate();
    const bool fresh = written != curve.analysedCount || tilt != curve.analysedTilt || sampleRate != curve.analysedRate;
    if (fresh)
        analyseInto (fifo, curve, tilt, sampleRate);
    curve.analysedCount = written;
    curve.analysedTilt = tilt;
    curve.analysedRate = sampleRate;

    bool changed = ! curve.valid;
    const float* t = curve.targets.data();
    for (int k = 0; k < n; ++k)
    {
        const float s = 0.25f * t[juce::jmax (0, k - 1)] + 0.5f * t[k] + 0.25f * t[juce::jmin (n - 1, k + 1)];
        float& level = curve.levels[(size_t) k];
        const float before = level;
        if (level < s)
            level += (s - level) * rise;
        else
            level = juce::jmax (level - fallStep, s);
        changed = changed || level != before;
    }

    curve.valid = true;
    if (changed)
        curve.pathsStale = true;
    return changed;
}

void SpectrumView::analyseInto (const AnalyserFifo& fifo, SpectrumCurve& curve, float tilt, double sampleRate)
{
    const int n = pointCount;
    fifo.readNewest (frameBuffer.data(), analysis.size);
    analysis.computePowerSpectrum (frameBuffer.data());
    const float* bins = analysis.bins.data();
    const int lastBin = analysis.size / 2;
    const float binHz = (float) (sampleRate > 0.0 ? sampleRate : 48000.0) / (float) analysis.size;

    for (int k = 0; k < n; ++k)
    {
        const float f = displayFreqs[(size_t) k];
        const float lo = f * 0.9715f / binHz;
        const float hi = f * 1.0293f / binHz;
        float p = 0.0f;

        if (hi - lo < 2.0f)
        {
            const float pos = f / binHz;
            const int i = juce::jlimit (0, lastBin - 1, (int) pos);
            const float frac = pos - (float) i;
            p = (1.0f - frac) * bins[i] + frac * bins[i + 1];
        }
        else
        {
            const int i0 = juce::jlimit (0, lastBin, (int) lo);
            const int i1 = juce::jlimit (0, lastBin, (int) hi);
            double sum = 0.0;
            for (int i = i0; i <= i1; ++i)
                sum += bins[i];
            p = i1 >= i0 ? (float) (sum / (i1 - i0 + 1)) : 0.0f;
        }

        // A feed carrying NaN or infinity (a misbehaving host or stage) shows as the floor, not as a broken path.
        const float target = 10.0f * std::log10 (p + 1.0e-14f) + tilt * std::log2 (f / 1000.0f);
        curve.targets[(size_t) k] = target > -120.0f ? juce::jmin (target, 200.0f) : -120.0f;
    }
}
} // namespace ui
