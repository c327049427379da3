// The AVX2 kernels. Base64, as the SSSE3 kernels work, on twice as many
// bytes at a time: 24 bytes to 32 characters (12 per 128-bit lane) and back.
// They hand their tails to the SSSE3 kernels, and a block that holds an "="
// to the scalar decoder.
//
// CR-LF removal walks short texts and the last bytes of every text as the
// SSE2 kernel does, 32 bytes a step. Each step waits for the one before,
// since it goes on just after the pair it found. Longer texts are taken in
// blocks of 32 bytes at fixed places instead, so that finding the pairs of
// one block never waits for the block before it. A pair can begin in a block
// and end in the next one; the next block then drops its first byte, the LF.
// When a block's dropped bytes form a single run (one pair, one byte of a
// split pair, or nothing), the usual case, no branch is taken on where it
// lies: the bytes after the run are read again one or two places further on
// and blended in from the run's place on; a block of several runs takes one
// such blend per pair. Each block is written once, 32 bytes. Two blocks
// without a pair are copied as they stand. Nothing is read past the text's
// end, and the write position never runs ahead of the read position, so
// nothing is written past n bytes.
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

// As above per lane, then the two lanes' 12 bytes joined: 24 bytes.
SIMD_AVX2 inline __m256i JoinGroups(__m256i values, const DecodeConstants256& k) {
  const __m256i groups = _mm256_madd_epi16(_mm256_maddubs_epi16(values, k.pairs), k.groups);
  return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, k.order), k.lanes);
}

// ---- CR-LF removal -------------------------------------------------------------

SIMD_AVX2 inline __m256i Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

SIMD_AVX2 inline void Store(char* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// All ones in byte k where byte k of `here` begins a CR-LF pair; `next`
// holds the bytes one place further on.
SIMD_AVX2 inline __m256i PairStarts(__m256i here, __m256i next, __m256i cr, __m256i lf) {
  return _mm256_and_si256(_mm256_cmpeq_epi8(here, cr), _mm256_cmpeq_epi8(next, lf));
}

// The same as bits: bit k set where byte k begins a pair.
SIMD_AVX2 inline uint32_t Bits(__m256i bytes) { return static_cast<uint32_t>(_mm256_movemask_epi8(bytes)); }

// The walk from byte i on, as the SSE2 kernel walks: each step writes out the
// next 32 bytes, keeps those before the first pair that begins there (all of
// them when there is none) and goes on just after the pair; the last 32 or
// fewer go to the scalar kernel. Gives the count of all bytes kept.
SIMD_AVX2 inline size_t WalkCRLF(const char* in, size_t i, size_t n, char* to, char* out) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  while (n - i > 32) {
    const __m256i here = Load(in + i);
    const uint32_t pairs = Bits(PairStarts(here, Load(in + i + 1), cr, lf));
    Store(to, here);
    if (pairs == 0) {
      i += 32;
      to += 32;
    } else {
      const size_t kept = static_cast<size_t>(__builtin_ctz(pairs));
      to += kept;
      i += kept + 2;
    }
  }
  to += RemoveCRLFScalar(in + i, n - i, to);
  return static_cast<size_t>(to - out);
}

// Texts from this length on are taken in blocks; shorter ones are walked.
constexpr size_t kBlocksFrom = 128;

// The block of 32 bytes at `from`, given the pairs that begin in it, with 64
// bytes or more from it to the text's end: its kept bytes go to `to`, and 32
// bytes are written there in all. `carry` is 1 when its first byte is the LF
// of a pair begun before it; it is set for the next block, and both places
// are moved on.
SIMD_AVX2 inline void Block(const char*& from, char*& to, uint32_t& carry, uint32_t pairs) {
  const __m256i here = Load(from);
  const __m256i place = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                         23, 24, 25, 26, 27, 28, 29, 30, 31, 32);  // one more than each place
  uint32_t gone;  // how many bytes of the block are dropped
  if (__builtin_expect(_blsr_u32(pairs | carry) != 0, 0)) {
    // Several runs: past a carried LF, and then after each pair, the bytes
    // from its place on are read again from just past it.
    gone = carry;  // dropped so far
    __m256i kept = carry ? Load(from + 1) : here;
    for (uint32_t m = pairs; m; m = _blsr_u32(m)) {
      const uint32_t at = _tzcnt_u32(m), width = at == 31 ? 1 : 2;
      const __m256i after = _mm256_cmpgt_epi8(place, _mm256_set1_epi8(static_cast<char>(at - gone)));
      gone += width;
      kept = _mm256_blendv_epi8(kept, Load(from + gone), after);
    }
    Store(to, kept);
  } else {
    // One run of dropped bytes or none, the usual case: no branch on where
    // it lies. The dropped bytes are a pair's, the LF of a pair split over
    // the boundary before the block, or the CR of one split over the
    // boundary after it (its LF is the next block's); they have no bit in
    // common (a pair's CR is no LF), so adding them joins them. The bytes
    // from the run's place on are read again from just past it (tzcnt is 32
    // when nothing drops: none are).
    const uint32_t dropped = carry + pairs * 2 + pairs;
    const uint32_t at = _tzcnt_u32(dropped);
    gone = static_cast<uint32_t>(_mm_popcnt_u32(dropped));
    const __m256i after = _mm256_cmpgt_epi8(place, _mm256_set1_epi8(static_cast<char>(at)));
    Store(to, _mm256_blendv_epi8(here, Load(from + gone), after));
  }
  to += 32 - gone;
  carry = pairs >> 31;
  from += 32;
}

// Blocks from `from` on while 64 bytes or more are left before `end`; their
// kept bytes go from `out` on, and `out` is moved past them. Gives where the
// blocks stopped: past the LF of a pair whose CR ends the last block.
SIMD_AVX2 inline const char* TakeBlocks(const char* from, const char* end, char*& out) {
  const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
  char* to = out;
  uint32_t carry = 0;  // 1 when the block's first byte is the LF of a pair begun before it
  while (end - from >= 96) {
    // Two blocks at a time. Two without a pair and no LF carried into them,
    // as in text without line breaks or with long lines, are copied as they
    // stand; in text of short lines nearly every two hold a pair, so that
    // the branch is foreseen there too.
    const __m256i here = Load(from), here2 = Load(from + 32);
    const __m256i starts = PairStarts(here, Load(from + 1), cr, lf), starts2 = PairStarts(here2, Load(from + 33), cr, lf);
    const __m256i both = _mm256_or_si256(starts, starts2);
    if (carry == 0 && _mm256_testz_si256(both, both)) {
      Store(to, here);
      Store(to + 32, here2);
      to += 64;
      from += 64;
    } else {
      Block(from, to, carry, Bits(starts));
      Block(from, to, carry, Bits(starts2));
    }
  }
  if (end - from >= 64) Block(from, to, carry, Bits(PairStarts(Load(from), Load(from + 1), cr, lf)));
  out = to;
  return from + carry;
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

SIMD_ENTRY SIMD_AVX2 size_t RemoveCRLFAvx2(const char* in, size_t n, char* out) {
  char* to = out;
  const char* from = n >= kBlocksFrom ? TakeBlocks(in, in + n, to) : in;
  return WalkCRLF(in, static_cast<size_t>(from - in), n, to, out);
}

}  // namespace textcodec

#endif  // SIMD_X86
