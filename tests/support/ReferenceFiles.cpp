// The reference run's files and their comparison. A recording is stored as its streams' names and values,
// the values' bytes plane by plane (every value's lowest byte, then every value's next one...), so that
// zlib finds the slowly changing signs and exponents together, compressed with gzip.
#include "support/ReferenceRun.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace testing_support
{
namespace
{
// writeInt stores little-endian, so the unpacked data starts with the bytes Q, R, F, 1 in that
// order.
constexpr uint32_t fileMagic = 0x31465251u;   // "QRF1"
// readRecording refuses larger counts before it allocates for them, so a recording has to stay
// within both to be read back. The value limit amounts to 64 MiB of floats per stream.
constexpr uint32_t maxStreams = 64, maxValues = 1u << 24;

// Comparing bits instead of floats tells 0.0 from -0.0 and lets a NaN equal an identical NaN.
// memcpy reads them without breaking the aliasing rules.
uint32_t bitsOf (float v)
{
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}
} // namespace

std::string referenceFolder()
{
    return QUORVANE_REFERENCE_DIR;
}

std::string referenceFile (const ReferenceCase& c)
{
    return referenceFolder() + "/" + c.name + ".qrf";
}

bool writeRecording (const std::string& path, const Recording& recording)
{
    juce::MemoryOutputStream raw;
    raw.writeInt ((int) fileMagic);
    raw.writeInt ((int) recording.streams.size());
    for (const auto& stream : recording.streams)
    {
        raw.writeInt ((int) stream.name.size());
        raw.write (stream.name.data(), stream.name.size());
        raw.writeInt ((int) stream.values.size());
        // 1.0f is 0x3f800000, so it gives 00 to planes 0 and 1, 80 to plane 2 and 3f to plane 3.
        for (int plane = 0; plane < 4; ++plane)
            for (const float v : stream.values)
                raw.writeByte ((char) ((bitsOf (v) >> (8 * plane)) & 0xffu));
    }

    juce::MemoryOutputStream packed;
    {
        // The compressor writes its last bytes when it is destroyed, so this scope has to close
        // before packed is read below.
        juce::GZIPCompressorOutputStream zip (packed, 9);
        zip.write (raw.getData(), raw.getDataSize());
    }
    return juce::File (path).replaceWithData (packed.getData(), packed.getDataSize());
}

bool readRecording (const std::string& path, Recording& recording)
{
    juce::MemoryBlock packed;
    if (! juce::File (path).loadFileAsData (packed))
        return false;

    // Neither memory stream copies its data, so packed and rawOut must outlive the streams that
    // read them.
    juce::MemoryInputStream packedStream (packed, false);
    juce::GZIPDecompressorInputStream zip (packedStream);
    juce::MemoryOutputStream rawOut;
    rawOut.writeFromInputStream (zip, -1);
    juce::MemoryInputStream raw (rawOut.getData(), rawOut.getDataSize(), false);

    // readInt gives 0 at the end of the data, so an empty or undecodable file fails here too.
    if ((uint32_t) raw.readInt() != fileMagic)
        return false;
    const auto count = (uint32_t) raw.readInt();
    if (count > maxStreams)
        return false;

    // From here on a failure leaves the recording partly filled; callers may use it only when the
    // result is true.
    recording.streams.clear();
    for (uint32_t s = 0; s < count; ++s)
    {
        Recording::Stream stream;
        const auto nameLength = (uint32_t) raw.readInt();
        if (nameLength > 256)
            return false;
        stream.name.resize (nameLength);
        if (raw.read (stream.name.data(), (int) nameLength) != (int) nameLength)
            return false;

        const auto valueCount = (uint32_t) raw.readInt();
        // The product is taken in 64 bits so that it cannot wrap, and checked before the
        // allocation. It also matters because readByte returns 0 past the end instead of failing.
        if (valueCount > maxValues || raw.getNumBytesRemaining() < (juce::int64) valueCount * 4)
            return false;
        std::vector<uint32_t> bits (valueCount, 0u);
        // Each plane is ORed into words that start at zero. The uint8_t cast stops a byte such as
        // 0x80 from sign-extending over the higher planes.
        for (int plane = 0; plane < 4; ++plane)
            for (auto& b : bits)
                b |= (uint32_t) (uint8_t) raw.readByte() << (8 * plane);

        stream.values.resize (valueCount);
        std::memcpy (stream.values.data(), bits.data(), valueCount * sizeof (float));
        recording.streams.push_back (std::move (stream));
    }
    // Bytes left over after the last stream count as damage.
    return raw.isExhausted();
}

std::string compareRecordings (const Recording& recorded, const Recording& now, double tolerance)
{
    std::ostringstream report;
    report.precision (9);
    if (recorded.streams.size() != now.streams.size())
        report << recorded.streams.size() << " streams recorded, " << now.streams.size() << " now\n";

    // Streams are paired by position, not by name, so the order in which a case pushes them is
    // part of the format.
    for (size_t s = 0; s < std::min (recorded.streams.size(), now.streams.size()); ++s)
    {
        const auto& a = recorded.streams[s];
        const auto& b = now.streams[s];
        if (a.name != b.name || a.values.size() != b.values.size())
        {
            report << "stream " << s << " was \"" << a.name << "\" of " << a.values.size() << " values, is \""
                   << b.name << "\" of " << b.values.size() << "\n";
            continue;
        }

        size_t first = a.values.size(), differing = 0;
        double largest = 0.0;
        for (size_t i = 0; i < a.values.size(); ++i)
        {
            const double d = std::abs ((double) a.values[i] - (double) b.values[i]);
            // Equal bits are tested first, since two equal infinities would give a NaN difference.
            // With tolerance 0.001 and a recorded 3.0, a difference up to 0.004 passes. A NaN
            // difference fails the <= and is counted.
            if (bitsOf (a.values[i]) == bitsOf (b.values[i])
                || (tolerance > 0.0 && d <= tolerance * (1.0 + std::abs ((double) a.values[i]))))
                continue;
            first = std::min (first, i);
            ++differing;
            // Once largest is NaN it stays so, because std::max keeps its first argument when the
            // comparison is false.
            largest = std::isnan (d) ? d : std::max (largest, d);
        }
        if (differing == 0)
            continue;

        report << "\"" << a.name << "\": " << differing << " of " << a.values.size() << " values differ, the first ";
        // The meters stream is snapshots laid end to end: with M values in each, index 2M + 5 is
        // value 5 of snapshot 2, counting from 0.
        if (a.name == "meters")
            report << meterName ((int) (first % (size_t) metersPerSnapshot())) << " of snapshot "
                   << first / (size_t) metersPerSnapshot();
        else
            report << "at sample " << first;
        report << " (recorded " << a.values[first] << ", now " << b.values[first] << "); largest difference "
               << largest << "\n";
    }
    return report.str();
}
} // namespace testing_support
