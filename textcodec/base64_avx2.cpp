// Base64 with AVX2, as the SSSE3 kernels work, on twice as many bytes at a
// time: 24 bytes to 32 characters (12 per 128-bit lane) and back. They hand
// their tails to the SSSE3 kernels, and a block that holds an "=" to the
// scalar decoder.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include <cstdint>

#include "textcodec/base64_x86.h"
#include "textcodec/kernels.h"

namespace textcodec {
namespace {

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

// The values of each lane packed into its first 12 bytes, as base64_x86.h's
// JoinGroups packs 16 values, then the two lanes' 12 bytes joined: 24 bytes.
SIMD_AVX2 inline __m256i JoinGroups(__m256i values, const DecodeConstants256& k) {
  const __m256i groups = _mm256_madd_epi16(_mm256_maddubs_epi16(values, k.pairs), k.groups);
  return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, k.order), k.lanes);
}

}  // namespace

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

SIMD_ENTRY SIMD_AVX2 size_t Base64DecodeAvx2(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  unsigned char* o = out;
  // 32 characters to 24 bytes; each store writes 32 bytes, for which 48
  // characters left leave room, and a last block of 32 to 47 its 24 bytes
  // alone. As above, a block with an "=" leaves the inner loop.
  while (n - i >= 32) {
    const DecodeConstants256 k = MakeDecodeConstants256();
    bool padded = false;
    for (; n - i >= 48; i += 32, o += 24) {
      const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(chars, k.pad))) {
        padded = true;
        break;
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), JoinGroups(CharsToValues(chars, k), k));
    }
    if (!padded && n - i >= 32) {
      const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
      if (!_mm256_movemask_epi8(_mm256_cmpeq_epi8(chars, k.pad))) {
        const __m256i bytes = JoinGroups(CharsToValues(chars, k), k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_extracti128_si256(bytes, 1));
        i += 32;
        o += 24;
        break;
      }
    }
    if (n - i < 32) break;
    o += Base64DecodeScalar(in + i, 32, o);
    i += 32;
  }
  // The rest: blocks of 16 characters, then the last ones.
  if (n - i >= 16) return static_cast<size_t>(o - out) + Base64DecodeSsse3(in + i, n - i, o);
  return static_cast<size_t>(DecodeLast(in, i, n, o) - out);
}

}  // namespace textcodec

#endif  // SIMD_X86
