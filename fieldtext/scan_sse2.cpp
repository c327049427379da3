// The field scanner's SSE2 kernels: blocks of 32 bytes, made of two vectors
// of 16.
#include "simd/cpu.h"

#if SIMD_X86
#include <emmintrin.h>

#include "fieldtext/scan.h"
#include "fieldtext/scan_walk.h"

namespace fieldtext {
namespace {

// The lead-range bytes, 0x81-0x9F and 0xE0-0xFC, of 16 bytes. With the top
// bit flipped they are the signed values 0x01-0x1F and 0x60-0x7C.
SIMD_SSE2 inline uint32_t LeadBytes(__m128i x) {
  const __m128i s = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i low = _mm_and_si128(_mm_cmpgt_epi8(s, _mm_setzero_si128()), _mm_cmpgt_epi8(_mm_set1_epi8(0x20), s));
  const __m128i high = _mm_and_si128(_mm_cmpgt_epi8(s, _mm_set1_epi8(0x5F)), _mm_cmpgt_epi8(_mm_set1_epi8(0x7D), s));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, high)));
}

SIMD_SSE2 inline uint32_t Equal(__m128i x, __m128i c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, c)));
}

// The candidates of the 32 bytes at p: the separator's first byte where a
// character begins.
SIMD_SSE2 inline uint32_t Candidates(const char* p, __m128i first, uint32_t& carry) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const uint32_t candidates = Equal(a, first) | Equal(b, first) << 16;
  // Where no byte is from 0x80 up and the block does not start inside a
  // character, every byte begins one.
  if ((carry | static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(a, b)))) == 0) return candidates;
  return candidates & ~walk::SecondBytes(LeadBytes(a) | LeadBytes(b) << 16, carry);
}

}  // namespace

SIMD_ENTRY SIMD_SSE2 Matches FindMatchesSse2(std::string_view text, std::string_view sep, size_t from, size_t end,
                                            size_t want) {
  using walk::kBlock;
  walk::Walk w(text, sep, from, end, want);
  if (want == 0) return w.Result();
  const char* bytes = text.data();
  const __m128i first = _mm_set1_epi8(sep[0]);
  uint32_t carry = 0;  // the next block starts inside a character
  size_t pos = from;
  // A one-byte separator: every candidate is a match, so whole blocks are
  // counted at once, until the block that holds the want-th match.
  if (sep.size() == 1) {
    size_t count = 0, lastPos = 0;
    uint32_t lastCandidates = 1;  // of the last block that had any
    for (; w.end() - pos >= kBlock; pos += kBlock) {
      uint32_t next = carry;
      const uint32_t candidates = Candidates(bytes + pos, first, next);
      const size_t n = walk::Popcount(candidates);
      if (want - count <= n) break;  // the walk below takes this block again
      carry = next;
      count += n;
      if (candidates) {
        lastPos = pos;
        lastCandidates = candidates;
      }
    }
    w.Counted(count, lastPos + kBlock - 1 - static_cast<size_t>(__builtin_clz(lastCandidates)));
  }
  for (; w.end() - pos >= kBlock; pos += kBlock)
    if (w.Take(pos, Candidates(bytes + pos, first, carry))) return w.Result();
  // The last block, cut by the end; when it is cut by the end of the text
  // too, from a copy padded with zero bytes, which are neither lead bytes nor
  // the separator's first byte.
  if (pos < w.end()) {
    alignas(16) char tail[kBlock] = {};
    const char* block = bytes + pos;
    if (text.size() - pos < kBlock) block = static_cast<const char*>(std::memcpy(tail, block, text.size() - pos));
    w.Take(pos, Candidates(block, first, carry) & walk::BelowEnd(pos, w.end()));
  }
  return w.Result();
}

SIMD_ENTRY SIMD_SSE2 size_t TextLengthSse2(const char* text) {
  // Aligned blocks only: the first one may begin before the text, the last
  // one may end after its zero byte; neither leaves the pages the text is in.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(text) & 15;
  const char* block = text - offset;
  const __m128i zero = _mm_setzero_si128();
  uint32_t zeros = Equal(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero) >> offset;
  if (zeros) return static_cast<size_t>(__builtin_ctz(zeros));
  for (block += 16;; block += 16) {
    zeros = Equal(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero);
    if (zeros) return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(zeros));
  }
}

}  // namespace fieldtext

#endif  // SIMD_X86
