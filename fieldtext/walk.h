// What the vector kernels of the field scanner share: plain integer code on
// the bit masks of one block of 32 bytes (bit i stands for the block's byte
// i). The kernels make the masks with vector instructions and hand them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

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

// The bytes that the walks' verifications compare, added up over all walks,
// in the build of the core that the tests of the walk's work link
// (FIELDTEXT_COUNT_WALK); the plug-ins' core counts nothing.
#if defined(FIELDTEXT_COUNT_WALK)
inline size_t comparedBytes = 0;
inline void Compared(size_t n) { comparedBytes += n; }
#else
inline void Compared(size_t) {}
#endif

// kernel(kind) for the plan's kind (not kNowhere), where `kind` is a
// std::integral_constant of it: the entry of a find kernel, compiled for
// each kind. Inlined into the kernel's entry, so that `kernel`, compiled with
// the kernel's instructions, is inlined too and the call goes straight to
// the kernel.
template <class Kernel>
__attribute__((always_inline)) inline Matches ForKind(Kind kind, Kernel kernel) {
  switch (kind) {
    case Kind::kOne: return kernel(std::integral_constant<Kind, Kind::kOne>{});
    case Kind::kOneLead: return kernel(std::integral_constant<Kind, Kind::kOneLead>{});
    case Kind::kTwo: return kernel(std::integral_constant<Kind, Kind::kTwo>{});
    case Kind::kJoined: return kernel(std::integral_constant<Kind, Kind::kJoined>{});
    case Kind::kNowhere:
    case Kind::kLonger: break;
  }
  return kernel(std::integral_constant<Kind, Kind::kLonger>{});
}

// The same for a counting kernel, of a separator that has one
// (SeparatorPlan::counted): one byte, or two probed where they stand.
template <class Kernel>
__attribute__((always_inline)) inline size_t ForCountingKind(Kind kind, Kernel kernel) {
  if (kind == Kind::kTwo) return kernel(std::integral_constant<Kind, Kind::kTwo>{});
  if (kind == Kind::kOneLead) return kernel(std::integral_constant<Kind, Kind::kOneLead>{});
  return kernel(std::integral_constant<Kind, Kind::kOne>{});
}

// The lead-range bytes `lead` of a block as the count of character starts
// takes them (kernels.h), with `tested` where the separator stands: a
// one-byte separator's places as bytes outside the lead ranges, and the
// first byte of each place of a separator that JoinsPair as a lead-range
// byte.
template <Kind kind>
inline uint32_t CountedLeads(uint32_t lead, uint32_t tested) {
  if (kind == Kind::kOneLead) return lead & ~tested;
  return kind == Kind::kJoined ? lead | tested : lead;
}

// What a block without a byte from 0x80 up, which does not begin inside a
// character, leaves open at its end: for a separator that JoinsPair, the
// first byte of its place as the block's last byte.
template <Kind kind>
inline uint32_t PlainCarry(uint32_t tested) {
  return kind == Kind::kJoined ? tested >> 31 : 0;
}

// One block as a find kernel reads it, for a walk that counts its character
// starts again: where the separator's tested bytes stand at their offsets
// from each place, and the block's lead-range bytes as the count takes them
// (CountedLeads; none in a block without a byte from 0x80 up). Its
// candidates from a character open at its start or not, `carry`, are then
// tested & ~SecondBytes(lead, carry).
struct Block {
  uint32_t tested, lead;
};

// Two blocks one after the other, as a find kernel that reads them together
// gives them to the walk: each Block, and the character left open at the
// first one's end.
struct Pair {
  Block a, b;
  uint32_t mid;
};

// The walk of one call of a find kernel (Kernels::find), fed the candidates
// of one block after another: the places where a character begins and the
// separator's tested bytes (TestedBytes) stand at their offsets from it.
//
// Each candidate that is not known to be a match is verified (MatchesAt).
// When the candidates stop paying, as with "aaaa..." and a separator of
// "a"s and "b"s whose bytes all stand in the text, where candidates match
// far and fail, the walk hands the rest of the text from the current
// candidate, which is a step of the scan, to the linear matcher and is over.
//
// After a match of a separator that RestartsAfterMatch, the walk counts the
// character starts afresh from the step after the match, Next(): within the
// block, from its tested and lead-range bytes, or, when Next() lies past the
// block, by having the kernel go on with a block at Next(), with no
// character open there.
class Walk {
 public:
  // `kind` is KindOf(sep), which the kernel is compiled for: what it settles
  // is not worked out again on each call.
  Walk(Kind kind, std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want)
      : text_(text),
        sep_(plan.sep),
        end_(end < text.size() ? end : text.size()),
        want_(want),
        next_(from),
        exact_(kind == Kind::kTwo ? plan.exact : kind != Kind::kLonger),
        restarts_(kind == Kind::kLonger && plan.restarts) {}

  // Where the blocks end: no block is needed at or past this offset.
  size_t end() const { return end_; }

  // Whether every candidate is a match (ExactCandidates).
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
    return Longer(pos, candidates, block, carry);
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

  // Any other separator: match it at each candidate; a match hides the
  // candidates inside it, or restarts the walk just past it.
  //
  // The cost of verifying is weighed after each candidate that fails: a
  // match costs no more than the progress it makes.
  Taken Longer(size_t pos, uint32_t candidates, Block block, uint32_t carry) {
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
          // The lead-range bytes below next_ left out, next_ begins a character.
          carry = 0;
          candidates = block.tested & ~SecondBytes(block.lead & ~below, carry);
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
    const Matches rest = FindMatchesLinear(text_, sep_, handover_, end_, want_ - count_);
    Counted(rest.count, rest.last);
    handover_ = kNone;
  }

  // Whether the separator stands at p, compared four bytes at a time. A test
  // that fails adds the bytes it compared, up to the first that differs, to
  // verified_.
  bool MatchesAt(size_t p) {
    const size_t n = sep_.size();
    if (text_.size() - p < n) return false;
    const char *t = text_.data() + p, *s = sep_.data();
    size_t k = 0;
    for (; n - k >= 4; k += 4) {
      uint32_t a, b;
      std::memcpy(&a, t + k, 4);
      std::memcpy(&b, s + k, 4);
      if (a != b) {
        // The first byte that differs is the lowest: x86 reads words
        // little-endian.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the kernels run on x86");
        return Failed(k + static_cast<size_t>(__builtin_ctz(a ^ b)) / 8 + 1);
      }
    }
    for (; k < n; ++k)
      if (t[k] != s[k]) return Failed(k + 1);
    Compared(n);
    return true;
  }

  // A verification that failed after comparing `bytes` bytes.
  bool Failed(size_t bytes) {
    Compared(bytes);
    verified_ += bytes;
    return false;
  }

  // The bits of the block at pos that lie below next_, where no match may begin.
  uint32_t Below(size_t pos) const {
    if (next_ <= pos) return 0;
    return next_ - pos >= kBlock ? ~uint32_t{0} : (uint32_t{1} << (next_ - pos)) - 1;
  }

  std::string_view text_, sep_;
  size_t end_, want_;
  size_t next_;  // just past the last match, or the walk's start
  bool exact_;     // every candidate is a match
  bool restarts_;  // a match sends the kernel to a block at next_
  bool over_ = false;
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
// bytes and the `reach` bytes after them (the offset of the last tested
// byte).
inline bool WholeBlock(std::string_view text, size_t pos, size_t reach) { return text.size() - pos >= kBlock + reach; }

// What a find kernel's block at pos reads where the text does not hold it
// whole: its own bytes and those at the offsets of the tested bytes, copied
// with zero bytes after the text's last, which are neither lead bytes nor
// separator bytes. When the last tested byte (`reach`) lies within a block's
// length, one copy of 64 bytes holds all of them (`own`, with `first` and
// `second` pointing into it); else each tested byte's 32 bytes are copied
// on their own.
struct TailCopy {
  TailCopy(std::string_view text, size_t pos, const Probes& at, size_t reach) {
    Copy(own, sizeof own, text, pos);
    if (reach < kBlock) {
      first = own + at.first;
      second = own + at.second;
      return;
    }
    Copy(far[0], kBlock, text, pos + at.first);
    Copy(far[1], kBlock, text, pos + at.second);
    first = far[0];
    second = far[1];
  }
  alignas(kBlock) char own[2 * kBlock];
  alignas(kBlock) char far[2][kBlock];
  const char *first, *second;

 private:
  static void Copy(char* to, size_t size, std::string_view text, size_t from) {
    std::memset(to, 0, size);
    if (from < text.size()) std::memcpy(to, text.data() + from, text.size() - from < size ? text.size() - from : size);
  }
};

// Where a find kernel's steps of `width` bytes that the text holds whole (as
// WholeBlock says), and that end at or before `end`, stop.
template <size_t width>
inline size_t WholeStepsStop(std::string_view text, size_t end, size_t reach) {
  const size_t inText = text.size() > reach ? text.size() - reach : 0;
  return WholeBlocksStop(end < inText ? end : inText, width);
}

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

// The walk of a find kernel (Kernels::find) from `pos`, where `carry` says
// whether a character is open, until the walk is over.
// candidates(own, first, second, carry, block) gives the candidates of the
// block whose own 32 bytes are at `own`, with the 32 bytes at each tested
// byte's offset from it at `first` and `second`, and fills `block`; `reach`
// is the offset of the last tested byte. A block that the text does not
// hold whole is read from a copy (TailCopy). With `pairs`, pairs(at, carry,
// pair) gives the candidates of the two whole blocks at `at` as one mask, as
// CountAhead takes them, and fills `pair`; the walk then goes two blocks at a
// time, and a block at a time only where the text or end() leaves less than
// two whole blocks. Inlined into the kernel, so that the kernel's functions
// are compiled with its instructions.
template <class Candidates, class Pairs = std::nullptr_t>
__attribute__((always_inline)) inline Matches WalkBlocks(Walk& w, std::string_view text, size_t pos, uint32_t carry,
                                                         const Probes& at, size_t reach, Candidates candidates,
                                                         Pairs pairs = nullptr) {
  const char* bytes = text.data();
  const size_t stop = WholeStepsStop<kBlock>(text, w.end(), reach);
  while (pos < w.end()) {
    Walk::Taken taken;
    size_t step = kBlock;
    if constexpr (!std::is_same_v<Pairs, std::nullptr_t>) {
      Pair pair;
      uint64_t found = 0;
      while (pos + kBlock < stop && (found = pairs(pos, carry, &pair)) == 0) pos += 2 * kBlock;
      if (found) {
        // The first block's candidates are taken with the character open
        // at its end; when a match there restarts the count, the second
        // block's candidates are counted again from the one it leaves.
        taken = w.Take(pos, static_cast<uint32_t>(found), pair.a, pair.mid);
        if (!taken.leave) {
          uint32_t second = static_cast<uint32_t>(found >> 32);
          if (taken.carry != pair.mid) {
            carry = taken.carry;
            second = pair.b.tested & ~SecondBytes(pair.b.lead, carry);
          }
          taken = w.Take(pos + kBlock, second, pair.b, carry);
        }
        step = 2 * kBlock;
      }
      if (pos >= w.end()) break;
    }
    if (step == kBlock) {
      uint32_t found, inEnd = ~uint32_t{0};
      Block block;
      if (pos >= stop) inEnd = BelowEnd(pos, w.end());
      if (pos < stop || WholeBlock(text, pos, reach)) {
        found = candidates(bytes + pos, bytes + pos + at.first, bytes + pos + at.second, carry, block);
      } else {
        const TailCopy copy(text, pos, at, reach);
        found = candidates(copy.own, copy.first, copy.second, carry, block);
      }
      block.tested &= inEnd;
      taken = w.Take(pos, found & inEnd, block, carry);
    }
    carry = taken.carry;
    if (!taken.leave) {
      pos += step;
      continue;
    }
    if (w.Over()) break;
    pos = w.Next();
    carry = 0;
  }
  return w.Result();
}

}  // namespace walk
}  // namespace fieldtext
