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
constexpr size_t kBlock = 32;

// What one call compares every block with: the separator's probe bytes
// (SeparatorPlan::probes; for the counting kernel its first byte and its
// second, when it has one), and the bounds of the lead ranges. A byte lies
// in 0x81-0x9F when, less 1, it is below -0x61 as a signed byte (0x81
// becomes -0x80), and in 0xE0-0xFC when, plus 0xA0, it is below -0x63.
struct Consts {
  __m128i first, second, minus1, below9F, plusA0, belowFD;
};

// What the find kernel's blocks compare with besides: the separator's bytes,
// for Whole.
struct BlockConsts : Consts {
  std::string_view sep;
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
          Kept(_mm_set1_epi8(static_cast<char>(0x9D)))};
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

// The blocks of the find kernel (blocks.h): 32 bytes, as two vectors.
struct Sse2Blocks {
  using Mask = uint32_t;
  static constexpr size_t kBlock = 32;
  using Consts = BlockConsts;

  template <Kind kind>
  SIMD_SSE2 static Consts Make(const SeparatorPlan& plan) {
    return {MakeConsts<kind>(plan), plan.sep};
  }

  // Where the separator's probe bytes stand: its one byte among the block's
  // own, the two bytes of a two-byte separator in the block's own and the 32
  // bytes at own + 1, and a longer one's two probe bytes in the 32 bytes at
  // `first` and `second`.
  template <Kind kind>
  SIMD_SSE2 static Mask Hits(const char* own, const char* first, const char* second, const Consts& k) {
    if (OneByte(kind)) return Equal(Load(own), k.first) | Equal(Load(own + 16), k.first) << 16;
    if (kind != Kind::kLonger) {
      return (Equal(Load(own), k.first) | Equal(Load(own + 16), k.first) << 16) &
             (Equal(Load(own + 1), k.second) | Equal(Load(own + 17), k.second) << 16);
    }
    return (Equal(Load(first), k.first) | Equal(Load(first + 16), k.first) << 16) &
           (Equal(Load(second), k.second) | Equal(Load(second + 16), k.second) << 16);
  }

  // Where every byte of the separator stands, from each place of the block.
  SIMD_SSE2 static Mask Whole(const char* own, const Consts& k) {
    __m128i a = _mm_set1_epi8(-1), b = a;
    for (size_t i = 0; i < k.sep.size(); ++i) {
      const __m128i c = _mm_set1_epi8(k.sep[i]);
      a = _mm_and_si128(a, _mm_cmpeq_epi8(Load(own + i), c));
      b = _mm_and_si128(b, _mm_cmpeq_epi8(Load(own + 16 + i), c));
    }
    return static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
  }

  SIMD_SSE2 static Mask High(const char* own) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(Load(own), Load(own + 16))));
  }
  SIMD_SSE2 static Mask High(const char* own, const char* two) {
    const __m128i a = _mm_or_si128(Load(own), Load(own + 16)), b = _mm_or_si128(Load(two), Load(two + 16));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(a, b)));
  }

  SIMD_SSE2 static Mask Leads(const char* own, const Consts& k) {
    return LeadBytes(Load(own), k) | LeadBytes(Load(own + 16), k) << 16;
  }

  SIMD_SSE2 static Mask SecondBytes(Mask lead, uint32_t& carry) { return fieldtext::SecondBytes(lead, carry); }

  // The driver's loop for one kind of separator (blocks::FindMatches).
  template <Kind kind, bool restarts, bool whole>
  SIMD_SSE2 __attribute__((noinline)) static Matches Find(std::string_view text, const SeparatorPlan& plan, size_t from,
                                                          size_t end, size_t want) {
    return blocks::FindOfKind<Sse2Blocks, kind, restarts, whole>(text, plan, from, end, want);
  }

  // Without POPCNT, which SSE2 machines may lack.
  SIMD_SSE2 static size_t Ones(Mask mask) { return Popcount(mask); }
};

// The counting kernel (Kernels::count, chars.h claim 10), a block of 32
// bytes at a time, the last ones from a copy padded with zero bytes. For
// one byte, the byte where the whole blocks end, which neither they nor the
// blocks from the copy count, is looked at on its own.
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
  for (const size_t stop = blocks::FitStop(text.size(), reach); pos < stop; pos += kBlock) {
    const char* p = bytes + pos;
    const __m128i a = Load(p), b = Load(p + 16);
    const bool plain = (carry | static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(a, b)))) == 0;
    if (!two) {
      const uint32_t own = Equal(a, k.first) | Equal(b, k.first) << 16;
      if (!plain) {
        count += Popcount(CountedOwn<kind>(own, LeadBytes(a, k) | LeadBytes(b, k) << 16, carry));
      } else {
        count += Popcount(own);
      }
      continue;
    }
    uint32_t after = Equal(Load(p + 1), k.first) & Equal(Load(p + 2), k.second);
    after |= (Equal(Load(p + 17), k.first) & Equal(Load(p + 18), k.second)) << 16;
    if (!plain) after = CountedAfter(after, LeadBytes(a, k) | LeadBytes(b, k) << 16, carry);
    count += Popcount(after);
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
    if (!two) lead = CountedLeads<kind>(lead, Equal(a, k.first) | Equal(b, k.first) << 16);
    count += Popcount(CountedAfter(after, lead, carry));
  }
  return count;
}

// The zero bytes of the aligned vector at p.
SIMD_SSE2 inline uint32_t Zeros(const char* p, __m128i zero) {
  return Equal(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero);
}

}  // namespace

SIMD_ENTRY SIMD_SSE2 Matches FindMatchesSse2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end,
                                             size_t want) {
  return blocks::FindMatches<Sse2Blocks>(text, plan, from, end, want);
}

SIMD_ENTRY SIMD_SSE2 size_t CountMatchesSse2(std::string_view text, const SeparatorPlan& plan) {
  if (plan.kind == Kind::kTwo) return Count<Kind::kTwo>(text, plan);
  if (plan.kind == Kind::kOneLead) return Count<Kind::kOneLead>(text, plan);
  return Count<Kind::kOne>(text, plan);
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
    if ((found = Zeros(block, zero)))
      return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(found));
  for (;; block += 64) {
    const __m128i* group = reinterpret_cast<const __m128i*>(block);
    const __m128i least = _mm_min_epu8(_mm_min_epu8(_mm_load_si128(group), _mm_load_si128(group + 1)),
                                       _mm_min_epu8(_mm_load_si128(group + 2), _mm_load_si128(group + 3)));
    if (Equal(least, zero)) break;
  }
  for (;; block += 16)
    if ((found = Zeros(block, zero)))
      return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(found));
}

}  // namespace fieldtext

#endif  // SIMD_X86
