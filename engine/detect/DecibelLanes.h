#pragma once

// Levels in decibels of many values at once: out[i] = 20 log10 (max (in[i], 1e-9)) for i below `count`
// rounded up to a multiple of 8 (both arrays must hold that many). Worked out in double precision and
// rounded to float, so each log10 is within one float step of the library's log10f, 4 or (with AVX)
// 8 values per vector; a NaN stays NaN and infinity stays infinity. The band control needs two or three
// such levels per band and slice, which the library computes one call at a time.
void levelsDb (const float* in, float* out, int count) noexcept;
