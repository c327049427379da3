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
// second, when it has one), and what the lead test takes. XOR with 0x20
// maps the two lead ranges, 0x81-0x9F and 0xE0-0xFC, onto one, 0xA1-0xDC,
// and no other byte into it; less 0x21, that range is the signed bytes below
// -0x44 (0xA1 becomes -0x80).
struct Consts {
  __m128i first, second, flip20, minus21, belowBC;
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
  return {Kept(_mm_set1_epi8(sep[at.first])), Kept(_mm_set1_epi8(OneByte(kind) ? 0 : sep[at.second])),
          Kept(_mm_set1_epi8(0x20)), Kept(_mm_set1_epi8(-0x21)), Kept(_mm_set1_epi8(static_cast<char>(0xBC)))};
}

// The lead-range bytes of 16 bytes.
SIMD_SSE2 inline uint32_t LeadBytes(__m128i x, const Consts& k) {
  const __m128i shifted = _mm_add_epi8(_mm_xor_si128(x, k.flip20), k.minus21);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(k.belowBC, shifted)));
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

// Where the separator's first byte and its second after it stand, at the 16
// places from p on: as a vector and as a mask.
SIMD_SSE2 inline __m128i PairsAt(const char* p, const Consts& k) {
  return _mm_and_si128(_mm_cmpeq_epi8(Load(p), k.first), _mm_cmpeq_epi8(Load(p + 1), k.second));
}
SIMD_SSE2 inline uint32_t Pairs(const char* p, const Consts& k) {
  return static_cast<uint32_t>(_mm_movemask_epi8(PairsAt(p, k)));
}

// The sum of the two 64-bit halves of a vector.
SIMD_SSE2 inline size_t Sum(__m128i sums) {
  alignas(16) uint64_t halves[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums);
  return static_cast<size_t>(halves[0] + halves[1]);
}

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
  // Plain blocks, without a byte from 0x80 up and with no character open at
  // their start (for two bytes, whatever was open: their matches stand one
  // place on), leave no character open; their matches are summed in a
  // vector, each byte of `matches` counting those at its place of the two
  // halves, up to the first block that is not plain. The others are counted
  // with the lead-range bytes, up to one without a lead-range byte, which
  // leaves no character open, after which the plain blocks are looked for
  // again. Text in one script or the other then runs through a loop of its
  // own.
  const char* p = bytes;
  for (const char* stop = bytes + blocks::FitStop(text.size(), reach); p < stop;) {
    __m128i sums = _mm_setzero_si128();
    for (; p < stop; p += kBlock) {
      const __m128i a = Load(p), b = Load(p + 16);
      if (_mm_movemask_epi8(_mm_or_si128(a, b))) break;
      const __m128i matches = two ? _mm_add_epi8(PairsAt(p + 1, k), PairsAt(p + 17, k))
                                  : _mm_add_epi8(_mm_cmpeq_epi8(a, k.first), _mm_cmpeq_epi8(b, k.first));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), matches), _mm_setzero_si128()));
    }
    count += Sum(sums);
    while (p < stop) {
      const __m128i a = Load(p), b = Load(p + 16);
      const uint32_t lead = LeadBytes(a, k) | LeadBytes(b, k) << 16;
      if (two)
        count += Popcount(CountedAfter(Pairs(p + 1, k) | Pairs(p + 17, k) << 16, lead, carry));
      else
        count += Popcount(CountedOwn<kind>(Equal(a, k.first) | Equal(b, k.first) << 16, lead, carry));
      p += kBlock;
      if (!lead) break;
    }
  }
  pos = static_cast<size_t>(p - bytes);
  if (!two && pos < text.size()) count += !carry && bytes[pos] == sep[0];
  // The copy is made once, for the last two blocks, which may both need it.
  alignas(16) char tail[3 * kBlock] = {};
  if (pos < text.size()) std::memcpy(tail, bytes + pos, text.size() - pos);
  for (const char* block = tail; pos < text.size(); pos += kBlock, block += kBlock) {
    const uint32_t after = two ? Pairs(block + 1, k) | Pairs(block + 17, k) << 16
                               : Equal(Load(block + 1), k.first) | Equal(Load(block + 17), k.first) << 16;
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
