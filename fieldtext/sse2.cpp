// The field scanner's SSE2 kernels: blocks of 32 bytes, made of two vectors
// of 16.
#include "simd/cpu.h"

#if SIMD_X86
#include <emmintrin.h>

#include "fieldtext/kernels.h"
#include "fieldtext/walk.h"

namespace fieldtext {
namespace {

// The kernels' constants are made once per call: left to itself, the
// compiler builds them anew in every round of a loop. Kept hides a
// constant's value from the compiler.
SIMD_SSE2 inline __m128i Kept(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

// The lead-range bytes, 0x81-0x9F and 0xE0-0xFC, are those from which
// subtracting 0x81 leaves at most 0x1E, or subtracting 0xE0 at most 0x1C.
struct LeadTest {
  __m128i minus81, max1E, minusE0, max1C;
};

SIMD_SSE2 inline LeadTest MakeLeadTest() {
  return {Kept(_mm_set1_epi8(static_cast<char>(-0x81))), Kept(_mm_set1_epi8(0x1E)),
          Kept(_mm_set1_epi8(static_cast<char>(-0xE0))), Kept(_mm_set1_epi8(0x1C))};
}

// The lead-range bytes of 16 bytes.
SIMD_SSE2 inline uint32_t LeadBytes(__m128i x, const LeadTest& k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_subs_epu8(_mm_add_epi8(x, k.minus81), k.max1E);
  const __m128i high = _mm_subs_epu8(_mm_add_epi8(x, k.minusE0), k.max1C);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, zero), _mm_cmpeq_epi8(high, zero))));
}

SIMD_SSE2 inline uint32_t Equal(__m128i x, __m128i c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, c)));
}

// The candidates of the 32 bytes at p: the separator's first byte where a
// character begins.
SIMD_SSE2 inline uint32_t Candidates(const char* p, __m128i first, const LeadTest& lead, uint32_t& carry) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const uint32_t candidates = Equal(a, first) | Equal(b, first) << 16;
  // Where no byte is from 0x80 up and the block does not start inside a
  // character, every byte begins one.
  if ((carry | static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(a, b)))) == 0) return candidates;
  return candidates & ~walk::SecondBytes(LeadBytes(a, lead) | LeadBytes(b, lead) << 16, carry);
}

}  // namespace

SIMD_ENTRY SIMD_SSE2 Matches FindMatchesSse2(std::string_view text, std::string_view sep, size_t from, size_t end,
                                            size_t want) {
  using walk::kBlock;
  walk::Walk w(text, sep, from, end, want);
  if (want == 0) return w.Result();
  const char* bytes = text.data();
  const __m128i first = _mm_set1_epi8(sep[0]);
  const LeadTest lead = MakeLeadTest();
  uint32_t carry = 0;  // the next block starts inside a character
  size_t pos = from;
  // A one-byte separator: every candidate is a match, so whole blocks are
  // counted at once, until the block that holds the want-th match.
  if (sep.size() == 1) {
    size_t count = 0, lastPos = 0;
    uint32_t lastCandidates = 1;  // of the last block that had any
    for (; w.end() - pos >= kBlock; pos += kBlock) {
      uint32_t next = carry;
      const uint32_t candidates = Candidates(bytes + pos, first, lead, next);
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
    if (w.Take(pos, Candidates(bytes + pos, first, lead, carry))) return w.Result();
  // The last block, cut by the end; when it is cut by the end of the text
  // too, from a copy padded with zero bytes, which are neither lead bytes nor
  // the separator's first byte.
  if (pos < w.end()) {
    alignas(16) char tail[kBlock] = {};
    const char* block = bytes + pos;
    if (text.size() - pos < kBlock) block = static_cast<const char*>(std::memcpy(tail, block, text.size() - pos));
    w.Take(pos, Candidates(block, first, lead, carry) & walk::BelowEnd(pos, w.end()));
  }
  return w.Result();
}

SIMD_ENTRY SIMD_SSE2 size_t CountMatchesSse2(std::string_view text, char sep) {
  using walk::kBlock;
  const char* bytes = text.data();
  const __m128i first = _mm_set1_epi8(sep);
  const LeadTest lead = MakeLeadTest();
  uint32_t carry = 0;  // the next block starts inside a character
  size_t count = 0, pos = 0;
  for (; text.size() - pos >= kBlock; pos += kBlock) count += walk::Popcount(Candidates(bytes + pos, first, lead, carry));
  if (pos < text.size()) {
    alignas(16) char tail[kBlock] = {};
    std::memcpy(tail, bytes + pos, text.size() - pos);
    count += walk::Popcount(Candidates(tail, first, lead, carry));
  }
  return count;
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
