// The Two-Way substring searcher; see twoway.h.
#include "fieldtext/twoway.h"

#include "fieldtext/seam.h"

namespace fieldtext {
namespace {

struct Suffix {
  size_t start;   // where the maximal suffix begins
  size_t period;  // its period
};

// The lexicographically greatest suffix of x, under the byte order or, when
// `reversed`, under the reversed order, with its period. One candidate
// suffix (at `best`) is held against a challenger (at `next`), compared
// byte by byte at offset k: a smaller challenger is dropped together with
// every start that its matching bytes covered; a greater one takes over.
Suffix MaximalSuffix(std::string_view x, bool reversed, size_t& steps) {
  size_t best = 0, next = 1, k = 0, period = 1;
  while (next + k < x.size()) {
    const unsigned char a = static_cast<unsigned char>(x[next + k]);
    const unsigned char b = static_cast<unsigned char>(x[best + k]);
    ++steps;
    if (a == b) {
      if (k + 1 == period) {
        next += period;
        k = 0;
      } else {
        ++k;
      }
    } else if ((a < b) != reversed) {
      next += k + 1;
      k = 0;
      period = next - best;
    } else {
      best = next;
      next = best + 1;
      k = 0;
      period = 1;
    }
  }
  return {best, period};
}

}  // namespace

Factorisation Factorise(std::string_view needle) {
  seam::Factorised();
  Factorisation f{};
  // The later of the two maximal suffixes gives a critical factorisation:
  // the left part is shorter than the needle's period.
  const Suffix byOrder = MaximalSuffix(needle, false, f.steps);
  const Suffix byReversed = MaximalSuffix(needle, true, f.steps);
  const Suffix cut = byOrder.start >= byReversed.start ? byOrder : byReversed;
  f.split = cut.start;
  // The right part's period is the whole needle's when the left part is a
  // suffix of the right part's first period.
  size_t k = 0;
  while (k < f.split && (++f.steps, needle[k] == needle[k + cut.period])) ++k;
  f.periodic = k == f.split;
  if (f.periodic) {
    f.period = cut.period;
  } else {
    // The needle's period exceeds both parts' lengths: no two occurrences
    // lie closer than that.
    const size_t right = needle.size() - f.split;
    f.period = (f.split > right ? f.split : right) + 1;
  }
  return f;
}

TwoWaySearch::TwoWaySearch(std::string_view text, std::string_view needle, const Factorisation& cut)
    : text_(text),
      needle_(needle),
      split_(cut.split),
      period_(cut.period),
      periodic_(cut.periodic),
      steps_(cut.steps) {}

size_t TwoWaySearch::Next(size_t from) {
  if (from < clear_ || from > pos_) {
    pos_ = from;
    memory_ = 0;
    clear_ = from;
  }
  return Resume();
}

size_t TwoWaySearch::Resume() {
  const size_t n = text_.size(), m = needle_.size();
  const char* x = needle_.data();
  size_t pos = pos_, memory = memory_, steps = steps_;
  size_t found = n;
  for (; m <= n && pos <= n - m;) {
    const char* w = text_.data() + pos;
    // The right part, left to right, from past what is known.
    size_t i = split_ > memory ? split_ : memory;
    while (i < m && (++steps, x[i] == w[i])) ++i;
    if (i < m) {
      pos += i - split_ + 1;
      memory = 0;
      continue;
    }
    // The left part, right to left, down to what is known.
    size_t k = split_;
    while (k > memory && (++steps, x[k - 1] == w[k - 1])) --k;
    const bool match = k <= memory;
    const size_t at = pos;
    pos += period_;
    memory = periodic_ ? m - period_ : 0;
    if (match) {
      found = at;
      clear_ = at + 1;
      break;
    }
  }
  pos_ = pos;
  memory_ = memory;
  steps_ = steps;
  return found;
}

}  // namespace fieldtext
