/*
 * Lowers spectral resonances and lifts weak members of peak series with an overlapping short-time
 * Fourier transform. process() trades each input sample for a finished output sample in a pair of
 * rings and calls processFrame() once per hop. A frame measures levels, derives reduction and lift
 * targets from each bin's neighbourhood, smooths them over time, scales the spectrum and
 * overlap-adds the result. Both channels share one set of gains, which keeps the stereo image in
 * place. The signal comes out one FFT length late. prepare() allocates everything and must run
 * before audio is processed.
 */
#include "engine/stages/ResonanceSuppressor.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float levelFloor = 1.0e-20f;     // power floor before the logarithm (-200 dB)
constexpr float reduceFloorDb = -100.0f;   // bins at or below this level are never reduced
constexpr float peakFloorDb = -90.0f;      // bins at or below this level are never peaks
constexpr float peakProminenceDb = 2.0f;   // a lift peak stands this far above its neighbourhood
constexpr float liftMinDiffDb = 0.5f;      // a peak this little below its series is left alone
constexpr float liftMaxDiffDb = 30.0f;     // and one this far below is not part of the series
constexpr float seriesRatio = 1.5f;        // neighbouring peaks of a series lie within this ratio
constexpr int liftSpread = 2;              // FFT bins either side of a lifted peak
constexpr double displayLowHz = 20.0;
constexpr double displayRange = 1000.0;    // 20 Hz to 20 kHz

inline float clamp01 (float v) noexcept
{
    return std::min (std::max (v, 0.0f), 1.0f);
}
} // namespace

ResonanceSuppressor::ResonanceSuppressor() = default;

ResonanceSuppressor::~ResonanceSuppressor() = default;

void ResonanceSuppressor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // The length grows with the rate to keep the resolution similar: 48 kHz with 2048, 96 kHz with
    // 4096 and 192 kHz with 8192 points all give 23.4 Hz per bin.
    const int n = newSampleRate <= 50000.0 ? 2048 : (newSampleRate <= 100000.0 ? 4096 : 8192);
    fftOrder = n == 2048 ? 11 : (n == 4096 ? 12 : 13);
    // A quarter-length hop is what the 0.5 in the resynthesis relies on; changing one means
    // changing the other.
    hopSize = n / 4;
    fftSize.store (n, std::memory_order_relaxed);

    fft = std::make_unique<juce::dsp::FFT> (fftOrder);

    const int k = n / 2;
    const auto sizeN = (size_t) n;
    const auto bins = (size_t) k + 1;

    window.assign (sizeN, 0.0f);
    // Square root of a Hann window, because it is applied twice, before and after the transform.
    // Dividing by n rather than n - 1 makes it periodic, so the overlapped squares sum to a
    // constant.
    for (int i = 0; i < n; ++i)
        window[(size_t) i] = std::sqrt (0.5f - 0.5f * std::cos (2.0f * pi * (float) i / (float) n));

    smoothedReduction.assign (bins, 0.0f);
    targetReduction.assign (bins, 0.0f);
    levelDb.assign (bins, 0.0f);
    // Running sums have one entry more than there are bins, so the sum over lo..hi is prefix[hi +
    // 1] - prefix[lo] without a special case at the edge.
    levelPrefix.assign (bins + 1, 0.0f);
    smoothedLift.assign (bins, 0.0f);
    focusWeight.assign (bins, 0.0f);
    peakLevelPrefix.assign (bins + 1, 0.0f);
    peakCountPrefix.assign (bins + 1, 0.0f);
    localMean.assign (bins, 0.0f);
    displayLo.assign ((size_t) resoDisplayBins, 0.0f);
    displayHi.assign ((size_t) resoDisplayBins, 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        // JUCE's real-only transforms work in place and need twice the FFT length.
        spectrum[c].assign (2 * sizeN, 0.0f);
        inRing[c].assign (sizeN, 0.0f);
        outRing[c].assign (sizeN, 0.0f);
    }

    for (int j = 0; j < resoDisplayBins; ++j)
    {
        // Display bins are equally wide on a logarithmic scale. Rounding outwards gives even the
        // narrow low ones at least one FFT bin, and the clamp skips bin 0: 20 Hz at 48 kHz is
        // position 0.85, which floors to 0 and becomes 1.
        const double lowHz = displayLowHz * std::pow (displayRange, (double) j / resoDisplayBins);
        const double highHz = displayLowHz * std::pow (displayRange, (double) (j + 1) / resoDisplayBins);
        displayLo[(size_t) j] = (float) std::clamp (std::floor (lowHz * n / newSampleRate), 1.0, (double) k);
        displayHi[(size_t) j] = (float) std::clamp (std::ceil (highHz * n / newSampleRate), 1.0, (double) k);
    }

    reset();
}

void ResonanceSuppressor::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (inRing[c].begin(), inRing[c].end(), 0.0f);
        std::fill (outRing[c].begin(), outRing[c].end(), 0.0f);
    }
    // Only what carries over from frame to frame needs clearing; levels, targets and spectra are
    // rebuilt by every frame.
    std::fill (smoothedReduction.begin(), smoothedReduction.end(), 0.0f);
    std::fill (smoothedLift.begin(), smoothedLift.end(), 0.0f);
    ringPos = 0;
    hopCount = 0;
}

void ResonanceSuppressor::process (float* const* channels, int numChannels, int n, const ResonanceParams& params,
                                   MeterReadings& readings) noexcept
{
    // Before prepare() there is no transform, and the audio passes unchanged.
    if (fft == nullptr || numChannels <= 0)
        return;

    const int size = fftSize.load (std::memory_order_relaxed);
    const int numUsed = std::min (numChannels, 2);

    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < numUsed; ++c)
        {
            // The input is saved before the output overwrites it. The slot read was filled by
            // earlier frames and is complete; zeroing it lets the next round of overlap-add start
            // clean. A sample comes back when the ring returns to its slot, one FFT length later.
            float& sample = channels[c][i];
            inRing[c][(size_t) ringPos] = sample;
            sample = outRing[c][(size_t) ringPos];
            outRing[c][(size_t) ringPos] = 0.0f;
        }

        // The position advances before the frame runs, so ringPos then points at the oldest
        // sample, as processFrame() expects.
        if (++ringPos == size)
            ringPos = 0;

        if (++hopCount == hopSize)
        {
            hopCount = 0;
            processFrame (numUsed, params, readings);
        }
    }
}

void ResonanceSuppressor::processFrame (int numChannels, const ResonanceParams& params,
                                        MeterReadings& readings) noexcept
{
    const int n = fftSize.load (std::memory_order_relaxed);
    const int k = n / 2;
    const int numUsed = std::min (std::max (numChannels, 1), 2);
    // With n = 2048 and ringPos = 512, the first 1536 values come from index 512 on and the last
    // 512 from the start of the ring.
    const int firstPart = n - ringPos;  // ring entries from ringPos (the oldest sample) to the end

    // Analysis: the last N inputs, oldest first, windowed and transformed.
    for (int c = 0; c < numUsed; ++c)
    {
        float* s = spectrum[c].data();
        const float* ring = inRing[c].data();
        const float* w = window.data();

        for (int i = 0; i < firstPart; ++i)
            s[i] = ring[ringPos + i] * w[i];
        for (int i = firstPart; i < n; ++i)
            s[i] = ring[i - firstPart] * w[i];
        std::fill (s + n, s + 2 * n, 0.0f);

        // The flag asks for the non-negative frequencies only, bins 0 to n / 2 as real and
        // imaginary pairs.
        fft->performRealOnlyForwardTransform (s, true);
    }

    // Levels in dB and their running sums.
    const float scale = (4.0f / (float) n) * (4.0f / (float) n);
    levelPrefix[0] = 0.0f;
    for (int b = 0; b <= k; ++b)
    {
        float sum = 0.0f;
        for (int c = 0; c < numUsed; ++c)
        {
            const float re = spectrum[c][(size_t) (2 * b)];
            const float im = spectrum[c][(size_t) (2 * b + 1)];
            sum += re * re + im * im;
        }
        // Averaging power over the channels gives one level per bin, whichever channel it comes
        // from.
        const float power = sum * scale / (float) numUsed;
        levelDb[(size_t) b] = 10.0f * std::log10 (power + levelFloor);
        levelPrefix[(size_t) b + 1] = levelPrefix[(size_t) b] + levelDb[(size_t) b];
    }

    // Neighbourhood means, focus weights and reduction targets.
    const float width = std::pow (2.0f, (1.0f - 0.8f * params.sharpness) / 2.0f) - 1.0f;
    const float binHz = (float) sampleRate / (float) n;
    // Depth sets both the steepness and the cap of the reduction: at depth 1 it is 1.2 dB per dB
    // of excess, up to 24 dB.
    const float slope = 1.2f * params.depth;
    const float maxReduction = 18.0f * params.depth + 6.0f;
    const float selectOffset = 9.0f * params.selectivity;

    // Bin 0 gets no target of its own. The loop starts at 1, which also keeps f above 0 for the
    // logarithm below.
    targetReduction[0] = 0.0f;
    for (int b = 1; b <= k; ++b)
    {
        // The neighbourhood grows with frequency, so it spans a roughly constant musical interval.
        // At bin 100 it reaches 41 bins either way for sharpness 0 and 7 for sharpness 1; the
        // minimum of 2 keeps low bins from being compared with themselves alone.
        const int w = std::max (2, (int) (width * (float) b));
        const int lo = std::max (1, b - w);
        const int hi = std::min (k, b + w);
        const float mean = (levelPrefix[(size_t) hi + 1] - levelPrefix[(size_t) lo]) / (float) (hi - lo + 1);
        localMean[(size_t) b] = mean;

        const float f = (float) b * binHz;
        // Outside the focus range the weight falls linearly to 0 within half an octave; a quarter
        // octave out it is 0.5.
        float weight = 1.0f;
        if (f < params.focusLow)
            weight = clamp01 (1.0f - 2.0f * std::log2 (params.focusLow / f));
        else if (f > params.focusHigh)
            weight = clamp01 (1.0f - 2.0f * std::log2 (f / params.focusHigh));
        focusWeight[(size_t) b] = weight;

        const float level = levelDb[(size_t) b];
        // Example with depth 1 and selectivity 0.5: a level of -30 dB over a mean of -42 dB leaves
        // 12 - 4.5 = 7.5 dB of excess, so the target is 9 dB at full weight.
        const float excess = level - mean - selectOffset;
        targetReduction[(size_t) b] = (level > reduceFloorDb && excess > 0.0f)
                                          ? weight * std::min (slope * excess, maxReduction)
                                          : 0.0f;
    }

    // Lift targets for weak members of a series of peaks; they replace the means in localMean.
    const bool liftOn = params.lift > 0.001f;
    if (liftOn)
    {
        peakCountPrefix[0] = 0.0f;
        peakLevelPrefix[0] = 0.0f;
        for (int b = 0; b <= k; ++b)
        {
            // Peaks are stored as running sums of count and level, so the search below gets the
            // number and mean level of the peaks in any range from two subtractions. The bin
            // limits keep both neighbours inside the array.
            const float level = levelDb[(size_t) b];
            const bool isPeak = b >= 2 && b <= k - 1 && level > peakFloorDb
                                && level >= levelDb[(size_t) b - 1] && level >= levelDb[(size_t) b + 1]
                                && level - localMean[(size_t) b] > peakProminenceDb;
            peakCountPrefix[(size_t) b + 1] = peakCountPrefix[(size_t) b] + (isPeak ? 1.0f : 0.0f);
            peakLevelPrefix[(size_t) b + 1] = peakLevelPrefix[(size_t) b] + (isPeak ? level : 0.0f);
        }

        // The means have served their purpose once the peaks are found. Bins without a lift must
        // read 0 from here on.
        std::fill (localMean.begin(), localMean.end(), 0.0f);

        const float liftCap = 9.0f * params.lift + 3.0f;
        for (int b = 2; b <= k - 1; ++b)
        {
            // Equal neighbouring counts mean that bin b is not a peak.
            if (peakCountPrefix[(size_t) b + 1] == peakCountPrefix[(size_t) b])
                continue;

            // For bin 60 the range is 40 to 90. The count includes the peak itself, so a series
            // needs at least two others nearby.
            const int lo = std::max (1, (int) ((float) b / seriesRatio));
            const int hi = std::min ((int) (seriesRatio * (float) b), k);
            const float count = peakCountPrefix[(size_t) hi + 1] - peakCountPrefix[(size_t) lo];
            if (count < 3.0f)
                continue;

            // The mean includes the peak too: levels of -20, -20 and -32 dB average -24, so the
            // weak one is 8 dB below. With lift 1 and full weight it is raised by those 8 dB,
            // under the cap of 12.
            const float below = (peakLevelPrefix[(size_t) hi + 1] - peakLevelPrefix[(size_t) lo]) / count
                                - levelDb[(size_t) b];
            if (below > liftMinDiffDb && below <= liftMaxDiffDb)
            {
                const float v = std::min (below * params.lift, liftCap) * focusWeight[(size_t) b];
                // b is at least 2, so the range cannot start below 0. Where the spreads of two
                // peaks overlap, the larger lift wins.
                for (int t = b - liftSpread; t <= std::min (b + liftSpread, k); ++t)
                    localMean[(size_t) t] = std::max (localMean[(size_t) t], v);
            }
        }
    }

    // Smoothing over frames and the gain per bin.
    const float hop = (float) hopSize;
    const float rate = (float) sampleRate;
    // Smoothing advances once per hop, so the hop length enters the exponent. A 10 ms attack at 48
    // kHz with a hop of 512 (10.7 ms) gives 0.34, covering about 66 % of the distance per frame.
    // Times below 1 ms count as 1 ms, which avoids division by zero.
    const float attack = std::exp (-hop / (rate * std::max (params.attackMs * 0.001f, 0.001f)));
    const float release = std::exp (-hop / (rate * std::max (params.releaseMs * 0.001f, 0.001f)));

    for (int b = 0; b <= k; ++b)
    {
        // Blending with the neighbours (1-2-1) softens gain steps between bins; at both ends the
        // edge bin stands in for the missing neighbour.
        const float t = 0.25f * targetReduction[(size_t) std::max (b - 1, 0)]
                        + 0.5f * targetReduction[(size_t) b]
                        + 0.25f * targetReduction[(size_t) std::min (b + 1, k)];
        float& reduction = smoothedReduction[(size_t) b];
        reduction += (t - reduction) * (t > reduction ? 1.0f - attack : 1.0f - release);

        const float g = liftOn ? localMean[(size_t) b] : 0.0f;
        float& lift = smoothedLift[(size_t) b];
        // Lift rises at the release speed and falls by half that step, so it changes more gently
        // than the reduction. When lift is switched off the target is 0 and the remainder fades
        // out.
        lift += (g - lift) * (g > lift ? 1.0f - release : 0.5f * (1.0f - release));

        // Lift and reduction combine in dB. Listen mode keeps the difference from the input: a 6
        // dB reduction gives 0.5 - 1 = -0.5, and an untouched bin gives 0.
        const float gain = std::pow (10.0f, (lift - reduction) / 20.0f);
        const float factor = params.listen ? gain - 1.0f : gain;
        for (int c = 0; c < numUsed; ++c)
        {
            spectrum[c][(size_t) (2 * b)] *= factor;
            spectrum[c][(size_t) (2 * b + 1)] *= factor;
        }
    }

    float total = 0.0f;
    for (int b = 0; b <= k; ++b)
        total += smoothedReduction[(size_t) b];
    // The activity reading is the mean smoothed reduction in dB over all bins, without the lift.
    readings.resoActivity = total / (float) (k + 1);

    // Resynthesis: the square-root Hann window twice at 75 % overlap sums to 2, hence the 0.5.
    for (int c = 0; c < numUsed; ++c)
    {
        float* s = spectrum[c].data();
        float* ring = outRing[c].data();
        const float* w = window.data();

        fft->performRealOnlyInverseTransform (s);

        // Windowing again fades the frame's edges, where changed bins could otherwise cause steps.
        // Each value goes to the ring index its input came from, and the oldest quarter is now
        // complete, since later frames begin at least a hop further on.
        for (int i = 0; i < firstPart; ++i)
            ring[ringPos + i] += s[i] * w[i] * 0.5f;
        for (int i = firstPart; i < n; ++i)
            ring[i - firstPart] += s[i] * w[i] * 0.5f;
    }

    // Display: the largest reduction and lift over each display bin's FFT bins.
    for (int j = 0; j < resoDisplayBins; ++j)
    {
        const int lo = (int) displayLo[(size_t) j];
        const int hi = (int) displayHi[(size_t) j];
        float reduction = 0.0f;
        float lift = 0.0f;
        if (hi >= lo)
        {
            // Taking the maximum instead of a mean keeps a narrow cut visible in the wide upper
            // display bins.
            for (int b = lo; b <= hi; ++b)
            {
                reduction = std::max (reduction, smoothedReduction[(size_t) b]);
                lift = std::max (lift, smoothedLift[(size_t) b]);
            }
        }
        readings.resoReduction[j] = reduction;
        readings.resoLift[j] = lift;
    }
}
