// The field scanner's SSE2 kernels: blocks of 32 bytes, made of two vectors
// of 16.
#include "simd/cpu.h"

#if SIMD_X86
#include <emmintrin.h>

#include "fieldtext/kernels.h"
#include "fieldtext/blocks.h"
#include "simd/kept.h"

namespace fieldtext {
namespace {

using simd::Kept;
using walk::kBlock;

// What one call compares every block with: the separator's probe bytes
// (SeparatorPlan::probes; for the counting kernel its first byte and its
// second, when it has one) and their offsets, and the bounds of the lead
// ranges. A
// byte lies in 0x81-0x9F when, less 1, it is below -0x61 as a signed byte
// (0x81 becomes -0x80), and in 0xE0-0xFC when, plus 0xA0, it is below -0x63.
struct Consts {
  __m128i first, second, minus1, below9F, plusA0, belowFD;
  size_t firstAt, secondAt;
};

template <Kind kind>
SIMD_SSE2 inline Consts MakeConsts(const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  const Probes at = ProbesOf<kind>(plan);
  return {Kept(_mm_set1_epi8(sep[at.first])),
          Kept(_mm_set1_epi8(OneByte(kind) ? 0 : sep[at.second])),
          Kept(_mm_set1_epi8(-1)),
          Kept(_mm_set1_epi8(static_cast<char>(0x9F))),
          Kept(_mm_set1_epi8(static_cast<char>(0xA0))),
          Kept(_mm_set1_epi8(static_cast<char>(0x9D))),
          at.first,
          at.second};
}

// The lead-range bytes of 16 bytes.
SIMD_SSE2 inline uint32_t LeadBytes(__m128i x, const Consts& k) {
  const __m128i low = _mm_cmpgt_epi8(k.below9F, _mm_add_epi8(x, k.minus1));
  const __m128i high = _mm_cmpgt_epi8(k.belowFD, _mm_add_epi8(x, k.plusA0));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, high)));
}

SIMD_SSE2 inline uint32_t Equal(__m128i x, __m128i c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, c)));
}

SIMD_SSE2 inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The candidates of a block whose own 32 bytes are at p: where a character
// begins and the separator's probe bytes stand at their offsets from it, its
// one byte among the block's own, the two bytes of a two-byte separator in
// the block's own and the 32 bytes at p + 1, and a longer one's two probe
// bytes in the 32 bytes at `first` and `second`.
template <Kind kind>
SIMD_SSE2 inline uint32_t Candidates(const char* p, const char* first, const char* second, const Consts& k,
                                     uint32_t& carry, walk::Block& block) {
  const __m128i a = Load(p), b = Load(p + 16);
  if (OneByte(kind)) {
    block.hits = Equal(a, k.first) | Equal(b, k.first) << 16;
  } else if (kind != Kind::kLonger) {
    block.hits = (Equal(a, k.first) | Equal(b, k.first) << 16) &
                   (Equal(Load(p + 1), k.second) | Equal(Load(p + 17), k.second) << 16);
  } else {
    block.hits = (Equal(Load(first), k.first) | Equal(Load(first + 16), k.first) << 16) &
                   (Equal(Load(second), k.second) | Equal(Load(second + 16), k.second) << 16);
  }
  // Where no byte is from 0x80 up and the block does not start inside a
  // character, every byte begins one.
  block.lead = walk::CountedLeads<kind>(0, block.hits);
  if ((carry | static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(a, b)))) == 0) {
    carry = walk::PlainCarry<kind>(block.hits);
    return block.hits;
  }
  block.lead = walk::CountedLeads<kind>(LeadBytes(a, k) | LeadBytes(b, k) << 16, block.hits);
  return block.hits & ~walk::SecondBytes(block.lead, carry);
}

// The same of a block that the text holds whole (walk::WholeBlock).
template <Kind kind>
SIMD_SSE2 inline uint32_t Candidates(const char* p, const Consts& k, uint32_t& carry, walk::Block& block) {
  return Candidates<kind>(p, p + k.firstAt, p + k.secondAt, k, carry, block);
}

// Out of line, one function per kind: the entry's switch over the kinds then
// stays small, which costs a short call less.
template <Kind kind>
SIMD_SSE2 __attribute__((noinline)) Matches Find(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end,
                                                 size_t want) {
  walk::Walk w(kind, text, plan, from, end, want);
  if (want == 0 || from >= w.end()) return w.Result();
  const char* bytes = text.data();
  const Consts k = MakeConsts<kind>(plan);
  const size_t reach = ReachOf<kind>(plan);
  uint32_t carry = 0;  // no character open at the first block's start
  size_t pos = from;
  walk::CountAhead<kBlock>(w, want, walk::WholeStepsStop<kBlock>(text, w.end(), reach), pos, carry,
                           [&](size_t at, uint32_t& carryIn) SIMD_SSE2 {
                             walk::Block block;
                             return Candidates<kind>(bytes + at, k, carryIn, block);
                           });
  return walk::WalkBlocks<kind>(w, text, pos, carry, plan,
                          [&](const char* own, const char* first, const char* second, uint32_t& carryIn,
                              walk::Block& block) SIMD_SSE2 { return Candidates<kind>(own, first, second, k, carryIn, block); });
}

// The counting kernel, for a separator of one byte, which it takes for a
// byte outside the lead ranges, or of two different bytes whose matches
// need no restart (SeparatorPlan::counted). A block at p counts the matches
// of two different bytes at p + 1 to p + 32: a byte begins a character
// exactly when the byte before it is not a lead-range byte that begins one,
// so the lead starts serve as they are. A one-byte separator is counted from
// the block's own bytes, at p to p + 31, where the second bytes are not,
// which keeps a block without a byte from 0x80 up at two loads. The rest is
// counted a block at a time from a copy, each block's matches at pos + 1 to
// pos + 32. The byte that no block counts is looked at on its own: for two
// bytes the text's first byte, where a character begins, and for one the
// byte where the whole blocks end.
template <Kind kind>
SIMD_SSE2 size_t Count(std::string_view text, const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  constexpr bool two = kind == Kind::kTwo;
  const char* bytes = text.data();
  const Consts k = MakeConsts<kind>(plan);
  // A block of two bytes' matches reads its own bytes and the two after them.
  constexpr size_t reach = two ? kBlock + 2 : kBlock;
  uint32_t carry = 0;  // no character open at the first block's start
  size_t count = two && text.size() >= 2 && bytes[0] == sep[0] && bytes[1] == sep[1];
  size_t pos = 0;
  for (const size_t stop = walk::FitStop(text.size(), reach); pos < stop; pos += kBlock) {
    const char* p = bytes + pos;
    const __m128i a = Load(p), b = Load(p + 16);
    const bool plain = (carry | static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(a, b)))) == 0;
    if (!two) {
      const uint32_t own = Equal(a, k.first) | Equal(b, k.first) << 16;
      if (!plain) {
        const uint32_t lead = walk::CountedLeads<kind>(LeadBytes(a, k) | LeadBytes(b, k) << 16, own);
        count += walk::Popcount(own & ~walk::SecondBytes(lead, carry));
      } else {
        count += walk::Popcount(own);
      }
      continue;
    }
    uint32_t after = Equal(Load(p + 1), k.first) & Equal(Load(p + 2), k.second);
    after |= (Equal(Load(p + 17), k.first) & Equal(Load(p + 18), k.second)) << 16;
    if (!plain) after &= ~walk::LeadStarts(LeadBytes(a, k) | LeadBytes(b, k) << 16, carry);
    count += walk::Popcount(after);
  }
  if (!two && pos < text.size()) count += !carry && bytes[pos] == sep[0];
  // The copy is made once, for the last two blocks, which may both need it.
  alignas(16) char tail[3 * kBlock] = {};
  if (pos < text.size()) std::memcpy(tail, bytes + pos, text.size() - pos);
  for (const char* block = tail; pos < text.size(); pos += kBlock, block += kBlock) {
    uint32_t after = Equal(Load(block + 1), k.first) | Equal(Load(block + 17), k.first) << 16;
    if (two) after &= Equal(Load(block + 2), k.second) | Equal(Load(block + 18), k.second) << 16;
    const __m128i a = Load(block), b = Load(block + 16);
    uint32_t lead = LeadBytes(a, k) | LeadBytes(b, k) << 16;
    if (!two) lead = walk::CountedLeads<kind>(lead, Equal(a, k.first) | Equal(b, k.first) << 16);
    count += walk::Popcount(after & ~walk::LeadStarts(lead, carry));
  }
  return count;
}

// The zero bytes of the aligned vector at p.
SIMD_SSE2 inline uint32_t Zeros(const char* p, __m128i zero) { return Equal(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero); }

}  // namespace

SIMD_ENTRY SIMD_SSE2 Matches FindMatchesSse2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end,
                                            size_t want) {
  if (plan.kind == Kind::kNowhere) return {0, text.size()};
  return walk::ForKind(plan.kind, [&](auto kind) SIMD_SSE2 { return Find<kind.value>(text, plan, from, end, want); });
}

SIMD_ENTRY SIMD_SSE2 size_t CountMatchesSse2(std::string_view text, const SeparatorPlan& plan) {
  return walk::ForCountingKind(plan.kind, [&](auto kind) SIMD_SSE2 { return Count<kind.value>(text, plan); });
}

SIMD_ENTRY SIMD_SSE2 size_t TextLengthSse2(const char* text) {
  // Aligned vectors only: the first one may begin before the text, the last
  // one may end after its zero byte; neither leaves the pages the text is in.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(text) & 15;
  const char* block = text - offset;
  const __m128i zero = _mm_setzero_si128();
  uint32_t found = Zeros(block, zero) >> offset;
  if (found) return static_cast<size_t>(__builtin_ctz(found));
  // Then a vector at a time up to a group of four vectors aligned on its
  // size, which lies in one page too; groups, each checked at once by the
  // least of its bytes, until one holds a zero byte; that group a vector at a
  // time.
  for (block += 16; reinterpret_cast<uintptr_t>(block) & 63; block += 16)
    if ((found = Zeros(block, zero))) return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(found));
  for (;; block += 64) {
    const __m128i* group = reinterpret_cast<const __m128i*>(block);
    const __m128i least = _mm_min_epu8(_mm_min_epu8(_mm_load_si128(group), _mm_load_si128(group + 1)),
                                       _mm_min_epu8(_mm_load_si128(group + 2), _mm_load_si128(group + 3)));
    if (Equal(least, zero)) break;
  }
  for (;; block += 16)
    if ((found = Zeros(block, zero))) return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(found));
}

}  // namespace fieldtext

#endif  // SIMD_X86
