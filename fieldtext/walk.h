// The walk of one call of a find kernel: it takes the candidates of one
// block after another, verifies those that are not known to be matches, and
// restarts the count of character starts where a match calls for it
// (chars.h, claim 4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fieldtext/chars.h"
#include "fieldtext/kernels.h"
#include "fieldtext/linear.h"
#include "fieldtext/seam.h"

namespace fieldtext {
namespace walk {

// The number of bits set in a mask of one step of a find kernel: a step of
// 32 bytes counts without the POPCNT instruction, a step of 64 (the AVX2
// kernel's pair of blocks) with it.
inline size_t StepOnes(uint32_t mask) { return Popcount(mask); }
inline size_t StepOnes(uint64_t mask) { return static_cast<size_t>(__builtin_popcountll(mask)); }

// The offset of the last bit set in a step's mask (not 0) at pos.
inline size_t LastOf(size_t pos, uint32_t mask) { return pos + 31 - static_cast<size_t>(__builtin_clz(mask)); }
inline size_t LastOf(size_t pos, uint64_t mask) { return pos + 63 - static_cast<size_t>(__builtin_clzll(mask)); }

// The verification of candidates pays while the tests that fail compare at
// most this many bytes per byte of progress since the last match (or the
// walk's start), with the separator's length as an allowance. A test that
// succeeds makes as much progress as it compares, and matches do not
// overlap (there are at most text length / separator length of them), so
// all the tests together compare a few times the text's length at most.
constexpr size_t kVerifyFactor = 4;


// One block as a find kernel reads it, for a walk that counts its character
// starts again: its hits, the places from which the separator's probe bytes
// stand at their offsets, and the block's lead-range bytes as the count
// takes them (CountedLeads; none in a block without a byte from 0x80 up).
// Its candidates from a given `carry` are hits & ~SecondBytes(lead, carry).
struct Block {
  uint32_t hits, lead;
};

// Two blocks one after the other, as a find kernel that reads them together
// gives them to the walk: each Block, and the character left open at the
// first one's end.
struct Pair {
  Block a, b;
  uint32_t mid;
};

// The walk of one call of a find kernel (Kernels::find), fed the candidates
// of one block after another: the hits where a character begins.
//
// Each candidate that is not known to be a match is verified (MatchesAt).
// When the candidates stop paying, as with "aaaa..." and a separator of
// "a"s and "b"s whose bytes all stand in the text, where candidates match
// far and fail, the walk hands the rest of the text from the current
// candidate, which is a step of the scan, to the linear matcher and is over
// (chars.h, claim 9).
//
// After a match of a separator that SeparatorPlan::restarts, the walk counts
// the character starts afresh from the step after the match, Next()
// (claim 4).
class Walk {
 public:
  // `kind` is plan.kind, which the kernel is compiled for: what it settles
  // is known at compile time.
  Walk(Kind kind, std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want)
      : text_(text),
        plan_(plan),
        sep_(plan.sep),
        end_(end < text.size() ? end : text.size()),
        want_(want),
        next_(from),
        exact_(kind == Kind::kTwo ? plan.exact : kind != Kind::kLonger),
        restarts_(kind == Kind::kLonger && plan.restarts),
        short_(plan.word),
        shortMask_(plan.wordMask) {}

  // Where the blocks end: no block is needed at or past this offset.
  size_t end() const { return end_; }

  // Whether every candidate is a match (SeparatorPlan::exact).
  bool exact() const { return exact_; }

  // What Take tells the kernel: whether to leave the block, the walk being
  // Over() or restarting at Next(), past the block; and the character left
  // open at the block's end, counted again where a match restarted the
  // count within the block.
  struct Taken {
    bool leave;
    uint32_t carry;
  };

  // Takes the candidates of the block at `pos`, in order of the blocks; bits
  // at or past end() must be clear. `block` is what they were made of and
  // `carry` the character left open at its end (LeadStarts). `want` must be
  // at least 1. All by value, so that the kernel's loop keeps them in
  // registers.
  Taken Take(size_t pos, uint32_t candidates, Block block, uint32_t carry) {
    if (candidates == 0) return {false, carry};
    if (exact_) return {Exact(pos, candidates), carry};
    return Verify(pos, candidates, block, carry);
  }

  // After Take gave true: whether the walk is over, the want-th match found
  // or the rest handed to the linear matcher, which Result() runs. Else it
  // restarts, and the kernel's next block begins at Next(), where a
  // character begins.
  bool Over() const { return over_; }
  size_t Next() const { return next_; }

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
      last_ = LastOf(pos, candidates);
      return false;
    }
    for (size_t skip = want_ - count_ - 1; skip > 0; --skip) candidates &= candidates - 1;
    count_ = want_;
    last_ = pos + static_cast<size_t>(__builtin_ctz(candidates));
    return over_ = true;
  }

  // A separator whose candidates need not be matches (longer than two bytes,
  // or two equal bytes): match it at each candidate; a match hides the
  // candidates inside it, or restarts the count just past it.
  //
  // The cost of verifying is weighed after each candidate that fails: a
  // match costs no more than the progress it makes.
  Taken Verify(size_t pos, uint32_t candidates, Block block, uint32_t carry) {
    candidates &= ~Below(pos);
    while (candidates) {
      const size_t p = pos + static_cast<size_t>(__builtin_ctz(candidates));
      if (MatchesAt(p)) {
        last_ = p;
        if (++count_ == want_) return {over_ = true, carry};
        next_ = p + sep_.size();
        verified_ = 0;
        const uint32_t below = Below(pos);
        if (restarts_) {
          if (below == ~uint32_t{0}) return {true, carry};
          // The lead-range bytes below next_ left out, a character begins at
          // next_: none is open at the block's start.
          carry = 0;
          candidates = block.hits & ~SecondBytes(block.lead & ~below, carry);
        }
        candidates &= ~below;
      } else if (verified_ > kVerifyFactor * (p - next_ + sep_.size())) {
        handover_ = p;
        return {over_ = true, carry};
      } else {
        candidates &= candidates - 1;
      }
    }
    return {false, carry};
  }

  // Runs the linear matcher from the candidate where the walk handed over.
  // Kept out of line, so that the kernels carry none of its code.
  __attribute__((noinline, cold)) void HandOver() {
    const Matches rest = FindMatchesLinear(text_, plan_, handover_, end_, want_ - count_);
    Counted(rest.count, rest.last);
    handover_ = kNone;
  }

  // Whether the separator stands at p, compared four bytes at a time; one
  // of fewer than four bytes as one word of the text, masked, where the text
  // has four bytes from p. A test that fails adds the bytes it compared, up
  // to the first that differs, to verified_.
  bool MatchesAt(size_t p) {
    const size_t n = sep_.size();
    if (text_.size() - p < n) return false;
    const char *t = text_.data() + p, *s = sep_.data();
    // The first byte that differs is the lowest: x86 reads words
    // little-endian.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the kernels run on x86");
    size_t k = 0;
    for (; n - k >= 4; k += 4) {
      uint32_t a, b;
      std::memcpy(&a, t + k, 4);
      std::memcpy(&b, s + k, 4);
      if (a != b) return Failed(k + static_cast<size_t>(__builtin_ctz(a ^ b)) / 8 + 1);
    }
    if (k < n) {
      if (n < 4 && text_.size() - p >= 4) {
        uint32_t a;
        std::memcpy(&a, t, 4);
        if (const uint32_t differ = (a & shortMask_) ^ short_)
          return Failed(static_cast<size_t>(__builtin_ctz(differ)) / 8 + 1);
      } else {
        for (; k < n; ++k)
          if (t[k] != s[k]) return Failed(k + 1);
      }
    }
    seam::Compared(n);
    return true;
  }

  // A verification that failed after comparing `bytes` bytes.
  bool Failed(size_t bytes) {
    seam::Compared(bytes);
    verified_ += bytes;
    return false;
  }

  // The bits of the block at pos that lie below next_, where no match may begin.
  uint32_t Below(size_t pos) const {
    if (next_ <= pos) return 0;
    return next_ - pos >= kBlock ? ~uint32_t{0} : (uint32_t{1} << (next_ - pos)) - 1;
  }

  std::string_view text_;
  const SeparatorPlan& plan_;
  std::string_view sep_;
  size_t end_, want_;
  size_t next_;  // just past the last match, or the walk's start
  bool exact_;     // every candidate is a match
  bool restarts_;  // a match sends the kernel to a block at next_
  bool over_ = false;
  size_t count_ = 0, last_ = 0;
  size_t verified_ = 0;  // the bytes that failed verifications have compared since next_
  uint32_t short_, shortMask_;  // a separator of fewer than four bytes, as MatchesAt compares it
  static constexpr size_t kNone = SIZE_MAX;
  size_t handover_ = kNone;  // the candidate, a step of the scan, from which the linear matcher goes on
};

}  // namespace walk
}  // namespace fieldtext
