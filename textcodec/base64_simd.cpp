// Base64 with SSSE3 and AVX2: 12 bytes to 16 characters per 128-bit lane,
// and back. The bit layout of a group is that of base64.cpp; the scalar
// kernel there finishes every call (the tail, with its padding) and decodes
// every block that holds an "=".
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include "textcodec/codec.h"
#include "textcodec/kernels.h"

namespace textcodec {
namespace {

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

SIMD_SSSE3 inline __m128i SplitGroups(__m128i in, const EncodeConstants128& k) {
  in = _mm_shuffle_epi8(in, k.order);
  const __m128i first = _mm_mulhi_epu16(_mm_and_si128(in, k.firstMask), k.firstShift);
  const __m128i second = _mm_mullo_epi16(_mm_and_si128(in, k.secondMask), k.secondShift);
  return _mm_or_si128(first, second);
}

// The alphabet's character of each value 0-63, as the value plus an offset
// that depends on its range: 0-25 +'A', 26-51 +'a'-26, 52-61 +'0'-52, 62 to
// '+', 63 to '/'. The range is folded into an index of a 16-byte table: 0-51
// to 0, 52-63 to 1-12, then 0-25 to 13.
SIMD_SSSE3 inline __m128i ValuesToChars(__m128i values, const EncodeConstants128& k) {
  __m128i index = _mm_subs_epu8(values, k.above51);
  const __m128i letters = _mm_cmpgt_epi8(k.below26, values);
  index = _mm_or_si128(index, _mm_and_si128(letters, k.letterIndex));
  return _mm_add_epi8(values, _mm_shuffle_epi8(k.offsets, index));
}

struct EncodeConstants256 {
  __m256i order, firstMask, firstShift, secondMask, secondShift, above51, below26, letterIndex, offsets;
};

SIMD_AVX2 inline EncodeConstants256 MakeEncodeConstants256() {
  const EncodeConstants128 narrow = MakeEncodeConstants128();
  EncodeConstants256 k;
  k.order = Kept(_mm256_broadcastsi128_si256(narrow.order));
  k.firstMask = Kept(_mm256_broadcastsi128_si256(narrow.firstMask));
  k.firstShift = Kept(_mm256_broadcastsi128_si256(narrow.firstShift));
  k.secondMask = Kept(_mm256_broadcastsi128_si256(narrow.secondMask));
  k.secondShift = Kept(_mm256_broadcastsi128_si256(narrow.secondShift));
  k.above51 = Kept(_mm256_broadcastsi128_si256(narrow.above51));
  k.below26 = Kept(_mm256_broadcastsi128_si256(narrow.below26));
  k.letterIndex = Kept(_mm256_broadcastsi128_si256(narrow.letterIndex));
  k.offsets = Kept(_mm256_broadcastsi128_si256(narrow.offsets));
  return k;
}

SIMD_AVX2 inline __m256i SplitGroups(__m256i in, const EncodeConstants256& k) {
  in = _mm256_shuffle_epi8(in, k.order);
  const __m256i first = _mm256_mulhi_epu16(_mm256_and_si256(in, k.firstMask), k.firstShift);
  const __m256i second = _mm256_mullo_epi16(_mm256_and_si256(in, k.secondMask), k.secondShift);
  return _mm256_or_si256(first, second);
}

SIMD_AVX2 inline __m256i ValuesToChars(__m256i values, const EncodeConstants256& k) {
  __m256i index = _mm256_subs_epu8(values, k.above51);
  const __m256i letters = _mm256_cmpgt_epi8(k.below26, values);
  index = _mm256_or_si256(index, _mm256_and_si256(letters, k.letterIndex));
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(k.offsets, index));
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

struct DecodeConstants256 {
  __m256i nibble, outsideLow, classHigh, offsets, slash, pad, pairs, groups, order, lanes;
};

SIMD_AVX2 inline DecodeConstants256 MakeDecodeConstants256() {
  const DecodeConstants128 narrow = MakeDecodeConstants128();
  DecodeConstants256 k;
  k.nibble = Kept(_mm256_broadcastsi128_si256(narrow.nibble));
  k.outsideLow = Kept(_mm256_broadcastsi128_si256(narrow.outsideLow));
  k.classHigh = Kept(_mm256_broadcastsi128_si256(narrow.classHigh));
  k.offsets = Kept(_mm256_broadcastsi128_si256(narrow.offsets));
  k.slash = Kept(_mm256_broadcastsi128_si256(narrow.slash));
  k.pad = Kept(_mm256_broadcastsi128_si256(narrow.pad));
  k.pairs = Kept(_mm256_broadcastsi128_si256(narrow.pairs));
  k.groups = Kept(_mm256_broadcastsi128_si256(narrow.groups));
  k.order = Kept(_mm256_broadcastsi128_si256(narrow.order));
  k.lanes = Kept(_mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));  // both lanes' 12 bytes together
  return k;
}

SIMD_AVX2 inline __m256i CharsToValues(__m256i chars, const DecodeConstants256& k) {
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), k.nibble);
  const __m256i low = _mm256_and_si256(chars, k.nibble);
  const __m256i outside =
      _mm256_and_si256(_mm256_shuffle_epi8(k.outsideLow, low), _mm256_shuffle_epi8(k.classHigh, high));
  const __m256i inside = _mm256_cmpeq_epi8(outside, _mm256_setzero_si256());
  const __m256i slash = _mm256_cmpeq_epi8(chars, k.slash);
  const __m256i offset = _mm256_shuffle_epi8(k.offsets, _mm256_add_epi8(high, slash));
  return _mm256_and_si256(_mm256_add_epi8(chars, offset), inside);
}

// As above per lane, then the two lanes' 12 bytes joined: 24 bytes.
SIMD_AVX2 inline __m256i JoinGroups(__m256i values, const DecodeConstants256& k) {
  const __m256i groups = _mm256_madd_epi16(_mm256_maddubs_epi16(values, k.pairs), k.groups);
  return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, k.order), k.lanes);
}

}  // namespace

SIMD_ENTRY SIMD_SSSE3 size_t Base64EncodeSsse3(const unsigned char* in, size_t n, char* out) {
  size_t i = 0;
  char* o = out;
  // 12 bytes to 16 characters; each load reads 16 bytes.
  const EncodeConstants128 k = MakeEncodeConstants128();
  for (; n - i >= 16; i += 12, o += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), ValuesToChars(SplitGroups(bytes, k), k));
  }
  o += Base64EncodeScalar(in + i, n - i, o);
  return static_cast<size_t>(o - out);
}

SIMD_ENTRY SIMD_AVX2 size_t Base64EncodeAvx2(const unsigned char* in, size_t n, char* out) {
  size_t i = 0;
  char* o = out;
  // 24 bytes to 32 characters, 12 in each lane; the loads read 28 bytes.
  const EncodeConstants256 k = MakeEncodeConstants256();
  for (; n - i >= 28; i += 24, o += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12));
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), ValuesToChars(SplitGroups(bytes, k), k));
  }
  o += Base64EncodeSsse3(in + i, n - i, o);  // the rest in steps of 12 bytes, then scalar
  return static_cast<size_t>(o - out);
}

SIMD_ENTRY SIMD_SSSE3 size_t Base64DecodeSsse3(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  unsigned char* o = out;
  // 16 characters to 12 bytes; each store writes 16 bytes. The output holds 3
  // bytes for every 4 characters, so with 32 characters left there is room.
  // A block with an "=" leaves the inner loop, which calls nothing and so
  // keeps its constants in registers.
  while (n - i >= 32) {
    const DecodeConstants128 k = MakeDecodeConstants128();
    for (; n - i >= 32; i += 16, o += 12) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(chars, k.pad))) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), JoinGroups(CharsToValues(chars, k), k));
    }
    if (n - i < 32) break;
    o += Base64DecodeScalar(in + i, 16, o);
    i += 16;
  }
  o += Base64DecodeScalar(in + i, n - i, o);
  return static_cast<size_t>(o - out);
}

SIMD_ENTRY SIMD_AVX2 size_t Base64DecodeAvx2(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  unsigned char* o = out;
  // 32 characters to 24 bytes; each store writes 32 bytes, for which 48
  // characters left leave room. As above, a block with an "=" leaves the
  // inner loop.
  while (n - i >= 48) {
    const DecodeConstants256 k = MakeDecodeConstants256();
    for (; n - i >= 48; i += 32, o += 24) {
      const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(chars, k.pad))) break;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), JoinGroups(CharsToValues(chars, k), k));
    }
    if (n - i < 48) break;
    o += Base64DecodeScalar(in + i, 32, o);
    i += 32;
  }
  o += Base64DecodeSsse3(in + i, n - i, o);  // the rest in steps of 16 characters, then scalar
  return static_cast<size_t>(o - out);
}

}  // namespace textcodec

#endif  // SIMD_X86
