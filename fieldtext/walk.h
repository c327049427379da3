// What the vector kernels of the field scanner share: plain integer code on
// the bit masks of one block of 32 bytes (bit i stands for the block's byte
// i). The kernels make the masks with vector instructions and hand them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fieldtext/kernels.h"
#include "fieldtext/linear.h"

namespace fieldtext {
namespace walk {

constexpr size_t kBlock = 32;
// Where a kernel counts matches ahead of the walk, it counts at most this
// many bytes at a time (a multiple of every kernel's step).
constexpr size_t kChunk = 4096;
constexpr uint32_t kEvenBits = 0x55555555;

// Of one block: the lead-range bytes that begin a character. `lead` marks
// the block's lead-range bytes. `carry` says, on entry, that the block's
// first byte is the second byte of a character, and on return the same of
// the next block.
//
// Within a run of lead-range bytes that begins a character, the characters
// begin at the run's first byte and at every other byte after it. (So a byte
// is a second byte exactly when the run of lead-range bytes just before it
// has odd length.)
//
// The starts are first found as if the block began a character. In
// (lead << 1 | odd bits) - lead, a run begun at an odd bit is cleared, and a
// run begun at an even bit is borrowed through and set; XOR with the odd bits
// then leaves, in each run, the bits at even distance from its first bit.
// When the block begins inside a character instead, its first byte is a
// second byte and the run of lead-range bytes at bit 0, if there is one,
// begins its characters a byte later: the starts within that run flip and
// nothing else changes. That correction is the only step that waits for the
// block before, which keeps the chain from block to block short.
inline uint32_t LeadStarts(uint32_t lead, uint32_t& carry) {
  constexpr uint32_t kOddBits = ~kEvenBits;
  const uint32_t asIfStart = ((((lead << 1) | kOddBits) - lead) ^ kOddBits) & lead;
  const uint32_t firstRun = lead & ~(lead + 1);
  const uint32_t starts = asIfStart ^ (firstRun & (0 - carry));
  carry = starts >> 31;
  return starts;
}

// Of one block, as LeadStarts takes it: the bytes that are the second byte
// of a character, those just after a lead-range byte that begins one.
inline uint32_t SecondBytes(uint32_t lead, uint32_t& carry) {
  const uint32_t in = carry;
  return (LeadStarts(lead, carry) << 1) | in;
}

// The number of bits set, without the POPCNT instruction, which SSE2 machines
// may lack.
inline size_t Popcount(uint32_t x) {
  x -= (x >> 1) & 0x55555555;
  x = (x & 0x33333333) + ((x >> 2) & 0x33333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F;
  return (x * 0x01010101) >> 24;
}

// The verification of candidates pays while the tests that fail compare at
// most this many bytes per byte of progress since the last match (or the
// walk's start), with the separator's length as an allowance. A test that
// succeeds makes as much progress as it compares, and matches do not
// overlap (there are at most text length / separator length of them), so
// all the tests together compare a few times the text's length at most.
constexpr size_t kVerifyFactor = 4;

// The bytes that the walks' verifications compare, added up over all walks,
// in the build of the core that the tests of the walk's work link
// (FIELDTEXT_COUNT_WALK); the plug-ins' core counts nothing.
#if defined(FIELDTEXT_COUNT_WALK)
inline size_t comparedBytes = 0;
inline void Compared(size_t n) { comparedBytes += n; }
#else
inline void Compared(size_t) {}
#endif

// Whether the kernels' candidates are the matches themselves: they compare
// a separator's first byte and its second, if it has one, where a character
// begins. That is the whole of a separator of one byte or two, and two
// candidates of a separator of two different bytes never overlap (the byte
// after the first would have to be both its bytes).
inline bool ExactCandidates(std::string_view sep) {
  return sep.size() == 1 || (sep.size() == 2 && sep[0] != sep[1]);
}

// The walk of one call of a find kernel (Kernels::find), fed the candidates
// of one block after another: the separator's first bytes where a character
// begins.
//
// Each candidate of a longer separator is verified byte by byte. When the
// candidates stop paying, as with "aaaa..." and a separator of many "a" and
// one "b", where every byte is a candidate that matches far, the walk hands
// the rest of the text from the current candidate, which is a step of the
// scan, to the linear matcher and is over.
class Walk {
 public:
  Walk(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want)
      : text_(text),
        sep_(sep),
        end_(end < text.size() ? end : text.size()),
        want_(want),
        next_(from),
        exact_(ExactCandidates(sep)) {}

  // Where the blocks end: no block is needed at or past this offset.
  size_t end() const { return end_; }

  // Whether every candidate is a match (ExactCandidates).
  bool exact() const { return exact_; }

  // Takes the candidates of the block at `pos`, in order of the blocks; bits
  // at or past end() must be clear. True when the walk is over: the want-th
  // match is found, or the rest is handed to the linear matcher, which
  // Result() runs. `want` must be at least 1.
  bool Take(size_t pos, uint32_t candidates) {
    if (candidates == 0) return false;
    return exact_ ? Exact(pos, candidates) : Longer(pos, candidates);
  }

  // Adds n matches, counted elsewhere, the last of them at `last`; n must be
  // below want - the matches so far.
  void Counted(size_t n, size_t last) {
    if (n == 0) return;
    count_ += n;
    last_ = last;
  }

  // The walk's matches; when the walk handed over, first those that the
  // linear matcher finds. Called once, after the last block the kernel takes:
  // the call of the linear matcher stays out of the kernel's loop.
  Matches Result() {
    if (__builtin_expect(handover_ != kNone, 0)) HandOver();
    return {count_, count_ ? last_ : text_.size()};
  }

 private:
  // Every candidate is a match, and none overlaps.
  bool Exact(size_t pos, uint32_t candidates) {
    const size_t n = Popcount(candidates);
    if (want_ - count_ > n) {
      count_ += n;
      last_ = pos + 31 - static_cast<size_t>(__builtin_clz(candidates));
      return false;
    }
    for (size_t skip = want_ - count_ - 1; skip > 0; --skip) candidates &= candidates - 1;
    count_ = want_;
    last_ = pos + static_cast<size_t>(__builtin_ctz(candidates));
    return true;
  }

  // A longer separator: match it at each candidate; a match hides the
  // candidates inside it.
  //
  // The cost of verifying is weighed after each candidate that fails: a
  // match costs no more than the progress it makes.
  bool Longer(size_t pos, uint32_t candidates) {
    candidates &= ~Below(pos);
    while (candidates) {
      const size_t p = pos + static_cast<size_t>(__builtin_ctz(candidates));
      if (RestMatches(p)) {
        last_ = p;
        if (++count_ == want_) return true;
        next_ = p + sep_.size();
        verified_ = 0;
        candidates &= ~Below(pos);
      } else if (verified_ > kVerifyFactor * (p - next_ + sep_.size())) {
        handover_ = p;
        return true;
      } else {
        candidates &= candidates - 1;
      }
    }
    return false;
  }

  // Runs the linear matcher from the candidate where the walk handed over.
  // Kept out of line, so that the kernels carry none of its code.
  __attribute__((noinline, cold)) void HandOver() {
    const Matches rest = FindMatchesLinear(text_, sep_, handover_, end_, want_ - count_);
    Counted(rest.count, rest.last);
    handover_ = kNone;
  }

  // Whether the separator's bytes after its first stand at p + 1 onwards. A
  // test that fails adds the bytes it compared to verified_.
  bool RestMatches(size_t p) {
    if (text_.size() - p < sep_.size()) return false;
    for (size_t k = 1; k < sep_.size(); ++k) {
      if (text_[p + k] != sep_[k]) {
        Compared(k);
        verified_ += k;
        return false;
      }
    }
    Compared(sep_.size() - 1);
    return true;
  }

  // The bits of the block at pos that lie below next_, where no match may begin.
  uint32_t Below(size_t pos) const {
    if (next_ <= pos) return 0;
    return next_ - pos >= kBlock ? ~uint32_t{0} : (uint32_t{1} << (next_ - pos)) - 1;
  }

  std::string_view text_, sep_;
  size_t end_, want_;
  size_t next_;  // just past the last match, or the walk's start
  bool exact_;   // every candidate is a match
  size_t count_ = 0, last_ = 0;
  size_t verified_ = 0;  // the bytes that failed verifications have compared since next_
  static constexpr size_t kNone = SIZE_MAX;
  size_t handover_ = kNone;  // the candidate, a step of the scan, from which the linear matcher goes on
};

// Where a run of whole blocks of `width` bytes stops: a block may start below
// the offset returned when it ends at or before `limit`. Comparing the offset
// with this, rather than working out what is left, keeps a register free.
inline size_t WholeBlocksStop(size_t limit, size_t width) { return limit >= width ? limit - width + 1 : 0; }

// Whether the text holds what a find kernel's block at pos reads: its own
// bytes and, when `two`, the one after them.
template <bool two>
inline bool WholeBlock(std::string_view text, size_t pos) {
  return text.size() - pos >= kBlock + (two ? 1 : 0);
}

// Where a find kernel's steps of `width` bytes that the text holds whole (as
// WholeBlock says), and that end at or before `end`, stop.
template <size_t width, bool two>
inline size_t WholeStepsStop(std::string_view text, size_t end) {
  const size_t inText = text.size() - (two ? 1 : 0);
  return WholeBlocksStop(end < inText ? end : inText, width);
}

// The number of bits set in a mask of one step of a find kernel: a step of
// 32 bytes counts without the POPCNT instruction, a step of 64 (the AVX2
// kernel's pair of blocks) with it.
inline size_t StepOnes(uint32_t mask) { return Popcount(mask); }
inline size_t StepOnes(uint64_t mask) { return static_cast<size_t>(__builtin_popcountll(mask)); }

// The offset of the last bit set in a step's mask (not 0) at pos.
inline size_t LastOf(size_t pos, uint32_t mask) { return pos + 31 - static_cast<size_t>(__builtin_clz(mask)); }
inline size_t LastOf(size_t pos, uint64_t mask) { return pos + 63 - static_cast<size_t>(__builtin_clzll(mask)); }

// Counting ahead, for a find kernel whose every candidate is a match, when
// it wants more than one match and has more than one step of `width` bytes
// to go from `pos` to `stop`: the matches are counted a chunk at a time (a
// step first, each chunk twice the last, up to kChunk) without looking out
// for the want-th. The chunk that holds it is gone through again a step at a
// time, up to the step that holds it, which the kernel's walk then takes.
// When there is no want-th match, the last chunk that had matches is gone
// through again for the last of them. (Over a single step, counting ahead
// would go through it three times.)
//
// candidates(at, carry) gives the candidates of the step at `at` as a mask
// (bit i for byte at + i) and carries the character state on to the next
// step. On return `pos` and `carry` are where the kernel's walk goes on,
// and `w` holds the matches counted before it. Inlined into the kernel, so
// that `candidates` is compiled with the kernel's instructions.
template <size_t width, class Candidates>
__attribute__((always_inline)) inline void CountAhead(Walk& w, size_t want, size_t stop, size_t& pos, uint32_t& carry,
                                                      Candidates candidates) {
  if (!w.exact() || want <= 1 || stop - pos <= width) return;
  size_t count = 0, lastChunk = SIZE_MAX, lastChunkEnd = 0, last = 0;
  uint32_t lastChunkCarry = 0;
  for (size_t chunk = width; pos < stop; chunk = chunk < kChunk ? 2 * chunk : chunk) {
    const size_t chunkEnd = stop - pos > chunk ? pos + chunk : stop;
    uint32_t next = carry;
    size_t n = 0, at = pos;
    for (; at < chunkEnd; at += width) n += StepOnes(candidates(at, next));
    if (want - count <= n) {
      for (;; pos += width) {
        uint32_t after = carry;
        const size_t m = StepOnes(candidates(pos, after));
        if (want - count <= m) break;
        carry = after;
        count += m;
      }
      lastChunk = SIZE_MAX;  // the want-th match, which the walk finds, is the last
      break;
    }
    if (n) {
      lastChunk = pos;
      lastChunkEnd = at;
      lastChunkCarry = carry;
    }
    count += n;
    carry = next;
    pos = at;
  }
  if (lastChunk != SIZE_MAX) {
    for (size_t at = lastChunk; at < lastChunkEnd; at += width)
      if (const auto mask = candidates(at, lastChunkCarry)) last = LastOf(at, mask);
  }
  w.Counted(count, last);
}

// The bits of a block at pos that lie below end.
inline uint32_t BelowEnd(size_t pos, size_t end) {
  return end - pos >= kBlock ? ~uint32_t{0} : (uint32_t{1} << (end - pos)) - 1;
}

}  // namespace walk
}  // namespace fieldtext
