#pragma once
// The vector types of the engine's hot loops, declared once: 4 floats (SSE) and 8 floats (AVX, see
// WideVectors.h), with integer lanes of the same width for bit patterns and conversions, and 4 doubles.
// A struct per width, since an alias template would drop the vector size.

template <int width>
struct VectorTypes;

template <>
struct VectorTypes<4>
{
    using Floats = float __attribute__ ((vector_size (16)));
    using Ints = int __attribute__ ((vector_size (16)));
    using Bits = unsigned __attribute__ ((vector_size (16)));
    using Doubles = double __attribute__ ((vector_size (32)));
};

template <>
struct VectorTypes<8>
{
    using Floats = float __attribute__ ((vector_size (32)));
    using Ints = int __attribute__ ((vector_size (32)));
    using Bits = unsigned __attribute__ ((vector_size (32)));
};
