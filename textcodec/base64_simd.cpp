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

// ---- encoding ----------------------------------------------------------------
//
// Each 32-bit lane takes the bytes b0 b1 b2 of one group, placed as b1 b0 b2
// b1, so that its low 16 bits hold b0:b1 and its high 16 bits b1:b2. Two
// multiplies then move each 6-bit value into a byte of its own, in order.

SIMD_SSSE3 inline __m128i SplitGroups(__m128i in) {
  in = _mm_shuffle_epi8(in, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  const __m128i first = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
  const __m128i second = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
  return _mm_or_si128(first, second);
}

// The alphabet's character of each value 0-63, as the value plus an offset
// that depends on its range: 0-25 +'A', 26-51 +'a'-26, 52-61 +'0'-52, 62 to
// '+', 63 to '/'. The range is folded into an index of a 16-byte table.
SIMD_SSSE3 inline __m128i ValuesToChars(__m128i values) {
  __m128i index = _mm_subs_epu8(values, _mm_set1_epi8(51));  // 0-51 to 0, 52-63 to 1-12
  const __m128i letters = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
  index = _mm_or_si128(index, _mm_and_si128(letters, _mm_set1_epi8(13)));  // 0-25 to 13
  const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm_add_epi8(values, _mm_shuffle_epi8(offsets, index));
}

SIMD_AVX2 inline __m256i SplitGroups(__m256i in) {
  const __m128i order = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  in = _mm256_shuffle_epi8(in, _mm256_broadcastsi128_si256(order));
  const __m256i first =
      _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
  const __m256i second =
      _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(first, second);
}

SIMD_AVX2 inline __m256i ValuesToChars(__m256i values) {
  __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
  const __m256i letters = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
  index = _mm256_or_si256(index, _mm256_and_si256(letters, _mm256_set1_epi8(13)));
  const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(offsets), index));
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

SIMD_SSSE3 inline __m128i CharsToValues(__m128i chars) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
  const __m128i low = _mm_and_si128(chars, nibble);
  const __m128i outsideLow = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                           0x1B, 0x1B, 0x1B, 0x1A);
  const __m128i classHigh = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                          0x10, 0x10, 0x10, 0x10);
  const __m128i outside =
      _mm_and_si128(_mm_shuffle_epi8(outsideLow, low), _mm_shuffle_epi8(classHigh, high));
  const __m128i inside = _mm_cmpeq_epi8(outside, _mm_setzero_si128());
  const __m128i offsets = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i slash = _mm_cmpeq_epi8(chars, _mm_set1_epi8('/'));  // -1: row 2 to row 1
  const __m128i offset = _mm_shuffle_epi8(offsets, _mm_add_epi8(high, slash));
  return _mm_and_si128(_mm_add_epi8(chars, offset), inside);
}

// Four 6-bit values per 32-bit lane to their three bytes, packed into the
// lane's first 12 bytes.
SIMD_SSSE3 inline __m128i JoinGroups(__m128i values) {
  const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));  // v0 * 64 + v1, v2 * 64 + v3
  const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));     // 24 bits per lane
  return _mm_shuffle_epi8(groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

SIMD_AVX2 inline __m256i CharsToValues(__m256i chars) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(chars, 4), nibble);
  const __m256i low = _mm256_and_si256(chars, nibble);
  const __m256i outsideLow = _mm256_broadcastsi128_si256(_mm_setr_epi8(
      0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A));
  const __m256i classHigh = _mm256_broadcastsi128_si256(_mm_setr_epi8(
      0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10));
  const __m256i outside =
      _mm256_and_si256(_mm256_shuffle_epi8(outsideLow, low), _mm256_shuffle_epi8(classHigh, high));
  const __m256i inside = _mm256_cmpeq_epi8(outside, _mm256_setzero_si256());
  const __m256i offsets =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0));
  const __m256i slash = _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('/'));
  const __m256i offset = _mm256_shuffle_epi8(offsets, _mm256_add_epi8(high, slash));
  return _mm256_and_si256(_mm256_add_epi8(chars, offset), inside);
}

// As above per lane, then the two lanes' 12 bytes joined: 24 bytes.
SIMD_AVX2 inline __m256i JoinGroups(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(groups, _mm256_broadcastsi128_si256(order));
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

}  // namespace

SIMD_ENTRY SIMD_SSSE3 size_t Base64EncodeSsse3(const unsigned char* in, size_t n, char* out) {
  size_t i = 0;
  char* o = out;
  // 12 bytes to 16 characters; each load reads 16 bytes.
  for (; n - i >= 16; i += 12, o += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), ValuesToChars(SplitGroups(bytes)));
  }
  o += Base64EncodeScalar(in + i, n - i, o);
  return static_cast<size_t>(o - out);
}

SIMD_ENTRY SIMD_AVX2 size_t Base64EncodeAvx2(const unsigned char* in, size_t n, char* out) {
  size_t i = 0;
  char* o = out;
  // 24 bytes to 32 characters, 12 in each lane; the loads read 28 bytes.
  for (; n - i >= 28; i += 24, o += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12));
    const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), ValuesToChars(SplitGroups(bytes)));
  }
  o += Base64EncodeScalar(in + i, n - i, o);
  return static_cast<size_t>(o - out);
}

SIMD_ENTRY SIMD_SSSE3 size_t Base64DecodeSsse3(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  unsigned char* o = out;
  // 16 characters to 12 bytes; each store writes 16 bytes. The output holds 3
  // bytes for every 4 characters, so with 32 characters left there is room.
  for (; n - i >= 32; i += 16) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('=')))) {
      o += Base64DecodeScalar(in + i, 16, o);
      continue;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), JoinGroups(CharsToValues(chars)));
    o += 12;
  }
  o += Base64DecodeScalar(in + i, n - i, o);
  return static_cast<size_t>(o - out);
}

SIMD_ENTRY SIMD_AVX2 size_t Base64DecodeAvx2(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  unsigned char* o = out;
  // 32 characters to 24 bytes; each store writes 32 bytes, for which 48
  // characters left leave room.
  for (; n - i >= 48; i += 32) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('=')))) {
      o += Base64DecodeScalar(in + i, 32, o);
      continue;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), JoinGroups(CharsToValues(chars)));
    o += 24;
  }
  o += Base64DecodeScalar(in + i, n - i, o);
  return static_cast<size_t>(o - out);
}

}  // namespace textcodec

#endif  // SIMD_X86
