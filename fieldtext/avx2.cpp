// The field scanner's AVX2 kernels: 32 bytes per block.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include "fieldtext/kernels.h"
#include "fieldtext/blocks.h"
#include "simd/kept.h"

namespace fieldtext {
namespace {

using simd::Kept;
constexpr size_t kBlock = 32;

// What one call compares every block with: the separator's probe bytes
// (SeparatorPlan::probes; for the counting kernels its first byte and its
// second, when it has one), and what the lead test takes. XOR with 0x20
// maps the two lead ranges, 0x81-0x9F and 0xE0-0xFC, onto one, 0xA1-0xDC,
// and no other byte into it; less 0x21, that range is the signed bytes below
// -0x44 (0xA1 becomes -0x80).
struct Consts {
  __m256i first, second, flip20, minus21, belowBC;
};

// What the find kernel's blocks compare with besides: the separator's bytes,
// for Whole.
struct BlockConsts : Consts {
  std::string_view sep;
};

template <Kind kind>
SIMD_AVX2 inline Consts MakeConsts(const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  const Probes at = ProbesOf<kind>(plan);
  return {Kept(_mm256_set1_epi8(sep[at.first])), Kept(_mm256_set1_epi8(OneByte(kind) ? 0 : sep[at.second])),
          Kept(_mm256_set1_epi8(0x20)), Kept(_mm256_set1_epi8(-0x21)), Kept(_mm256_set1_epi8(static_cast<char>(0xBC)))};
}

// The lead-range bytes of a block.
SIMD_AVX2 inline uint32_t LeadBytes(__m256i x, const Consts& k) {
  const __m256i shifted = _mm256_add_epi8(_mm256_xor_si256(x, k.flip20), k.minus21);
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(k.belowBC, shifted)));
}

SIMD_AVX2 inline uint32_t Equal(__m256i x, __m256i c) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, c)));
}

SIMD_AVX2 inline __m256i Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The blocks of the find kernel (blocks.h): 32 bytes, one vector. (Blocks
// of 64 bytes would keep their masks in pairs of registers in 32-bit code,
// which costs the walk over dense candidates several times the time.)
struct Avx2Blocks {
  using Mask = uint32_t;
  static constexpr size_t kBlock = 32;
  using Consts = BlockConsts;

  template <Kind kind>
  SIMD_AVX2 static Consts Make(const SeparatorPlan& plan) {
    return {MakeConsts<kind>(plan), plan.sep};
  }

  // Where the separator's probe bytes stand: its one byte among the block's
  // own, the two bytes of a two-byte separator in the block's own and the 32
  // bytes at own + 1, and a longer one's two probe bytes in the 32 bytes at
  // `first` and `second`.
  template <Kind kind>
  SIMD_AVX2 static Mask Hits(const char* own, const char* first, const char* second, const Consts& k) {
    if (OneByte(kind)) return Equal(Load(own), k.first);
    if (kind != Kind::kLonger) return Equal(Load(own), k.first) & Equal(Load(own + 1), k.second);
    return Equal(Load(first), k.first) & Equal(Load(second), k.second);
  }

  // Where every byte of the separator stands, from each place of the block.
  SIMD_AVX2 static Mask Whole(const char* own, const Consts& k) {
    __m256i all = _mm256_set1_epi8(-1);
    for (size_t i = 0; i < k.sep.size(); ++i)
      all = _mm256_and_si256(all, _mm256_cmpeq_epi8(Load(own + i), _mm256_set1_epi8(k.sep[i])));
    return static_cast<uint32_t>(_mm256_movemask_epi8(all));
  }

  SIMD_AVX2 static Mask High(const char* own) { return static_cast<uint32_t>(_mm256_movemask_epi8(Load(own))); }
  SIMD_AVX2 static Mask High(const char* own, const char* two) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(Load(own), Load(two))));
  }

  SIMD_AVX2 static Mask Leads(const char* own, const Consts& k) { return LeadBytes(Load(own), k); }

  SIMD_AVX2 static Mask SecondBytes(Mask lead, uint32_t& carry) { return fieldtext::SecondBytes(lead, carry); }

  // The driver's loop for one kind of separator (blocks::FindMatches).
  template <Kind kind, bool restarts, bool whole>
  SIMD_AVX2 __attribute__((noinline)) static Matches Find(std::string_view text, const SeparatorPlan& plan, size_t from,
                                                          size_t end, size_t want) {
    return blocks::FindOfKind<Avx2Blocks, kind, restarts, whole>(text, plan, from, end, want);
  }

  SIMD_AVX2 static size_t Ones(Mask mask) { return static_cast<size_t>(__builtin_popcount(mask)); }
};

// Where the separator's first byte, and when `two` its second after it,
// stand at p + 1 to p + 32.
template <bool two>
SIMD_AVX2 inline uint32_t MatchesAfter(const char* p, const Consts& k) {
  const __m256i firsts = _mm256_cmpeq_epi8(Load(p + 1), k.first);
  if (!two) return static_cast<uint32_t>(_mm256_movemask_epi8(firsts));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(firsts, _mm256_cmpeq_epi8(Load(p + 2), k.second))));
}

SIMD_AVX2 inline size_t Ones(uint32_t mask) { return static_cast<size_t>(__builtin_popcount(mask)); }

// The counting kernel (Kernels::count, chars.h claim 10): pairs of blocks
// of 32 bytes, then a block at a time, the last ones from a copy padded with
// zero bytes. For one byte, the pairs count their own bytes, which keeps a
// pair without a byte from 0x80 up at two loads, and the byte where the
// pairs end, which neither they nor the blocks after count, is looked at on
// its own.
template <Kind kind>
SIMD_AVX2 size_t Count(std::string_view text, const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  constexpr bool two = kind == Kind::kTwo;
  const char* bytes = text.data();
  const Consts k = MakeConsts<kind>(plan);
  // A block reads its own bytes and the one or two after them.
  constexpr size_t reach = kBlock + (two ? 2 : 1);
  uint32_t carry = 0;  // no character open at the first block's start
  size_t count = two && text.size() >= 2 && bytes[0] == sep[0] && bytes[1] == sep[1];
  const char* p = bytes;
  const size_t inPairs = text.size() >= reach + kBlock ? text.size() - (reach + kBlock) + 1 : 0;
  // Plain pairs, without a byte from 0x80 up and with no character open at
  // their start (for two bytes, whatever was open: their matches stand one
  // place on), count their matches as they stand, two pairs a step while two
  // fit, and leave no character open. The others count theirs with the
  // lead-range bytes, up to one that holds no byte from 0x80 up and leaves
  // no character open. Text in one script or the other then runs through
  // loops of its own. For one byte, the pairs count their own bytes'
  // matches, at p to p + 63, where the second bytes are not.
  for (const char* stop = bytes + inPairs; p < stop;) {
    for (; p + 2 * kBlock < stop; p += 4 * kBlock) {
      const __m256i a = Load(p), b = Load(p + kBlock), c = Load(p + 2 * kBlock), d = Load(p + 3 * kBlock);
      if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)))) break;
      count +=
          two ? Ones(MatchesAfter<two>(p, k)) + Ones(MatchesAfter<two>(p + kBlock, k)) +
                    Ones(MatchesAfter<two>(p + 2 * kBlock, k)) + Ones(MatchesAfter<two>(p + 3 * kBlock, k))
              : Ones(Equal(a, k.first)) + Ones(Equal(b, k.first)) + Ones(Equal(c, k.first)) + Ones(Equal(d, k.first));
    }
    for (; p < stop; p += 2 * kBlock) {
      const __m256i a = Load(p), b = Load(p + kBlock);
      if (_mm256_movemask_epi8(_mm256_or_si256(a, b))) break;
      count += two ? Ones(MatchesAfter<two>(p, k)) + Ones(MatchesAfter<two>(p + kBlock, k))
                   : Ones(Equal(a, k.first)) + Ones(Equal(b, k.first));
    }
    while (p < stop) {
      const __m256i a = Load(p), b = Load(p + kBlock);
      const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(a, b)));
      if (two) {
        count += Ones(CountedAfter(MatchesAfter<two>(p, k), LeadBytes(a, k), carry));
        count += Ones(CountedAfter(MatchesAfter<two>(p + kBlock, k), LeadBytes(b, k), carry));
      } else {
        count += Ones(CountedOwn<kind>(Equal(a, k.first), LeadBytes(a, k), carry));
        count += Ones(CountedOwn<kind>(Equal(b, k.first), LeadBytes(b, k), carry));
      }
      p += 2 * kBlock;
      if (!(high | carry)) break;
    }
  }
  size_t pos = static_cast<size_t>(p - bytes);
  if (!two && pos < text.size()) count += !carry && bytes[pos] == sep[0];
  // The rest, a block at a time, each counting the matches at pos + 1 to pos
  // + 32; one that reaches past the text from a copy padded with zero bytes,
  // which are neither lead bytes nor separator bytes.
  // The copy is made once, for the last two blocks, which may both need it.
  alignas(32) char tail[3 * kBlock] = {};
  const char* copied = nullptr;  // where the copy begins in the text
  for (; pos < text.size(); pos += kBlock) {
    const char* block = bytes + pos;
    if (text.size() - pos < reach) {
      if (!copied) {
        std::memcpy(tail, block, text.size() - pos);
        copied = block;
      }
      block = tail + (block - copied);
    }
    const __m256i x = Load(block);
    const uint32_t lead = two ? LeadBytes(x, k) : CountedLeads<kind>(LeadBytes(x, k), Equal(x, k.first));
    count += static_cast<size_t>(__builtin_popcount(CountedAfter(MatchesAfter<two>(block, k), lead, carry)));
  }
  return count;
}

// Bits from place `from` (0 to 32) of a block on; none when `from` is 32.
inline uint32_t FromPlace(size_t from) { return from < kBlock ? ~uint32_t{0} << from : 0; }

// What one group of the counting kernel for a zero-terminated text found.
enum class Group {
  kCounted,  // counted; the text goes on past it
  kPlain,    // counted, and it holds no byte from 0x80 up: the next is
             // likely to be plain too
  kLeads,    // holds a byte from 0x80 up: to be counted with the lead-range
             // bytes, which a plain group leaves out
  kLast,     // holds the text's zero byte: counted up to it, and the count is done
};

// The matches of the two blocks a and b, counted with their lead-range
// bytes, at the places that `keepA` and `keepB` mark: for one byte from the
// blocks' own bytes, for two from the bytes one place on, which are read
// from `after`.
template <Kind kind>
SIMD_AVX2 inline size_t MatchesWithLeads(__m256i a, __m256i b, const char* after, const Consts& k, uint32_t keepA,
                                         uint32_t keepB, uint32_t& carry) {
  constexpr bool two = kind == Kind::kTwo;
  uint32_t ca, cb;
  if (two) {
    ca = CountedAfter(MatchesAfter<two>(after, k), LeadBytes(a, k) & keepA, carry);
    cb = CountedAfter(MatchesAfter<two>(after + kBlock, k), LeadBytes(b, k) & keepB, carry);
  } else {
    ca = Equal(a, k.first);
    cb = Equal(b, k.first);
    ca = CountedOwn<kind>(ca, LeadBytes(a, k) & keepA, carry);
    cb = CountedOwn<kind>(cb, LeadBytes(b, k) & keepB, carry);
  }
  return static_cast<size_t>(__builtin_popcount(ca & keepA) + __builtin_popcount(cb & keepB));
}

// One group of the counting kernel for a zero-terminated text: the 64 bytes
// at p, aligned on their size, so that the group lies in one page. `keepA`
// and `keepB` mark the places of its blocks that lie in the text, from its
// start on: the lead-range bytes before it are left out, so that the text's
// first byte begins a character, and so are the matches, as Count counts
// them (from the pair's own bytes for one byte, one place on for two). The
// group that holds the text's zero byte counts only the matches before it;
// any other is followed by text, so the bytes that two-byte matching reads
// from the next group are readable.
//
// A `plain` group is counted as if no byte were a lead-range byte, which
// holds when the group before ended a character; it counts nothing and
// answers kLeads when it holds a byte from 0x80 up. Text in one script or
// the other then runs through a loop without a branch on it.
template <Kind kind, bool plain>
SIMD_AVX2 inline Group CountGroup(const char* p, const Consts& k, uint32_t keepA, uint32_t keepB, uint32_t& carry,
                                  size_t& count) {
  constexpr bool two = kind == Kind::kTwo;
  const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + kBlock));
  const __m256i zeros = _mm256_setzero_si256();
  if (__builtin_expect(Equal(_mm256_min_epu8(a, b), zeros) != 0, 0)) {
    const uint32_t za = Equal(a, zeros) & keepA, zb = Equal(b, zeros) & keepB;
    if (za | zb) {
      // The last group. The bytes one place on come from a copy padded with
      // zero bytes: the next group may not be readable.
      const size_t zero = za ? static_cast<size_t>(__builtin_ctz(za)) : kBlock + static_cast<size_t>(__builtin_ctz(zb));
      alignas(32) char copy[3 * kBlock] = {};
      _mm256_store_si256(reinterpret_cast<__m256i*>(copy), a);
      _mm256_store_si256(reinterpret_cast<__m256i*>(copy + kBlock), b);
      // Only the places below the zero byte count. (For two bytes, bit i
      // stands for place i + 1, so the zero byte's own place is kept too;
      // no match begins there.)
      keepA &= zero >= kBlock ? ~uint32_t{0} : ~FromPlace(zero);
      keepB &= zero >= kBlock ? ~FromPlace(zero - kBlock) : 0;
      count += MatchesWithLeads<kind>(a, b, copy, k, keepA, keepB, carry);
      return Group::kLast;
    }
  }
  const bool high = _mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0;
  // A group without a byte from 0x80 up leaves no character open. Its
  // matches are those of plain text when the group before left none open
  // too, and for two bytes whatever it left: they stand one place on.
  if (plain || (two && !high)) {
    if (high) return Group::kLeads;
    carry = 0;
    const uint32_t ca = two ? MatchesAfter<two>(p, k) : Equal(a, k.first);
    const uint32_t cb = two ? MatchesAfter<two>(p + kBlock, k) : Equal(b, k.first);
    count += static_cast<size_t>(__builtin_popcount(ca & keepA) + __builtin_popcount(cb & keepB));
  } else {
    count += MatchesWithLeads<kind>(a, b, p, k, keepA, keepB, carry);
  }
  return high ? Group::kCounted : Group::kPlain;
}

// Two plain groups of the counting kernel for a zero-terminated text: the
// 128 bytes at p, aligned on their size, so that they lie in one page. When
// none of them is zero or from 0x80 up, their matches are counted as plain
// text and the text goes on past them (for two bytes, the bytes read from
// the next group are readable); else nothing is counted.
template <Kind kind>
SIMD_AVX2 inline bool PlainPair(const char* p, const Consts& k, size_t& count) {
  const __m256i* v = reinterpret_cast<const __m256i*>(p);
  const __m256i a = _mm256_load_si256(v), b = _mm256_load_si256(v + 1);
  const __m256i c = _mm256_load_si256(v + 2), d = _mm256_load_si256(v + 3);
  // A byte is zero or from 0x80 up exactly when, as a signed byte, it is
  // below 1.
  const __m256i least = _mm256_min_epi8(_mm256_min_epi8(a, b), _mm256_min_epi8(c, d));
  if (_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(1), least))) return false;
  if (kind == Kind::kTwo) {
    count += Ones(MatchesAfter<true>(p, k)) + Ones(MatchesAfter<true>(p + kBlock, k)) +
             Ones(MatchesAfter<true>(p + 2 * kBlock, k)) + Ones(MatchesAfter<true>(p + 3 * kBlock, k));
  } else {
    count += Ones(Equal(a, k.first)) + Ones(Equal(b, k.first)) + Ones(Equal(c, k.first)) + Ones(Equal(d, k.first));
  }
  return true;
}

// The counting kernel for a zero-terminated text, which it measures as it
// counts: one pass over the text instead of two. It reads the text in groups
// aligned on their size, from the one the text starts in; the last may hold
// bytes after the zero byte, but no group leaves the pages the text is in.
// The first group, with the places before the text left out, is taken on
// its own, which keeps the loops free of that. The groups then go through
// one of two loops: plain groups while they stay plain, the others with the
// lead-range bytes while they hold a byte from 0x80 up.
template <Kind kind>
SIMD_AVX2 size_t CountToZero(const char* text, const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  constexpr bool two = kind == Kind::kTwo;
  const Consts k = MakeConsts<kind>(plan);
  const size_t offset = reinterpret_cast<uintptr_t>(text) & (2 * kBlock - 1);
  const char* p = text - offset;
  uint32_t carry = 0;  // no character open at the first block's start
  // For two bytes, the match at the text's first byte, which no group counts.
  size_t count = two && text[0] == sep[0] && text[1] == sep[1];
  const uint32_t keepA = FromPlace(offset), keepB = offset > kBlock ? FromPlace(offset - kBlock) : ~uint32_t{0};
  constexpr uint32_t kAll = ~uint32_t{0};
  Group found = CountGroup<kind, false>(p, k, keepA, keepB, carry, count);
  while (found != Group::kLast) {
    if (found == Group::kPlain) {
      // A plain group leaves no character open: carry is 0. From a pair of
      // groups aligned on its size, the pairs go two groups a step while
      // they stay plain.
      do {
        p += 2 * kBlock;
        if (!(reinterpret_cast<uintptr_t>(p) & (4 * kBlock - 1)))
          while (PlainPair<kind>(p, k, count)) p += 4 * kBlock;
      } while ((found = CountGroup<kind, true>(p, k, kAll, kAll, carry, count)) == Group::kPlain);
      if (found == Group::kLast) break;
      p -= 2 * kBlock;  // the group that holds a byte from 0x80 up is counted below
    }
    do p += 2 * kBlock;
    while ((found = CountGroup<kind, false>(p, k, kAll, kAll, carry, count)) == Group::kCounted);
  }
  return count;
}

// The zero bytes of the aligned vector at p.
SIMD_AVX2 inline uint32_t Zeros(const char* p, __m256i zero) {
  return Equal(_mm256_load_si256(reinterpret_cast<const __m256i*>(p)), zero);
}

}  // namespace

SIMD_ENTRY SIMD_AVX2 Matches FindMatchesAvx2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end,
                                             size_t want) {
  return blocks::FindMatches<Avx2Blocks>(text, plan, from, end, want);
}

SIMD_ENTRY SIMD_AVX2 size_t CountMatchesAvx2(std::string_view text, const SeparatorPlan& plan) {
  if (plan.kind == Kind::kTwo) return Count<Kind::kTwo>(text, plan);
  if (plan.kind == Kind::kOneLead) return Count<Kind::kOneLead>(text, plan);
  return Count<Kind::kOne>(text, plan);
}

SIMD_ENTRY SIMD_AVX2 size_t CountMatchesToZeroAvx2(const char* text, const SeparatorPlan& plan) {
  if (plan.kind == Kind::kTwo) return CountToZero<Kind::kTwo>(text, plan);
  if (plan.kind == Kind::kOneLead) return CountToZero<Kind::kOneLead>(text, plan);
  return CountToZero<Kind::kOne>(text, plan);
}

SIMD_ENTRY SIMD_AVX2 size_t TextLengthAvx2(const char* text) {
  // Aligned blocks only: the first one may begin before the text, the last
  // one may end after its zero byte; neither leaves the pages the text is in.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(text) & (kBlock - 1);
  const char* block = text - offset;
  const __m256i zero = _mm256_setzero_si256();
  uint32_t found = Zeros(block, zero) >> offset;
  if (found) return static_cast<size_t>(__builtin_ctz(found));
  // Then a block at a time up to a group of four blocks aligned on its size,
  // which lies in one page too; groups, each checked at once by the least of
  // its bytes, until one holds a zero byte; that group a block at a time.
  for (block += kBlock; reinterpret_cast<uintptr_t>(block) & (4 * kBlock - 1); block += kBlock)
    if ((found = Zeros(block, zero)))
      return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(found));
  for (;; block += 4 * kBlock) {
    const __m256i* group = reinterpret_cast<const __m256i*>(block);
    const __m256i least = _mm256_min_epu8(_mm256_min_epu8(_mm256_load_si256(group), _mm256_load_si256(group + 1)),
                                          _mm256_min_epu8(_mm256_load_si256(group + 2), _mm256_load_si256(group + 3)));
    if (Equal(least, zero)) break;
  }
  for (;; block += kBlock)
    if ((found = Zeros(block, zero)))
      return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(found));
}

}  // namespace fieldtext

#endif  // SIMD_X86
