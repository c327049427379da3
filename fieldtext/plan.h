// What the kernels need to know of a separator, worked out once per query:
// its kind, which the kernels are compiled for, how its candidates are
// taken, and which two of its bytes the vector kernels probe for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fieldtext/twoway.h"

namespace fieldtext {

inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The kinds of separator that the kernels are compiled for.
enum class Kind {
  kNowhere,  // empty, or longer than the text: it matches nowhere
  kOne,      // one byte outside the lead ranges
  kOneLead,  // one lead-range byte, taken for a byte outside the lead ranges
  kTwo,      // two bytes probed where they stand, other than kJoined
  kJoined,   // a byte outside the lead ranges, then a lead-range byte: each
             // place where it stands is taken for one character
  kLonger,   // three bytes or more
};

constexpr bool OneByte(Kind kind) { return kind == Kind::kOne || kind == Kind::kOneLead; }

// The offsets in the separator of the two bytes that a vector kernel looks
// for at their offsets from each place of a block (the first alone for a
// separator of one byte): a separator's two bytes as they stand; of a longer
// one its rarest byte and its rarest byte of another value (or, when it has
// one value only, another place), the lower offset first.
struct Probes {
  size_t first, second;
};

struct SeparatorPlan {
  // The plan of `separator` for a text of `textSize` bytes. A separator that is
  // empty, or longer than the text, is kNowhere, and nothing more is worked
  // out. Not explicit: a kernel may be handed a separator as it stands,
  // which is then planned for a text of any length.
  SeparatorPlan(std::string_view separator, size_t textSize = SIZE_MAX) : sep(separator) {
    if (sep.empty() || sep.size() > textSize) return;
    if (sep.size() > 2) {
      PlanLonger();
      return;
    }
    const bool lead0 = IsLeadByte(static_cast<unsigned char>(sep[0]));
    if (sep.size() == 1) {
      kind = lead0 ? Kind::kOneLead : Kind::kOne;
      exact = counted = true;
      return;
    }
    // Of two bytes, only a byte outside the lead ranges and a lead-range
    // byte ends in an odd run.
    kind = !lead0 && IsLeadByte(static_cast<unsigned char>(sep[1])) ? Kind::kJoined : Kind::kTwo;
    exact = sep[0] != sep[1];
    counted = exact && kind == Kind::kTwo;
    reach = 1;
    if (!exact) {
      word = static_cast<unsigned char>(sep[0]) * 0x101u;
      wordMask = 0xFFFF;
    }
  }

  std::string_view sep;
  Kind kind = Kind::kNowhere;
  // Every candidate is a match: one byte, or two different bytes (two
  // candidates of those never overlap: the byte after the first would have
  // to be both of them).
  bool exact = false;
  // The separator is longer than two bytes and ends in an odd run of
  // lead-range bytes: after a match the walk counts the character starts
  // afresh from the byte after it (chars.h, claim 4).
  bool restarts = false;
  // Kernels::count and Kernels::countToZero serve it: exact, and not kJoined
  // (whose matches the find kernels count ahead instead).
  bool counted = false;
  Probes probes = {0, 1};
  // A separator of 3 to kWhole bytes, which the vector kernels match by
  // masks of all its bytes at once wherever its probes stand: every
  // candidate is then an occurrence, and none needs to be verified byte by
  // byte, however dense the candidates.
  static constexpr size_t kWhole = 16;
  bool whole = false;
  // The offset of the last byte that a block's probes read, from each place:
  // how far past a block it reads (of a separator matched whole, its last).
  size_t reach = 0;
  // A separator that the walk verifies and that is shorter than four bytes:
  // its bytes as the low bytes of a word, and the mask of those bytes.
  uint32_t word = 0, wordMask = 0;

  // The separator's Two-Way factorisation, for every linear search of the
  // query (linear.h): made at the first of them, kept for the others. A
  // query that needs no linear search, or whose separator cannot fit in the
  // text, makes none.
  const Factorisation& Cut() const {
    if (cut_.period == 0) cut_ = Factorise(sep);  // a period is at least 1
    return cut_;
  }

 private:
  void PlanLonger();

  mutable Factorisation cut_{};
};

// The plan's probes and reach for a kernel compiled for `kind`: constants
// where the kind fixes them, so that the kernel's code is folded for them.
template <Kind kind>
constexpr Probes ProbesOf(const SeparatorPlan& plan) {
  return kind == Kind::kLonger ? plan.probes : Probes{0, 1};
}
template <Kind kind>
constexpr size_t ReachOf(const SeparatorPlan& plan) {
  return kind == Kind::kLonger ? plan.reach : OneByte(kind) ? 0 : 1;
}

}  // namespace fieldtext
