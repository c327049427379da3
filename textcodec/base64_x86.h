// What the vector Base64 kernels of base64_ssse3.cpp and base64_avx2.cpp
// share: the layout of a group in a vector register, and the constants that
// work on it, 128 bits wide (the AVX2 kernels broadcast them to both lanes);
// the decoding of 16 characters; and the decoding of a text's last
// characters, which both kernels end with. The bit layout of a group is that
// of the scalar kernel.
#pragma once

#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "simd/kept.h"
#include "textcodec/kernels.h"

namespace textcodec {

using simd::Kept;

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
  k.outsideLow = Kept(
      _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A));
  k.classHigh = Kept(
      _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10));
  k.offsets = Kept(_mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0));
  k.slash = Kept(_mm_set1_epi8('/'));
  k.pad = Kept(_mm_set1_epi8('='));
  k.pairs = Kept(_mm_set1_epi32(0x01400140));   // v0 * 64 + v1, v2 * 64 + v3
  k.groups = Kept(_mm_set1_epi32(0x00011000));  // the two pairs to 24 bits per lane
  k.order = Kept(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  return k;
}

SIMD_SSSE3 inline __m128i CharsToValues(__m128i chars, const DecodeConstants128& k) {
  const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), k.nibble);
  const __m128i low = _mm_and_si128(chars, k.nibble);
  const __m128i outside = _mm_and_si128(_mm_shuffle_epi8(k.outsideLow, low), _mm_shuffle_epi8(k.classHigh, high));
  const __m128i inside = _mm_cmpeq_epi8(outside, _mm_setzero_si128());
  const __m128i slash = _mm_cmpeq_epi8(chars, k.slash);  // -1: row 2 to row 1
  const __m128i offset = _mm_shuffle_epi8(k.offsets, _mm_add_epi8(high, slash));
  return _mm_and_si128(_mm_add_epi8(chars, offset), inside);
}

// Four 6-bit values per 32-bit lane to their three bytes, packed into the
// first 12 bytes.
SIMD_SSSE3 inline __m128i JoinGroups(__m128i values, const DecodeConstants128& k) {
  const __m128i groups = _mm_madd_epi16(_mm_maddubs_epi16(values, k.pairs), k.groups);
  return _mm_shuffle_epi8(groups, k.order);
}

// The 12 bytes that JoinGroups packs, written alone: the last block of a
// text, where the output has no room for 16.
SIMD_SSSE3 inline void Store12(unsigned char* o, __m128i bytes) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
  const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
  __builtin_memcpy(o + 8, &last, 4);
}

// The last characters of a text, in[i, n) with fewer than 16 of them, to o;
// gives the end of the output. Whole groups without an "=" decode as the
// last 16 characters of the text, with those before i written again as they
// were: the groups among them hold no "=" either, so each wrote its three
// bytes just before o. Anything else goes to the scalar kernel.
SIMD_SSSE3 inline unsigned char* DecodeLast(const char* in, size_t i, size_t n, unsigned char* o) {
  const size_t left = n - i;
  if (left % 4 == 0 && left > 0 && n >= 16) {
    const DecodeConstants128 k = MakeDecodeConstants128();
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 16));
    if (!_mm_movemask_epi8(_mm_cmpeq_epi8(chars, k.pad))) {
      Store12(o - (16 - left) / 4 * 3, JoinGroups(CharsToValues(chars, k), k));
      return o + left / 4 * 3;
    }
  }
  return o + Base64DecodeScalar(in + i, left, o);
}

}  // namespace textcodec

#endif  // SIMD_X86
