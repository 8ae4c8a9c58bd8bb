#pragma once

// Whether the engine's hot loops may use 8-float (AVX) vectors. They are chosen at run time: the plug-in is
// built for any x86-64 processor, and where AVX is there the same loops run twice as wide. The wide and the
// narrow form do the same arithmetic on every value (AVX without fused multiply-add), so they sound the
// same to the bit; tests turn the wide form off to check that.
//
// A wide loop is a function with __attribute__ ((target ("avx"))) that calls an always-inline body shared
// with its narrow twin, so the compiler builds the body once for each.
bool useWideVectors() noexcept;

// For tests: false keeps every loop on the narrow form even where AVX is there.
void allowWideVectors (bool allowed) noexcept;

#define QUORVANE_WIDE __attribute__ ((target ("avx")))
#define QUORVANE_INLINE_BODY inline __attribute__ ((always_inline))
