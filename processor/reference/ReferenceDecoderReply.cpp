#include "processor/reference/ReferenceDecoderReply.h"

#include <cmath>
#include <cstring>

namespace reference_reply
{
namespace
{
constexpr std::uint32_t tag = 0x31525651; // "QVR1"

// 600 s at the highest sample rate a reference may have, in hops of 4096 samples.
constexpr std::int32_t mostFrames = 600 * 768000 / 4096 + 1;

// A band's level lies between the floor the analysis adds (10 log10 of 1e-14: -140 dB) and the largest
// power a usable sample (1e6) can give one bin (some +126 dB).
constexpr float lowestLevel = -141.0f;
constexpr float highestLevel = 140.0f;
} // namespace

Bytes encode (int frames, const float* curve)
{
    Bytes bytes {};
    const std::int32_t count = frames > 0 ? frames : 0;
    std::memcpy (bytes.data(), &tag, 4);
    std::memcpy (bytes.data() + 4, &count, 4);
    if (count > 0)
        std::memcpy (bytes.data() + 8, curve, curveBands * 4);
    return bytes;
}

int decode (const unsigned char* bytes, std::size_t count, float* curve)
{
    if (count != size)
        return 0;

    std::uint32_t readTag = 0;
    std::int32_t frames = 0;
    std::memcpy (&readTag, bytes, 4);
    std::memcpy (&frames, bytes + 4, 4);
    if (readTag != tag || frames < 1 || frames > mostFrames)
        return 0;

    float levels[curveBands];
    std::memcpy (levels, bytes + 8, sizeof (levels));
    for (const float level : levels)
        if (! (level >= lowestLevel && level <= highestLevel)) // false for NaN too
            return 0;

    std::memcpy (curve, levels, sizeof (levels));
    return frames;
}
} // namespace reference_reply
