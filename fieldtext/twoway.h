// A substring searcher whose work is linear in text plus needle, whatever
// the two hold: the Two-Way algorithm of Crochemore and Perrin. It needs no
// table and no storage beyond a few words, and it reports the occurrences of
// the needle one after another from a state that the next search resumes.
//
// The needle is cut once into a left and a right part at a critical
// position, found as the later of its two maximal suffixes (one under the
// byte order, one under the reversed order). A window of the text is tested
// right part first, left to right, then left part, right to left. A mismatch
// in the right part shifts the window past the bytes that matched there; a
// full match shifts it by the needle's period. When the left part is a
// suffix of the right part's first period (a periodic needle, such as "aaa"
// or "abab"), the window after a full match keeps its first m - period bytes
// as known, and neither part compares them again.
//
// Bytes in, offsets out: it knows nothing of characters or separators.
#pragma once

#include <cstddef>
#include <string_view>

namespace fieldtext {

// A needle's critical factorisation: where its right part begins, the
// shift after a full match, and whether a full match leaves bytes known.
// Made once per needle (SeparatorPlan holds a separator's), at most a few
// comparisons per needle byte, which `steps` gives.
struct Factorisation {
  size_t split;
  size_t period;
  bool periodic;
  size_t steps;
};
Factorisation Factorise(std::string_view needle);

class TwoWaySearch {
 public:
  // Prepares a search for `needle` (not empty) in `text`, with the needle's
  // factorisation `cut`.
  TwoWaySearch(std::string_view text, std::string_view needle, const Factorisation& cut);
  // The same, factorising the needle first.
  TwoWaySearch(std::string_view text, std::string_view needle) : TwoWaySearch(text, needle, Factorise(needle)) {}

  // The first occurrence that begins at or after `from`, or text.size() when
  // there is none. A call that goes on from the last occurrence (from at most
  // that occurrence + its shift, for instance just past its first byte)
  // resumes the state that found it, so a run of such calls does linear work
  // over the whole text; a call from further on starts afresh at `from`.
  size_t Next(size_t from);

  // The byte comparisons made so far, factorisation included.
  size_t steps() const { return steps_; }

 private:
  size_t Resume();

  std::string_view text_, needle_;
  size_t split_;       // Factorisation::split
  size_t period_;      // Factorisation::period
  bool periodic_;      // Factorisation::periodic
  size_t pos_ = 0;     // the window that Resume tests next
  size_t memory_ = 0;  // the bytes at the start of that window known to match
  size_t clear_ = 0;   // no occurrence begins in [clear_, pos_)
  size_t steps_ = 0;
};

}  // namespace fieldtext
