// The field scanner's AVX2 kernels: 32 bytes per block.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include "fieldtext/kernels.h"
#include "fieldtext/walk.h"

namespace fieldtext {
namespace {

// The kernels' constants are made once per call: left to itself, the
// compiler builds them anew in every round of a loop. Kept hides a
// constant's value from the compiler.
SIMD_AVX2 inline __m256i Kept(__m256i v) {
  __asm__("" : "+x"(v));
  return v;
}

// The lead-range bytes, 0x81-0x9F and 0xE0-0xFC, are those from which
// subtracting 0x81 leaves at most 0x1E, or subtracting 0xE0 at most 0x1C.
struct LeadTest {
  __m256i minus81, max1E, minusE0, max1C;
};

SIMD_AVX2 inline LeadTest MakeLeadTest() {
  return {Kept(_mm256_set1_epi8(static_cast<char>(-0x81))), Kept(_mm256_set1_epi8(0x1E)),
          Kept(_mm256_set1_epi8(static_cast<char>(-0xE0))), Kept(_mm256_set1_epi8(0x1C))};
}

// The lead-range bytes of a block.
SIMD_AVX2 inline uint32_t LeadBytes(__m256i x, const LeadTest& k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_subs_epu8(_mm256_add_epi8(x, k.minus81), k.max1E);
  const __m256i high = _mm256_subs_epu8(_mm256_add_epi8(x, k.minusE0), k.max1C);
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(low, zero), _mm256_cmpeq_epi8(high, zero))));
}

SIMD_AVX2 inline uint32_t Equal(__m256i x, __m256i c) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, c)));
}

}  // namespace

SIMD_ENTRY SIMD_AVX2 Matches FindMatchesAvx2(std::string_view text, std::string_view sep, size_t from, size_t end,
                                            size_t want) {
  using walk::kBlock;
  walk::Walk w(text, sep, from, end, want);
  if (want == 0) return w.Result();
  const char* bytes = text.data();
  const __m256i first = _mm256_set1_epi8(sep[0]);
  const LeadTest lead = MakeLeadTest();
  uint32_t carry = 0;  // the next block starts inside a character
  size_t pos = from;
  // A one-byte separator: every candidate is a match, so whole pairs of
  // blocks are counted at once, until the pair that holds the want-th match.
  if (sep.size() == 1) {
    size_t count = 0, lastPos = 0;
    uint32_t lastA = 0, lastB = 0;  // the candidates of the last pair that had any
    for (; w.end() - pos >= 2 * kBlock; pos += 2 * kBlock) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos + kBlock));
      uint32_t next = carry;
      uint32_t ca = Equal(a, first), cb = Equal(b, first);
      if (next | static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(a, b)))) {
        ca &= ~walk::SecondBytes(LeadBytes(a, lead), next);
        cb &= ~walk::SecondBytes(LeadBytes(b, lead), next);
      }
      const size_t n = static_cast<size_t>(__builtin_popcount(ca) + __builtin_popcount(cb));
      if (want - count <= n) break;  // the walk below takes this pair again
      carry = next;
      count += n;
      if (ca | cb) {
        lastPos = pos;
        lastA = ca;
        lastB = cb;
      }
    }
    const size_t last = lastB ? lastPos + 2 * kBlock - 1 - static_cast<size_t>(__builtin_clz(lastB))
                              : lastPos + kBlock - 1 - static_cast<size_t>(__builtin_clz(lastA | 1));
    w.Counted(count, last);
  }
  // Two blocks at a time. Where neither holds a byte from 0x80 up and the
  // first does not start inside a character, every byte begins one.
  for (; w.end() - pos >= 2 * kBlock; pos += 2 * kBlock) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos + kBlock));
    uint32_t ca = Equal(a, first), cb = Equal(b, first);
    if (carry | static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(a, b)))) {
      ca &= ~walk::SecondBytes(LeadBytes(a, lead), carry);
      cb &= ~walk::SecondBytes(LeadBytes(b, lead), carry);
    }
    if ((ca | cb) && (w.Take(pos, ca) || w.Take(pos + kBlock, cb))) return w.Result();
  }
  // The rest, a block at a time; a block cut by the end of the text from a
  // copy padded with zero bytes, which are neither lead bytes nor the
  // separator's first byte.
  alignas(32) char tail[kBlock] = {};
  for (; pos < w.end(); pos += kBlock) {
    const char* block = bytes + pos;
    if (text.size() - pos < kBlock) block = static_cast<const char*>(std::memcpy(tail, block, text.size() - pos));
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const uint32_t c = Equal(x, first) & ~walk::SecondBytes(LeadBytes(x, lead), carry) & walk::BelowEnd(pos, w.end());
    if (w.Take(pos, c)) break;
  }
  return w.Result();
}

SIMD_ENTRY SIMD_AVX2 size_t CountMatchesAvx2(std::string_view text, char sep) {
  using walk::kBlock;
  const char* bytes = text.data();
  const __m256i first = _mm256_set1_epi8(sep);
  const LeadTest lead = MakeLeadTest();
  uint32_t carry = 0;  // the next block starts inside a character
  size_t count = 0, pos = 0;
  for (; text.size() - pos >= 2 * kBlock; pos += 2 * kBlock) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + pos + kBlock));
    uint32_t ca = Equal(a, first), cb = Equal(b, first);
    if (carry | static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(a, b)))) {
      ca &= ~walk::SecondBytes(LeadBytes(a, lead), carry);
      cb &= ~walk::SecondBytes(LeadBytes(b, lead), carry);
    }
    count += static_cast<size_t>(__builtin_popcount(ca) + __builtin_popcount(cb));
  }
  alignas(32) char tail[kBlock] = {};
  for (; pos < text.size(); pos += kBlock) {
    const char* block = bytes + pos;
    if (text.size() - pos < kBlock) block = static_cast<const char*>(std::memcpy(tail, block, text.size() - pos));
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    count += static_cast<size_t>(__builtin_popcount(Equal(x, first) & ~walk::SecondBytes(LeadBytes(x, lead), carry)));
  }
  return count;
}

SIMD_ENTRY SIMD_AVX2 size_t TextLengthAvx2(const char* text) {
  // Aligned blocks only: the first one may begin before the text, the last
  // one may end after its zero byte; neither leaves the pages the text is in.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(text) & (walk::kBlock - 1);
  const char* block = text - offset;
  const __m256i zero = _mm256_setzero_si256();
  uint32_t zeros = Equal(_mm256_load_si256(reinterpret_cast<const __m256i*>(block)), zero) >> offset;
  if (zeros) return static_cast<size_t>(__builtin_ctz(zeros));
  for (block += walk::kBlock;; block += walk::kBlock) {
    zeros = Equal(_mm256_load_si256(reinterpret_cast<const __m256i*>(block)), zero);
    if (zeros) return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(zeros));
  }
}

}  // namespace fieldtext

#endif  // SIMD_X86
