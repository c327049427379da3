// What the vector Base64 kernels of ssse3.cpp and avx2.cpp share: the
// layout of a group in a vector register, and the constants that work on it,
// 128 bits wide; the AVX2 kernels broadcast them to both lanes. The bit
// layout of a group is that of the scalar kernel.
#pragma once

#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

namespace textcodec {

// The kernels' constants are made once per call and held in registers: left
// to itself, the compiler builds some of them anew in every round of a loop.
// Kept hides a constant's value from the compiler.
SIMD_SSSE3 inline __m128i Kept(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

SIMD_AVX2 inline __m256i Kept(__m256i v) {
  __asm__("" : "+x"(v));
  return v;
}

// ---- encoding ----------------------------------------------------------------
//
// Each 32-bit lane takes the bytes b0 b1 b2 of one group, placed as b1 b0 b2
// b1, so that its low 16 bits hold b0:b1 and its high 16 bits b1:b2. Two
// multiplies then move each 6-bit value into a byte of its own, in order.

struct EncodeConstants128 {
  __m128i order, firstMask, firstShift, secondMask, secondShift, above51, below26, letterIndex, offsets;
};

SIMD_SSSE3 inline EncodeConstants128 MakeEncodeConstants128() {
  EncodeConstants128 k;
  k.order = Kept(_mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  k.firstMask = Kept(_mm_set1_epi32(0x0FC0FC00));
  k.firstShift = Kept(_mm_set1_epi32(0x04000040));
  k.secondMask = Kept(_mm_set1_epi32(0x003F03F0));
  k.secondShift = Kept(_mm_set1_epi32(0x01000010));
  k.above51 = Kept(_mm_set1_epi8(51));
  k.below26 = Kept(_mm_set1_epi8(26));
  k.letterIndex = Kept(_mm_set1_epi8(13));
  k.offsets = Kept(_mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                 '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0));
  return k;
}

// ---- decoding ----------------------------------------------------------------
//
// The lenient mapping: a character's value is the character plus an offset
// chosen by its high nibble ("/" moved down one row), or 0 when it lies
// outside the alphabet. Outside is told by two tables: each high nibble has a
// class bit, and each low nibble the classes in which it is no character of
// the alphabet. Classes: 0x01 high nibble 2 (only "+" and "/"), 0x02 nibble 3
// (digits 0-9), 0x04 nibbles 4 and 6 (all but 0x40 and 0x60), 0x08 nibbles 5
// and 7 (0x50-0x5A and 0x70-0x7A), 0x10 every other nibble (none).

struct DecodeConstants128 {
  __m128i nibble, outsideLow, classHigh, offsets, slash, pad, pairs, groups, order;
};

SIMD_SSSE3 inline DecodeConstants128 MakeDecodeConstants128() {
  DecodeConstants128 k;
  k.nibble = Kept(_mm_set1_epi8(0x0F));
  k.outsideLow = Kept(_mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                                    0x1B, 0x1B, 0x1A));
  k.classHigh = Kept(_mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                   0x10, 0x10));
  k.offsets = Kept(_mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0));
  k.slash = Kept(_mm_set1_epi8('/'));
  k.pad = Kept(_mm_set1_epi8('='));
  k.pairs = Kept(_mm_set1_epi32(0x01400140));   // v0 * 64 + v1, v2 * 64 + v3
  k.groups = Kept(_mm_set1_epi32(0x00011000));  // the two pairs to 24 bits per lane
  k.order = Kept(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  return k;
}

}  // namespace textcodec

#endif  // SIMD_X86
