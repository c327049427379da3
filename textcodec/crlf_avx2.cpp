// CR-LF removal with AVX2. Texts from kBlocksFrom bytes on are taken in
// blocks of 32 bytes at fixed places, so that finding the pairs of one block
// never waits for the block before it, as each step of the SSE2 kernel waits
// for the one before. A pair can begin in a block and end in the next one;
// the next block then drops its first byte, the LF. When a block's dropped
// bytes form a single run (one pair, one byte of a split pair, or nothing),
// the usual case, no branch is taken on where it lies: the bytes after the
// run are read again one or two places further on and blended in from the
// run's place on; a block of several runs takes one such blend per pair.
// Each block is written once, 32 bytes. Two blocks without a pair are copied
// as they stand. Short texts and the last bytes of every text go to the SSE2
// kernel. Nothing is read past the text's end, and the write position never
// runs ahead of the read position, so nothing is written past n bytes.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include <cstdint>

#include "textcodec/kernels.h"

namespace textcodec {
namespace {

SIMD_AVX2 inline __m256i Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

SIMD_AVX2 inline void Store(char* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// All ones in byte k where byte k of `here` begins a CR-LF pair; `next`
// holds the bytes one place further on.
SIMD_AVX2 inline __m256i PairStarts(__m256i here, __m256i next, __m256i cr, __m256i lf) {
  return _mm256_and_si256(_mm256_cmpeq_epi8(here, cr), _mm256_cmpeq_epi8(next, lf));
}

// The same as bits: bit k set where byte k begins a pair.
SIMD_AVX2 inline uint32_t Bits(__m256i bytes) { return static_cast<uint32_t>(_mm256_movemask_epi8(bytes)); }

// Texts from this length on are taken in blocks; shorter ones go to the SSE2
// kernel whole.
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
    const __m256i starts = PairStarts(here, Load(from + 1), cr, lf);
    const __m256i starts2 = PairStarts(here2, Load(from + 33), cr, lf);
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

SIMD_ENTRY SIMD_AVX2 size_t RemoveCRLFAvx2(const char* in, size_t n, char* out) {
  char* to = out;
  const char* from = n >= kBlocksFrom ? TakeBlocks(in, in + n, to) : in;
  const size_t i = static_cast<size_t>(from - in);
  return static_cast<size_t>(to - out) + RemoveCRLFSse2(in + i, n - i, to);
}

}  // namespace textcodec

#endif  // SIMD_X86
