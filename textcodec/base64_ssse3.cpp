// Base64 with SSSE3: 12 bytes to 16 characters per 128-bit register, and
// back. The scalar kernel finishes every encoding (the tail, with its
// padding), and decodes every block that holds an "=" and the last
// characters that no block of 16 takes.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include "textcodec/base64_x86.h"
#include "textcodec/kernels.h"

namespace textcodec {
namespace {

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

SIMD_ENTRY SIMD_SSSE3 size_t Base64DecodeSsse3(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  unsigned char* o = out;
  // 16 characters to 12 bytes; each store writes 16 bytes. The output holds 3
  // bytes for every 4 characters, so with 32 characters left there is room;
  // a last block of 16 to 31 writes its 12 bytes alone. A block with an "="
  // leaves the inner loop, which calls nothing and so keeps its constants in
  // registers.
  while (n - i >= 16) {
    const DecodeConstants128 k = MakeDecodeConstants128();
    bool padded = false;
    for (; n - i >= 32; i += 16, o += 12) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(chars, k.pad))) {
        padded = true;
        break;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), JoinGroups(CharsToValues(chars, k), k));
    }
    if (!padded && n - i >= 16) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (!_mm_movemask_epi8(_mm_cmpeq_epi8(chars, k.pad))) {
        Store12(o, JoinGroups(CharsToValues(chars, k), k));
        i += 16;
        o += 12;
        break;
      }
    }
    if (n - i < 16) break;
    o += Base64DecodeScalar(in + i, 16, o);
    i += 16;
  }
  return static_cast<size_t>(DecodeLast(in, i, n, o) - out);
}

}  // namespace textcodec

#endif  // SIMD_X86
