// The block driver that the find kernels share: the steps of a kernel
// over the text, the copies of the text's last bytes, and counting ahead.
// The kernels make each block's candidates with their own instructions and
// hand them to the walk (walk.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "fieldtext/chars.h"
#include "fieldtext/plan.h"
#include "fieldtext/walk.h"

namespace fieldtext {
namespace walk {

// Where a kernel counts matches ahead of the walk, it counts at most this
// many bytes at a time (a multiple of every kernel's step).
constexpr size_t kChunk = 4096;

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

// Where the starts of runs of `width` bytes that end at or before `limit`
// stop: such a run may start below the offset returned. Comparing an offset
// with this, rather than working out what is left, keeps a register free.
inline size_t FitStop(size_t limit, size_t width) { return limit >= width ? limit - width + 1 : 0; }

// Whether the text holds what a find kernel's block at pos reads: its own
// bytes and the `reach` bytes after them (SeparatorPlan::reach).
inline bool WholeBlock(std::string_view text, size_t pos, size_t reach) { return text.size() - pos >= kBlock + reach; }

// What a find kernel's block at pos reads where the text does not hold it
// whole: its own bytes and those at the offsets of the probe bytes, copied
// with zero bytes after the text's last, which are neither lead bytes nor
// separator bytes (chars.h, claim 8). When the last probe byte (`reach`)
// lies within a block's length, one copy of 64 bytes holds all of them
// (`own`, with `first` and `second` pointing into it); else each probe
// byte's 32 bytes are copied on their own.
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
  return FitStop(end < inText ? end : inText, width);
}

// Counting ahead, for a find kernel whose every candidate is a match, when
// it wants more than one match and has more than one step of `width` bytes
// to go from `pos` to `stop`: the matches are counted a chunk at a time (a
// step first, each chunk twice the last, up to kChunk) without looking out
// for the want-th. The chunk that holds it is gone through again a step at a
// time, up to the step that holds it, which the kernel's walk then takes.
// When there is no want-th match, the last chunk that had matches is gone
// through again for the last of them, each from the carry saved at its
// start (chars.h, claim 6). (Over a single step, counting ahead would go
// through it three times.)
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
// block whose own 32 bytes are at `own`, with the 32 bytes at each probe
// byte's offset from it at `first` and `second`, and fills `block`. A block
// that the text does not
// hold whole is read from a copy (TailCopy). With `pairs`, pairs(at, carry,
// pair) gives the candidates of the two whole blocks at `at` as one mask, as
// CountAhead takes them, and fills `pair`; the walk then goes two blocks at a
// time, and a block at a time only where the text or end() leaves less than
// two whole blocks. Inlined into the kernel, so that the kernel's functions
// are compiled with its instructions.
template <Kind kind, class Candidates, class Pairs = std::nullptr_t>
__attribute__((always_inline)) inline Matches WalkBlocks(Walk& w, std::string_view text, size_t pos, uint32_t carry,
                                                         const SeparatorPlan& plan, Candidates candidates,
                                                         Pairs pairs = nullptr) {
  const char* bytes = text.data();
  const Probes at = ProbesOf<kind>(plan);
  const size_t reach = ReachOf<kind>(plan);
  const size_t stop = WholeStepsStop<kBlock>(text, w.end(), reach);
  while (pos < w.end()) {
    Walk::Taken taken;
    size_t step = kBlock;
    if constexpr (!std::is_same_v<Pairs, std::nullptr_t>) {
      Pair pair;
      uint64_t found = 0;
      while (pos + kBlock < stop && (found = pairs(pos, carry, &pair)) == 0) pos += 2 * kBlock;
      if (found) {
        // The first block's candidates are taken with the carry at its end;
        // when a match there restarts the count and leaves another carry,
        // the second block's candidates are made again from it (chars.h,
        // claim 7).
        taken = w.Take(pos, static_cast<uint32_t>(found), pair.a, pair.mid);
        if (!taken.leave) {
          uint32_t second = static_cast<uint32_t>(found >> 32);
          if (taken.carry != pair.mid) {
            carry = taken.carry;
            second = pair.b.hits & ~SecondBytes(pair.b.lead, carry);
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
      block.hits &= inEnd;
      taken = w.Take(pos, found & inEnd, block, carry);
    }
    carry = taken.carry;
    if (!taken.leave) {
      pos += step;
      continue;
    }
    if (w.Over()) break;
    pos = w.Next();
    carry = 0;  // a character begins at Next() (chars.h, claim 4)
  }
  return w.Result();
}

}  // namespace walk
}  // namespace fieldtext
