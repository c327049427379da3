// The field scanner's AVX-512BW kernels: the counting kernels and the length
// of a zero-terminated text, a block of 64 bytes at a time, with the places
// of a block as the 64 bits of an opmask register. The character-start
// arithmetic (chars.h) runs on the opmask registers too (kaddq, kandq,
// kshiftlq, kxorq), which 32-bit code has as well, rather than on pairs of
// 32-bit registers. The matches are added up in a vector, a byte per place,
// so that no mask leaves the opmask registers. The find kernel is the AVX2
// level's: its walk keeps a block's mask in one general register.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include "fieldtext/chars.h"
#include "fieldtext/kernels.h"

namespace fieldtext {
namespace {

constexpr size_t kBlock = 64;
using Mask = __mmask64;

// What one call compares every block with: the separator's first byte and
// its second, when it has one, and the bounds of the lead ranges. A byte lies
// in 0x81-0x9F when, less 0x81, it is at most 0x1E unsigned, and in
// 0xE0-0xFC when, less 0xE0, it is at most 0x1C.
struct Consts {
  __m512i first, second, lead1, span1, lead2, span2;
};

template <Kind kind>
SIMD_AVX512BW inline Consts MakeConsts(const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  return {_mm512_set1_epi8(sep[0]),
          _mm512_set1_epi8(kind == Kind::kTwo ? sep[1] : 0),
          _mm512_set1_epi8(static_cast<char>(0x81)),
          _mm512_set1_epi8(0x1E),
          _mm512_set1_epi8(static_cast<char>(0xE0)),
          _mm512_set1_epi8(0x1C)};
}

SIMD_AVX512BW inline Mask LeadBytes(__m512i x, const Consts& k) {
  return _kor_mask64(_mm512_cmple_epu8_mask(_mm512_sub_epi8(x, k.lead1), k.span1),
                     _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, k.lead2), k.span2));
}

// The carry of chars.h's LeadStarts as a mask: every bit set when a
// character is open at the block's start, none when not, which the
// arithmetic takes as it is.
struct Carry {
  Mask all;
};

// chars.h's LeadStarts on an opmask register. There is no kernel
// subtraction: a - b is ~(~a + b).
SIMD_AVX512BW inline Mask LeadStarts(Mask lead, Carry& carry) {
  // The constants made in registers: one from memory would be stored and
  // loaded again in 32-bit halves, which the processor cannot forward.
  const Mask odd = _mm512_movepi8_mask(_mm512_set1_epi16(static_cast<short>(0x8000)));
  const Mask one = _kshiftri_mask64(_kxnor_mask64(lead, lead), 63);
  const Mask shifted = _kor_mask64(_kshiftli_mask64(lead, 1), odd);
  const Mask difference = _knot_mask64(_kadd_mask64(_knot_mask64(shifted), lead));
  const Mask asIfStart = _kand_mask64(_kxor_mask64(difference, odd), lead);
  const Mask firstRun = _kandn_mask64(_kadd_mask64(lead, one), lead);
  const Mask starts = _kxor_mask64(asIfStart, _kand_mask64(firstRun, carry.all));
  // The last bit, spread over the mask: -(starts >> 63), which is ~x + 1.
  carry.all = _kadd_mask64(_knot_mask64(_kshiftri_mask64(starts, 63)), one);
  return starts;
}

// chars.h's SecondBytes on an opmask register.
SIMD_AVX512BW inline Mask SecondBytes(Mask lead, Carry& carry) {
  const Mask in = _kshiftri_mask64(carry.all, 63);
  return _kor_mask64(_kshiftli_mask64(LeadStarts(lead, carry), 1), in);
}

// chars.h's CountedLeads, for the kinds that the counting kernels serve.
template <Kind kind>
SIMD_AVX512BW inline Mask CountedLeads(Mask lead, Mask own) {
  return kind == Kind::kOneLead ? _kandn_mask64(own, lead) : lead;
}

// The matches, a byte per place, added up in 64 lanes of bytes, which hold
// up to 255 blocks; then into the total of the 64-bit lanes.
struct Tally {
  __m512i bytes, total;
  unsigned blocks;

  SIMD_AVX512BW Tally() : bytes(_mm512_setzero_si512()), total(_mm512_setzero_si512()), blocks(0) {}

  SIMD_AVX512BW void Add(Mask matches) {
    bytes = _mm512_mask_sub_epi8(bytes, matches, bytes, _mm512_set1_epi8(-1));
    if (++blocks == 255) Flush();
  }
  SIMD_AVX512BW void Flush() {
    total = _mm512_add_epi64(total, _mm512_sad_epu8(bytes, _mm512_setzero_si512()));
    bytes = _mm512_setzero_si512();
    blocks = 0;
  }
  SIMD_AVX512BW size_t Sum() {
    Flush();
    alignas(64) uint64_t lanes[8];
    _mm512_store_si512(lanes, total);
    uint64_t sum = 0;
    for (uint64_t lane : lanes) sum += lane;
    return static_cast<size_t>(sum);
  }
};

// The counted matches of the block x (chars.h claim 10), whose places in the
// text are those that `keep` marks: for two bytes those at the places one on,
// from `after1` and `after2`, the bytes one and two places on; for one byte
// its own. A block without a byte from 0x80 up leaves no character open.
template <Kind kind>
SIMD_AVX512BW inline Mask Counted(__m512i x, __m512i after1, __m512i after2, const Consts& k, Mask keep,
                                  Carry& carry) {
  const Mask high = _kand_mask64(_mm512_movepi8_mask(x), keep);
  if (kind == Kind::kTwo) {
    const Mask matches = _kand_mask64(_mm512_cmpeq_epi8_mask(after1, k.first), _mm512_cmpeq_epi8_mask(after2, k.second));
    if (_kortestz_mask64_u8(high, high)) {
      carry.all = _cvtu64_mask64(0);
      return _kand_mask64(matches, keep);
    }
    const Mask lead = _kand_mask64(LeadBytes(x, k), keep);
    return _kand_mask64(_kandn_mask64(LeadStarts(lead, carry), matches), keep);
  }
  const Mask own = _kand_mask64(_mm512_cmpeq_epi8_mask(x, k.first), keep);
  if (_kortestz_mask64_u8(high, carry.all)) return own;
  const Mask lead = CountedLeads<kind>(_kand_mask64(LeadBytes(x, k), keep), own);
  return _kandn_mask64(SecondBytes(lead, carry), own);
}

SIMD_AVX512BW inline __m512i Load(const char* p) { return _mm512_loadu_si512(p); }

// The bits of a block below bit n (at most 64).
SIMD_AVX512BW inline Mask Below(size_t n) {
  return _cvtu64_mask64(n >= kBlock ? ~uint64_t{0} : (uint64_t{1} << n) - 1);
}

// The counting kernel (Kernels::count): a block of 64 bytes at a time, the
// last ones by loads that take only the text's own bytes, the others read as
// zero bytes, which are neither lead bytes nor separator bytes (claim 10).
template <Kind kind>
SIMD_AVX512BW size_t Count(std::string_view text, const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  constexpr bool two = kind == Kind::kTwo;
  const char* bytes = text.data();
  const size_t n = text.size();
  const Consts k = MakeConsts<kind>(plan);
  const Mask all = _cvtu64_mask64(~uint64_t{0});
  // A block reads its own bytes and, for two bytes, the two after them.
  constexpr size_t reach = kBlock + (two ? 2 : 0);
  Carry carry{_cvtu64_mask64(0)};  // no character open at the first block's start
  Tally tally;
  size_t count = two && n >= 2 && bytes[0] == sep[0] && bytes[1] == sep[1];
  size_t pos = 0;
  for (; n - pos >= reach; pos += kBlock) {
    const char* p = bytes + pos;
    const __m512i x = Load(p);
    tally.Add(Counted<kind>(x, two ? Load(p + 1) : x, two ? Load(p + 2) : x, k, all, carry));
  }
  for (; pos < n; pos += kBlock) {
    const char* p = bytes + pos;
    // The places of the text's bytes at p, p + 1 and p + 2 on (at least one
    // is left at p).
    const size_t left = n - pos;
    const Mask own = Below(left), next = Below(left - 1), last = Below(left >= 2 ? left - 2 : 0);
    const __m512i x = _mm512_maskz_loadu_epi8(own, p);
    const __m512i after1 = two ? _mm512_maskz_loadu_epi8(next, p + 1) : x;
    const __m512i after2 = two ? _mm512_maskz_loadu_epi8(last, p + 2) : x;
    tally.Add(Counted<kind>(x, after1, after2, k, all, carry));
  }
  return count + tally.Sum();
}

// The counting kernel for a zero-terminated text (Kernels::countToZero),
// which it measures as it counts: one pass over the text instead of two. It
// reads the text in blocks aligned on their size, from the one the text
// starts in, so that no block leaves the pages the text is in; the last may
// hold bytes after the zero byte. The places before the text are left out of
// the first, so that the text's first byte begins a character. For two
// bytes, the bytes one and two places on are read from the block after,
// which holds text unless the block holds the zero byte; that one takes
// them from itself, by loads that read nothing past its end and give zero
// bytes there.
template <Kind kind>
SIMD_AVX512BW size_t CountToZero(const char* text, const SeparatorPlan& plan) {
  const std::string_view sep = plan.sep;
  constexpr bool two = kind == Kind::kTwo;
  const Consts k = MakeConsts<kind>(plan);
  const size_t offset = reinterpret_cast<uintptr_t>(text) & (kBlock - 1);
  const char* p = text - offset;
  Carry carry{_cvtu64_mask64(0)};
  Tally tally;
  // For two bytes, the match at the text's first byte, which no block counts.
  size_t count = two && text[0] == sep[0] && text[1] == sep[1];
  Mask keep = _cvtu64_mask64(~uint64_t{0} << offset);
  const __m512i zero = _mm512_setzero_si512();
  for (;; p += kBlock, keep = _cvtu64_mask64(~uint64_t{0})) {
    const __m512i x = _mm512_load_si512(p);
    const Mask zeros = _kand_mask64(_mm512_cmpeq_epi8_mask(x, zero), keep);
    if (!_kortestz_mask64_u8(zeros, zeros)) {
      // The last block: only the places below the zero byte count. (For two
      // bytes, bit i stands for place i + 1, so the zero byte's own place is
      // kept too; no match begins there.)
      const Mask upToZero = _kxor_mask64(zeros, _kadd_mask64(zeros, _cvtu64_mask64(~uint64_t{0})));
      const Mask below = _kand_mask64(keep, _kandn_mask64(zeros, upToZero));
      const __m512i after1 = two ? _mm512_maskz_loadu_epi8(_cvtu64_mask64(~uint64_t{0} >> 1), p + 1) : x;
      const __m512i after2 = two ? _mm512_maskz_loadu_epi8(_cvtu64_mask64(~uint64_t{0} >> 2), p + 2) : x;
      tally.Add(Counted<kind>(x, after1, after2, k, below, carry));
      return count + tally.Sum();
    }
    tally.Add(Counted<kind>(x, two ? Load(p + 1) : x, two ? Load(p + 2) : x, k, keep, carry));
  }
}

}  // namespace

SIMD_ENTRY SIMD_AVX512BW size_t CountMatchesAvx512bw(std::string_view text, const SeparatorPlan& plan) {
  if (plan.kind == Kind::kTwo) return Count<Kind::kTwo>(text, plan);
  if (plan.kind == Kind::kOneLead) return Count<Kind::kOneLead>(text, plan);
  return Count<Kind::kOne>(text, plan);
}

SIMD_ENTRY SIMD_AVX512BW size_t CountMatchesToZeroAvx512bw(const char* text, const SeparatorPlan& plan) {
  if (plan.kind == Kind::kTwo) return CountToZero<Kind::kTwo>(text, plan);
  if (plan.kind == Kind::kOneLead) return CountToZero<Kind::kOneLead>(text, plan);
  return CountToZero<Kind::kOne>(text, plan);
}

SIMD_ENTRY SIMD_AVX512BW size_t TextLengthAvx512bw(const char* text) {
  // Aligned blocks only: the first one may begin before the text, the last
  // one may end after its zero byte; neither leaves the pages the text is in.
  const size_t offset = reinterpret_cast<uintptr_t>(text) & (kBlock - 1);
  const char* p = text - offset;
  const __m512i zero = _mm512_setzero_si512();
  Mask zeros = _kand_mask64(_mm512_cmpeq_epi8_mask(_mm512_load_si512(p), zero), _cvtu64_mask64(~uint64_t{0} << offset));
  while (_kortestz_mask64_u8(zeros, zeros)) {
    p += kBlock;
    zeros = _mm512_cmpeq_epi8_mask(_mm512_load_si512(p), zero);
  }
  return static_cast<size_t>(p - text) + static_cast<size_t>(__builtin_ctzll(_cvtmask64_u64(zeros)));
}

}  // namespace fieldtext

#endif  // SIMD_X86
