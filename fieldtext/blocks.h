// The one driver of the find kernels (Kernels::find): the steps over the
// text a block at a time, the walk that verifies the candidates and restarts
// the count of character starts, the copies of the text's last bytes,
// counting ahead, and the hand-over to the linear matcher.
//
// A level's kernel file gives, as a struct of static functions of one block
// (a `Level` below), what only its instructions can: the masks of where the
// separator's probe bytes stand, of the lead-range bytes and of the bytes
// from 0x80 up, and the lead starts' arithmetic on its masks. Its find
// kernel is FindMatches<Level> here, which hands each kind of separator to
// its own loop, FindOfKind, compiled with the level's instructions as
// Level::Find: every function below is inlined into that loop.
//
//   struct Level {
//     using Mask = ...;                  // uint32_t or uint64_t
//     static constexpr size_t kBlock;    // the bits of a Mask
//     struct Consts;                     // what every block is compared with
//     template <Kind kind> static Consts Make(const SeparatorPlan& plan);
//     // The places from which the probe bytes stand at their offsets, with
//     // the block's own bytes at `own` and the bytes at each probe byte's
//     // offset from it at `first` and `second`; of one or two bytes, the
//     // separator's bytes at own and own + 1.
//     template <Kind kind> static Mask Hits(const char* own, const char* first, const char* second, const Consts&);
//     // Where all the bytes of a separator matched whole stand.
//     static Mask Whole(const char* own, const Consts&);
//     static Mask High(const char* own);                    // bytes from 0x80 up
//     static Mask High(const char* own, const char* two);   // in either block
//     static Mask Leads(const char* own, const Consts&);    // lead-range bytes
//     static Mask SecondBytes(Mask lead, uint32_t& carry);  // as chars.h's
//     static size_t Ones(Mask mask);                        // the bits set
//     // FindOfKind<Level, kind, restarts, whole> below, compiled with the
//     // level's instructions as a function of its own (not inlined).
//     template <Kind kind, bool restarts, bool whole> static Matches Find(...);
//   };
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "fieldtext/chars.h"
#include "fieldtext/kernels.h"
#include "fieldtext/linear.h"
#include "fieldtext/plan.h"
#include "fieldtext/seam.h"

namespace fieldtext {
namespace blocks {

#define BLOCKS_INLINE __attribute__((always_inline)) inline

// The offset of the lowest and of the highest bit set in a mask (not 0).
BLOCKS_INLINE size_t Lowest(uint32_t mask) { return static_cast<size_t>(__builtin_ctz(mask)); }
BLOCKS_INLINE size_t Lowest(uint64_t mask) { return static_cast<size_t>(__builtin_ctzll(mask)); }
BLOCKS_INLINE size_t Highest(uint32_t mask) { return 31 - static_cast<size_t>(__builtin_clz(mask)); }
BLOCKS_INLINE size_t Highest(uint64_t mask) { return 63 - static_cast<size_t>(__builtin_clzll(mask)); }

// The bits of a block of `Mask` below bit n (n at most the block's size).
template <class Mask>
BLOCKS_INLINE Mask BitsBelow(size_t n) {
  return n >= 8 * sizeof(Mask) ? static_cast<Mask>(~Mask{0}) : static_cast<Mask>((Mask{1} << n) - 1);
}

// The verification of candidates pays while the comparisons that fail take
// at most this many bytes per byte of progress since the last match (or the
// walk's start), with the separator's length as an allowance. A comparison
// that succeeds makes as much progress as it compares, and matches do not
// overlap (there are at most text length / separator length of them), so
// all the comparisons together take a few times the text's length at most.
constexpr size_t kVerifyFactor = 4;

// One block as the walk takes it, for a walk that counts its character
// starts again: its hits, and its lead-range bytes as the count takes them
// (CountedLeads; none in a block without a byte from 0x80 up). Its
// candidates from a given `carry` are hits & ~SecondBytes(lead, carry).
// `whole`: the hits are where the whole separator stands (Level::Whole).
template <class Mask>
struct Block {
  Mask hits, lead;
  bool whole;
};

// The walk of one call of a find kernel, fed the candidates of one block
// after another: the hits where a character begins.
//
// Each candidate that is not known to be a match is verified (MatchesAt).
// When the candidates stop paying, as with "aaaa..." and a separator of
// "a"s and "b"s whose bytes all stand in the text, where candidates match
// far and fail, the walk hands the rest of the text from the current
// candidate to the linear matcher and is over (HandOver, claim 9).
template <class Mask>
class Walk {
 public:
  static constexpr size_t kBlock = 8 * sizeof(Mask);

  // `kind` is plan.kind, and `restarts` and `whole` plan.restarts and
  // plan.whole, which the kernel is compiled for: what they settle is known
  // at compile time.
  BLOCKS_INLINE Walk(Kind kind, bool restarts, bool whole, std::string_view text, const SeparatorPlan& plan,
                     size_t from, size_t end, size_t want)
      : text_(text),
        plan_(plan),
        sep_(plan.sep),
        end_(end < text.size() ? end : text.size()),
        want_(want),
        next_(from),
        exact_(kind == Kind::kTwo ? plan.exact : kind != Kind::kLonger),
        restarts_(kind == Kind::kLonger && restarts),
        whole_(kind == Kind::kLonger && whole),
        word_(plan.word),
        wordMask_(plan.wordMask) {}

  // Where the blocks end: no block is needed at or past this offset.
  size_t end() const { return end_; }

  // Whether every candidate is a match (SeparatorPlan::exact).
  bool exact() const { return exact_; }

  // Whether a verification has failed: from then on, the hits of a
  // separator that the level can match whole (SeparatorPlan::whole) are
  // matched whole, since candidates that fail are likely to be dense; the
  // walk restarts from the first that failed (Verify). Until then, when the
  // candidates are matches, verifying them costs less.
  // A reference, which the driver reads only for a block with hits.
  const bool& Failing() const { return failed_; }

  // What Take tells the driver: whether to leave the block, the walk being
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
  // at least 1. All by value, so that the driver's loop keeps them in
  // registers.
  template <class Level>
  BLOCKS_INLINE Taken Take(size_t pos, Mask candidates, Block<Mask> block, uint32_t carry) {
    if (candidates == 0) return {false, carry};
    if (exact_) return {Exact<Level>(pos, candidates), carry};
    return Verify<Level>(pos, candidates, block, carry);
  }

  // After Take gave true: whether the walk is over, the want-th match found
  // or the rest handed to the linear matcher, which Result() runs. Else it
  // restarts, and the driver's next block begins at Next(), where a
  // character begins.
  bool Over() const { return over_; }
  size_t Next() const { return next_; }

  // Adds n matches, counted elsewhere, the last of them at `last`; n must be
  // below want - the matches so far.
  BLOCKS_INLINE void Counted(size_t n, size_t last) {
    if (n == 0) return;
    count_ += n;
    last_ = last;
  }

  // The walk's matches; when the walk handed over, first those that the
  // linear matcher finds. Called once, after the last block the driver
  // takes: the call of the linear matcher stays out of the driver's loop.
  BLOCKS_INLINE Matches Result() {
    if (__builtin_expect(handover_ != kNone, 0)) {
      const Matches rest = HandOver(text_, plan_, handover_, end_, want_ - count_);
      Counted(rest.count, rest.last);
    }
    return {count_, count_ ? last_ : text_.size()};
  }

 private:
  // Every candidate is a match, and none overlaps.
  template <class Level>
  BLOCKS_INLINE bool Exact(size_t pos, Mask candidates) {
    const size_t n = Level::Ones(candidates);
    if (want_ - count_ > n) {
      count_ += n;
      last_ = pos + Highest(candidates);
      return false;
    }
    for (size_t skip = want_ - count_ - 1; skip > 0; --skip) candidates &= candidates - 1;
    count_ = want_;
    last_ = pos + Lowest(candidates);
    return over_ = true;
  }

  // Claim 3. After a match at m of L bytes the scan's next step is m + L.
  // Where the separator ends in a byte outside the lead ranges, or in an even
  // run of lead-range bytes, m + L begins a character of the count from the
  // walk's start anyway (the run before it is the separator's own even run,
  // after a byte outside the lead ranges or added to the even run before m),
  // so matches leave the count as it is.
  //
  // Claim 4. A separator longer than two bytes that ends in an odd run
  // (SeparatorPlan::restarts) makes the walk count afresh from m + L: every
  // other byte of the run of lead-range bytes that begins there, and after
  // the first byte outside the lead ranges the same places as before, by
  // claim 1. Within the block, Verify recounts the rest with carry 0 and the
  // lead-range bytes below m + L left out; where m + L lies past the block,
  // the driver goes on with a block at Next(), carry 0.
  //
  // Verify matches a separator whose candidates need not be matches (longer
  // than two bytes, or two equal bytes) at each candidate; a match hides the
  // candidates inside it, or restarts the count just past it. The cost of
  // verifying is weighed after each candidate that fails: a match costs no
  // more than the progress it makes.
  //
  // After a match that restarts the count, the byte just past it begins a
  // character whatever the count: a hit there is the next candidate, taken
  // before the block's candidates are counted again, which only a candidate
  // that fails there, or none, calls for. A run of matches one after the
  // other, as in a text of copies of the separator, then costs no count.
  template <class Level>
  BLOCKS_INLINE Taken Verify(size_t pos, Mask candidates, Block<Mask> block, uint32_t carry) {
    candidates &= ~Below(pos);
    while (candidates) {
      size_t p = pos + Lowest(candidates);
      if (block.whole || MatchesAt(p)) {
        last_ = p;
        if (++count_ == want_) return {over_ = true, carry};
        next_ = p + sep_.size();
        verified_ = 0;
        if (!restarts_) {
          candidates &= ~Below(pos);
          continue;
        }
        // The run of matches one after the other from here, each at a hit
        // just past the last, which begins a character whatever the count.
        bool failed = false;  // the hit just past the last match is no match
        for (;;) {
          if (next_ - pos >= kBlock) return {true, carry};
          if (((block.hits >> (next_ - pos)) & 1) == 0) break;
          if (!block.whole && !MatchesAt(next_)) {
            failed = true;
            break;
          }
          last_ = next_;
          if (++count_ == want_) return {over_ = true, carry};
          next_ += sep_.size();
        }
        candidates = Recount<Level>(block, Below(pos), carry) & ~Below(pos);
        if (!failed) continue;
        // next_ is the lowest of the candidates counted again, and it failed.
        p = next_;
      }
      if (__builtin_expect(whole_ & !block.whole, 0)) {
        // The first that failed: the walk restarts from it, a step of the
        // scan (claim 9), where the driver matches the separator whole.
        failed_ = true;
        next_ = p;
        return {true, carry};
      }
      if (verified_ > kVerifyFactor * (p - next_ + sep_.size())) {
        handover_ = p;
        return {over_ = true, carry};
      }
      candidates &= candidates - 1;
    }
    return {false, carry};
  }

  // The candidates of the block counted afresh from next_ (claim 4): the
  // lead-range bytes below it, `below`, left out, a character begins at
  // next_, and none is open at the block's start.
  template <class Level>
  BLOCKS_INLINE Mask Recount(Block<Mask> block, Mask below, uint32_t& carry) const {
    carry = 0;
    return block.hits & ~Level::SecondBytes(block.lead & ~below, carry);
  }

  // Claim 9. A hand-over starts the linear matcher at a candidate that
  // failed, which by claim 1 is a step of the scan after the last match,
  // with the matches still wanted: the linear matcher takes any step as its
  // start, and the plan's factorisation of the separator (Cut).
  //
  // Kept out of line, so that the kernels carry none of its code; a static
  // function, handed what it needs, so that no call takes the walk's
  // address and its members stay in registers.
  __attribute__((noinline, cold)) static Matches HandOver(std::string_view text, const SeparatorPlan& plan, size_t from,
                                                          size_t end, size_t want) {
    return FindMatchesLinear(text, plan, from, end, want);
  }

  // Whether the separator stands at p, compared four bytes at a time; one
  // of fewer than four bytes as one word of the text, masked, where the text
  // has four bytes from p. A comparison that fails adds the bytes it
  // compared, up to the first that differs, to verified_.
  BLOCKS_INLINE bool MatchesAt(size_t p) {
    const std::string_view sep = sep_;
    const size_t n = sep.size();
    if (text_.size() - p < n) return false;
    const char *t = text_.data() + p, *s = sep.data();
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
        if (const uint32_t differ = (a & wordMask_) ^ word_)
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
  BLOCKS_INLINE bool Failed(size_t bytes) {
    seam::Compared(bytes);
    verified_ += bytes;
    return false;
  }

  // The bits of the block at pos that lie below next_, where no match may begin.
  BLOCKS_INLINE Mask Below(size_t pos) const { return next_ <= pos ? 0 : BitsBelow<Mask>(next_ - pos); }

  std::string_view text_;
  const SeparatorPlan& plan_;
  std::string_view sep_;  // plan_.sep, kept here: one load fewer for each verification
  size_t end_, want_;
  size_t next_;          // just past the last match, or the walk's start
  bool exact_;           // every candidate is a match
  bool restarts_;        // a match sends the driver to a block at next_
  bool whole_;           // the level may match the separator whole (SeparatorPlan::whole)
  bool failed_ = false;  // a verification has failed
  bool over_ = false;
  size_t count_ = 0, last_ = 0;
  size_t verified_ = 0;  // the bytes that failed verifications have compared since next_
  static constexpr size_t kNone = SIZE_MAX;
  size_t handover_ = kNone;   // the candidate, a step of the scan, from which the linear matcher goes on
  uint32_t word_, wordMask_;  // plan_.word and plan_.wordMask, kept here as sep_ is
};

// Where a driver counts matches ahead of the walk, it counts at most this
// many bytes at a time (a multiple of every level's block). The chunk that
// holds the wanted match is gone through twice: a smaller chunk makes that
// cheaper, as in the call for a field in the middle of a short text, and
// this one is still long enough for the steps between chunks to cost
// nothing that shows on a long text.
constexpr size_t kChunk = 2048;

// Where the starts of runs of `width` bytes that end at or before `limit`
// stop: such a run may start below the offset returned. Comparing an offset
// with this, rather than working out what is left, keeps a register free.
BLOCKS_INLINE size_t FitStop(size_t limit, size_t width) { return limit >= width ? limit - width + 1 : 0; }

// Where the driver's blocks of `width` bytes that the text holds whole, with
// the `reach` bytes after them (SeparatorPlan::reach), and that end at or
// before `end`, stop.
BLOCKS_INLINE size_t WholeBlocksStop(std::string_view text, size_t end, size_t width, size_t reach) {
  const size_t inText = text.size() > reach ? text.size() - reach : 0;
  return FitStop(end < inText ? end : inText, width);
}

// Claim 8. Copies of the text's last bytes are padded with zero bytes: a
// zero byte is not a lead-range byte, so the count over the text's own
// bytes is unchanged, and it is no separator byte, so no probe stands on it.
//
// TailCopy holds what a block at pos reads where the text does not hold it
// whole: its own bytes and those at the offsets of the probe bytes. When the
// last probe byte (`reach`) lies within a block's length, one copy of two
// blocks holds all of them (`own`, with `first` and `second` pointing into
// it); else each probe byte's block is copied on its own.
template <size_t kBlock>
struct TailCopy {
  BLOCKS_INLINE TailCopy(std::string_view text, size_t pos, const Probes& at, size_t reach) {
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
  alignas(64) char own[2 * kBlock];
  alignas(64) char far[2][kBlock];
  const char *first, *second;

 private:
  static void Copy(char* to, size_t size, std::string_view text, size_t from) {
    std::memset(to, 0, size);
    if (from < text.size()) std::memcpy(to, text.data() + from, text.size() - from < size ? text.size() - from : size);
  }
};

// The candidates of one block, whose own bytes are at `own` and the bytes at
// the probes' offsets at `first` and `second`, from `carry`, and what they
// are made of, for the walk; with `whole`, of a separator of kLonger, the
// hits where the whole separator stands (read only where there are hits). Where no byte is from 0x80 up and
// the block does not start inside a character, every byte begins one.
template <class Level, Kind kind>
BLOCKS_INLINE typename Level::Mask Candidates(const char* own, const char* first, const char* second,
                                              const typename Level::Consts& k, const bool& whole, uint32_t& carry,
                                              Block<typename Level::Mask>& block) {
  using Mask = typename Level::Mask;
  block.hits = Level::template Hits<kind>(own, first, second, k);
  block.whole = kind == Kind::kLonger && block.hits && whole;
  if (block.whole) block.hits &= Level::Whole(own, k);
  block.lead = CountedLeads<kind>(Mask{0}, block.hits);
  if ((carry | Level::High(own)) == 0) {
    carry = PlainCarry<kind>(block.hits);
    return block.hits;
  }
  block.lead = CountedLeads<kind>(Level::Leads(own, k), block.hits);
  return block.hits & ~Level::SecondBytes(block.lead, carry);
}

// Claim 6. Counting ahead serves only exact separators, whose matches never
// restart the count (claims 3 and 5), so the carry passes from block to
// block as the candidates alone set it. The chunk that holds the want-th
// match, and the last chunk with matches, are gone through again from the
// carry saved at their start, which gives the same masks.
//
// CountAhead counts, for a walk whose every candidate is a match, when it
// wants more than one match and has more than one block to go from `pos` to
// `stop`, the matches a chunk at a time (a block first, each chunk twice the
// last, up to kChunk) without looking out for the want-th. The chunk that
// holds it is gone through again a block at a time, up to the block that
// holds it, which the walk then takes. When there is no want-th match, the
// last chunk that had matches is gone through again for the last of them.
// (Over a single block, counting ahead would go through it three times.) On
// return `pos` and `carry` are where the walk goes on, and `w` holds the
// matches counted before it.
constexpr bool kNever = false;

template <class Level, Kind kind>
BLOCKS_INLINE typename Level::Mask CandidatesAt(const char* own, const Probes& at, const typename Level::Consts& k,
                                                uint32_t& carry) {
  Block<typename Level::Mask> block;
  return Candidates<Level, kind>(own, own + at.first, own + at.second, k, kNever, carry, block);
}

// The matches of the two blocks at own and own + Level::kBlock from
// `carry`, as CountAhead counts them: one test of both blocks finds where
// neither holds a byte from 0x80 up and no character is open at the first's
// start, as in most of a plain text, and a loop over pairs takes half the
// steps of one over blocks.
template <class Level, Kind kind>
BLOCKS_INLINE size_t PairOnes(const char* own, const Probes& at, const typename Level::Consts& k, uint32_t& carry) {
  using Mask = typename Level::Mask;
  const char* two = own + Level::kBlock;
  const Mask a = Level::template Hits<kind>(own, own + at.first, own + at.second, k);
  const Mask b = Level::template Hits<kind>(two, two + at.first, two + at.second, k);
  if ((carry | Level::High(own, two)) == 0) {
    carry = PlainCarry<kind>(b);
    return Level::Ones(a) + Level::Ones(b);
  }
  const Mask first = a & ~Level::SecondBytes(CountedLeads<kind>(Level::Leads(own, k), a), carry);
  const Mask second = b & ~Level::SecondBytes(CountedLeads<kind>(Level::Leads(two, k), b), carry);
  return Level::Ones(first) + Level::Ones(second);
}

// Whether neither of the two blocks at own and own + Level::kBlock has a
// hit; if so, `carry` is carried on past both, as Candidates carries it. A
// block without hits has no candidates, whatever the carry, and leaves the
// carry that its lead-range bytes alone set.
template <class Level, Kind kind>
BLOCKS_INLINE bool PairWithoutHits(const char* own, const Probes& at, const typename Level::Consts& k,
                                   uint32_t& carry) {
  using Mask = typename Level::Mask;
  const char* two = own + Level::kBlock;
  const Mask a = Level::template Hits<kind>(own, own + at.first, own + at.second, k);
  const Mask b = Level::template Hits<kind>(two, two + at.first, two + at.second, k);
  if (a | b) return false;
  if ((carry | Level::High(own, two)) == 0) return true;  // PlainCarry of no hits: 0
  Level::SecondBytes(CountedLeads<kind>(Level::Leads(own, k), Mask{0}), carry);
  Level::SecondBytes(CountedLeads<kind>(Level::Leads(two, k), Mask{0}), carry);
  return true;
}

template <class Level, Kind kind>
BLOCKS_INLINE void CountAhead(Walk<typename Level::Mask>& w, const char* bytes, const Probes& at,
                              const typename Level::Consts& k, size_t want, size_t stop, size_t& pos, uint32_t& carry) {
  using Mask = typename Level::Mask;
  constexpr size_t width = Level::kBlock;
  if (!w.exact() || want <= 1 || stop - pos <= width) return;
  size_t count = 0, lastChunk = SIZE_MAX, lastChunkEnd = 0, last = 0;
  uint32_t lastChunkCarry = 0;
  for (size_t chunk = width; pos < stop; chunk = chunk < kChunk ? 2 * chunk : chunk) {
    const size_t chunkEnd = stop - pos > chunk ? pos + chunk : stop;
    const size_t pairsEnd = chunkEnd - width;  // pairs start below it; chunkEnd is at least pos + width
    uint32_t next = carry;
    size_t n = 0, p = pos;
    // Of one byte, whose pairs take the fewest instructions, two pairs a
    // step, so that the loop's own steps weigh less on them. (One after the
    // other: the second takes the carry that the first leaves.)
    if (OneByte(kind)) {
      for (; p + 2 * width < pairsEnd; p += 4 * width) {
        n += PairOnes<Level, kind>(bytes + p, at, k, next);
        n += PairOnes<Level, kind>(bytes + p + 2 * width, at, k, next);
      }
    }
    for (; p < pairsEnd; p += 2 * width) n += PairOnes<Level, kind>(bytes + p, at, k, next);
    for (; p < chunkEnd; p += width) n += Level::Ones(CandidatesAt<Level, kind>(bytes + p, at, k, next));
    if (want - count <= n) {
      // The chunk again, a pair of blocks at a time up to the pair that
      // holds the want-th match, then a block at a time.
      for (; pos < pairsEnd; pos += 2 * width) {
        uint32_t after = carry;
        const size_t m = PairOnes<Level, kind>(bytes + pos, at, k, after);
        if (want - count <= m) break;
        carry = after;
        count += m;
      }
      for (;; pos += width) {
        uint32_t after = carry;
        const size_t m = Level::Ones(CandidatesAt<Level, kind>(bytes + pos, at, k, after));
        if (want - count <= m) break;
        carry = after;
        count += m;
      }
      lastChunk = SIZE_MAX;  // the want-th match, which the walk finds, is the last
      break;
    }
    if (n) {
      lastChunk = pos;
      lastChunkEnd = p;
      lastChunkCarry = carry;
    }
    count += n;
    carry = next;
    pos = p;
  }
  if (lastChunk != SIZE_MAX) {
    for (size_t p = lastChunk; p < lastChunkEnd; p += width)
      if (const Mask mask = CandidatesAt<Level, kind>(bytes + p, at, k, lastChunkCarry)) last = p + Highest(mask);
  }
  w.Counted(count, last);
}

// The find kernel for a separator of `kind`: counting ahead where it
// serves, then the walk, a block at a time, until the walk is over. A block
// that the text does not hold whole is read from a copy (TailCopy).
template <class Level, Kind kind, bool restarts = false, bool whole = false>
BLOCKS_INLINE Matches FindOfKind(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end,
                                 size_t want) {
  using Mask = typename Level::Mask;
  constexpr size_t width = Level::kBlock;
  Walk<Mask> w(kind, restarts, whole, text, plan, from, end, want);
  if (want == 0 || from >= w.end()) return w.Result();
  const char* bytes = text.data();
  const typename Level::Consts k = Level::template Make<kind>(plan);
  const Probes at = ProbesOf<kind>(plan);
  const size_t reach = ReachOf<kind>(plan);
  const size_t stop = WholeBlocksStop(text, w.end(), width, reach);
  const size_t pairStop = stop > width ? stop - width : 0;  // where pairs of such blocks stop
  // Whether the hits are matched whole: once a verification has failed.
  const bool& matchWhole = kind == Kind::kLonger && whole ? w.Failing() : kNever;
  uint32_t carry = 0;  // no character open at the first block's start
  size_t pos = from;
  CountAhead<Level, kind>(w, bytes, at, k, want, stop, pos, carry);
  while (pos < w.end()) {
    Block<Mask> block;
    Mask found;
    Mask inEnd = static_cast<Mask>(~Mask{0});
    if (pos < stop) {
      // The blocks without candidates, in a loop of their own: after one
      // block without any, pairs of blocks without hits are passed over two
      // at a time, as in a text without the separator.
      for (;;) {
        const char* own = bytes + pos;
        found = Candidates<Level, kind>(own, own + at.first, own + at.second, k, matchWhole, carry, block);
        if (found != 0) break;
        pos += width;
        while (pos < pairStop && PairWithoutHits<Level, kind>(bytes + pos, at, k, carry)) pos += 2 * width;
        if (pos >= stop) break;
      }
      if (found == 0) continue;
    } else {
      inEnd = BitsBelow<Mask>(w.end() - pos);
      const TailCopy<width> copy(text, pos, at, reach);
      found = Candidates<Level, kind>(copy.own, copy.first, copy.second, k, matchWhole, carry, block);
      block.hits &= inEnd;
    }
    const typename Walk<Mask>::Taken taken = w.template Take<Level>(pos, found & inEnd, block, carry);
    carry = taken.carry;
    if (!taken.leave) {
      pos += width;
      continue;
    }
    if (w.Over()) break;
    pos = w.Next();
    carry = 0;  // a character begins at Next() (claim 4)
  }
  return w.Result();
}

// The find kernel of a level (Kernels::find), for the plan's kind, which
// each of its loops is compiled for; of kLonger, a loop for each way of
// plan.restarts and plan.whole, so that the verification of a separator
// carries none of the code of what it does not do. Each loop is a function
// of its own (Level::Find): a call then sets up, and keeps in registers,
// only what its kind needs, which is much of the time of the short calls
// that a loop over fields makes. This dispatch is out of line too, and
// compiled without the level's instructions, which it needs none of: each
// of its cases is then a jump to the loop, with no copy of the result.
template <class Level>
__attribute__((noinline)) Matches FindMatches(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end,
                                              size_t want) {
  switch (plan.kind) {
    case Kind::kNowhere: return {0, text.size()};
    case Kind::kOne: return Level::template Find<Kind::kOne, false, false>(text, plan, from, end, want);
    case Kind::kOneLead: return Level::template Find<Kind::kOneLead, false, false>(text, plan, from, end, want);
    case Kind::kTwo: return Level::template Find<Kind::kTwo, false, false>(text, plan, from, end, want);
    case Kind::kJoined: return Level::template Find<Kind::kJoined, false, false>(text, plan, from, end, want);
    case Kind::kLonger: break;
  }
  if (plan.restarts) {
    if (plan.whole) return Level::template Find<Kind::kLonger, true, true>(text, plan, from, end, want);
    return Level::template Find<Kind::kLonger, true, false>(text, plan, from, end, want);
  }
  if (plan.whole) return Level::template Find<Kind::kLonger, false, true>(text, plan, from, end, want);
  return Level::template Find<Kind::kLonger, false, false>(text, plan, from, end, want);
}

#undef BLOCKS_INLINE

}  // namespace blocks
}  // namespace fieldtext
