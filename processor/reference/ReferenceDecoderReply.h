#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What the reference decoder process hands back over its pipe: a record of fixed size holding the number of
// frames analysed and the finished 256-band curve, so that the plug-in's side reads a known count of bytes,
// parses nothing else and checks every value before it is used.
namespace reference_reply
{
constexpr std::size_t curveBands = 256;
constexpr std::size_t size = 4 + 4 + curveBands * 4; // tag, frames, curve (native byte order: one machine)

using Bytes = std::array<unsigned char, size>;

// A reply of frames analysed (0: the file could not be read) with the curve (ignored when frames is 0).
Bytes encode (int frames, const float* curve);

// Frames (at least 1) with curve filled when bytes hold a whole reply of a readable file whose every value is
// in range; 0 (curve untouched) for anything else.
int decode (const unsigned char* bytes, std::size_t count, float* curve);
} // namespace reference_reply
