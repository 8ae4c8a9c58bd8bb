#include "engine/detect/PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double targetRate = 12000.0;     // decimated analysis rate aimed for
constexpr double silenceRms = 0.0015;      // below this the window counts as silence
constexpr float dipThreshold = 0.12f;      // first normalised difference below this is the period
constexpr float acceptConfidence = 0.5f;   // estimates with less confidence are not accepted
constexpr float confidenceDecay = 0.8f;    // per analysis in silence, and the weight of the old value
} // namespace

void PitchTracker::prepare (double sampleRate)
{
    inputRate = sampleRate;
    decimation = (int32_t) std::round (sampleRate / targetRate);
    if (decimation < 2)
        decimation = 1;
    decimatedRate = sampleRate / decimation;

    minLag = std::max (2, (int32_t) (decimatedRate / 1000.0));
    maxLag = (int32_t) (decimatedRate / 30.0);
    windowLength = (int32_t) (0.032 * decimatedRate);
    hop = std::max (16, (int32_t) (0.008 * decimatedRate));

    ring.assign ((size_t) ringSize, 0.0f);
    frame.assign ((size_t) (windowLength + maxLag + 4), 0.0f);
    cmnd.assign ((size_t) (maxLag + 4), 0.0f);

    // 4th-order Butterworth anti-alias low-pass at 0.42 of the decimated rate.
    const float fc = 0.42f * (float) decimatedRate;
    const double f = fc < 5.0f ? 5.0 : std::min ((double) fc, 0.4999 * sampleRate);
    const float g = (float) std::tan (pi * f / sampleRate);
    const float dampings[2] = { 1.0f / 0.5412f, 1.0f / 1.3066f };
    for (int s = 0; s < 2; ++s)
        lowPass[s] = SvfSection { g, dampings[s], 0.0f, 0.0f, 1.0f };

    reset();
}

void PitchTracker::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writePos = 0;
    hopCount = 0;
    decimationCount = 0;
    historyCount = 0;
    pitch = 0.0f;
    confidence = 0.0f;
    for (auto& section : lowPassState)
        section[0] = section[1] = 0.0f;
}

void PitchTracker::process (const float* samples, int n)
{
    if (ring.empty())  // not prepared yet
        return;

    for (int i = 0; i < n; ++i)
    {
        float y = samples[i];
        for (int s = 0; s < 2; ++s)
            y = svfSectionStep (lowPass[s], y, lowPassState[s][0], lowPassState[s][1]);

        if (++decimationCount < decimation)
            continue;

        decimationCount = 0;
        ring[(size_t) writePos] = y;
        writePos = (writePos + 1) % ringSize;

        if (++hopCount >= hop)
        {
            hopCount = 0;
            detect();
        }
    }
}

void PitchTracker::detect()
{
    const int W = windowLength;
    const int L = maxLag;

    // The newest W + L decimated samples, oldest first.
    const int start = ((writePos - W - L) % ringSize + ringSize) % ringSize;
    for (int i = 0; i < W + L; ++i)
        frame[(size_t) i] = ring[(size_t) ((start + i) % ringSize)];

    // Silence gate over the newest W samples.
    double energy = 0.0;
    for (int i = L; i < L + W; ++i)
        energy += (double) frame[(size_t) i] * (double) frame[(size_t) i];
    const double rms = std::sqrt (energy / W);
    if (rms < silenceRms)
    {
        confidence *= confidenceDecay;
        return;
    }

    // Cumulative-mean-normalised difference; the two compared segments sit
    // symmetrically around the middle of the frame.
    cmnd[0] = 1.0f;
    double total = 0.0;
    for (int tau = 1; tau <= L; ++tau)
    {
        const int c = (L - tau) / 2;
        const float* a = frame.data() + c;
        const float* b = a + tau;
        float d = 0.0f;
        for (int j = 0; j < W; ++j)
        {
            const float diff = a[j] - b[j];
            d += diff * diff;
        }
        total += d;
        cmnd[(size_t) tau] = total > 0.0 ? (float) ((double) d * tau / total) : 1.0f;
    }

    // The first dip below the threshold, walked down to its local minimum;
    // failing that, the deepest value of the range.
    int tau = minLag;
    if (minLag < L)
    {
        int found = -1;
        for (int t = minLag; t < L; ++t)
        {
            if (cmnd[(size_t) t] < dipThreshold)
            {
                found = t;
                break;
            }
        }

        if (found >= 0)
        {
            tau = found;
            while (tau + 1 < L && cmnd[(size_t) tau] > cmnd[(size_t) (tau + 1)])
                ++tau;
        }
        else
        {
            tau = minLag;
            for (int t = minLag + 1; t < L; ++t)
                if (cmnd[(size_t) t] < cmnd[(size_t) tau])
                    tau = t;
        }
    }

    // Parabolic refinement around the minimum.
    const float d = cmnd[(size_t) tau];
    float tauF = (float) tau;
    if (tau >= 2 && tau < L)
    {
        const float a = cmnd[(size_t) (tau - 1)];
        const float b = cmnd[(size_t) (tau + 1)];
        const float den = a - 2.0f * d + b;
        if (std::abs (den) > 1e-9f)
            tauF = (float) tau + std::clamp (0.5f * (a - b) / den, -0.5f, 0.5f);
    }

    const float conf = std::clamp (1.0f - d, 0.0f, 1.0f);
    if (conf > acceptConfidence)
    {
        history[historyCount % 5] = (float) (decimatedRate / tauF);
        ++historyCount;
        const int k = std::min (historyCount, (int32_t) 5);
        float sorted[5];
        for (int i = 0; i < k; ++i)  // insertion sort of at most five values
        {
            int j = i;
            for (; j > 0 && sorted[j - 1] > history[i]; --j)
                sorted[j] = sorted[j - 1];
            sorted[j] = history[i];
        }
        pitch = sorted[k / 2];
        confidence = conf;
    }
    else
    {
        confidence = confidenceDecay * confidence + 0.2f * conf;
    }
}
