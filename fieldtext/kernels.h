// The field scanner's kernels, and the one place that picks them.
//
// A kernel walks a text from a step start to find the matches of a
// separator, exactly as the scan of fields.h finds them. The scalar kernels
// (scalar.cpp) are that scan step by step: the reference that every other
// kernel agrees with. Every kernel's work is linear in text plus separator:
// a long separator, or candidates that cost more to verify than they advance,
// go to the linear matcher of linear.h.
//
// The vector kernels (sse2.cpp, avx2.cpp) serve every separator that ends
// in an even number of lead-range bytes (none included). The byte after a
// byte outside the lead ranges always begins a character (that byte either
// is a character or ends one), so a position begins a character of the text
// exactly when the run of lead-range bytes just before it has even length.
// The scan steps from character start to character start and, after a
// match, resumes just past it; for such a separator that is a character
// start of the text too: the bytes just before it are the separator's own
// even trailing run, or, for a separator of lead-range bytes only, that run
// added to the even run before the match. So the scan's steps are the
// character starts of the whole text, and the kernels find, 32 bytes at a
// time, the separator's first two bytes at character starts, and match the
// separator there, left to right without overlap. A separator that ends in
// an odd number of lead-range bytes takes the scalar kernels at every level.
#pragma once

#include <cstddef>
#include <string_view>

#include "simd/cpu.h"

namespace fieldtext {

inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// What a walk over the text finds.
struct Matches {
  size_t count;  // separator matches found
  size_t last;   // offset of the last of them; text.size() when there is none
};

// The kernels of one level: one row of the kernel table.
struct Kernels {
  // Runs scan steps from `from` (where a step begins: 0, or just past a
  // match) and finds the matches of `sep` left to right without overlap,
  // counting those that begin below `end`, and stops at the `want`-th.
  // Reads nothing at or past text.size().
  Matches (*find)(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);
  // The number of matches in the whole text of a separator of one byte or of
  // two different bytes.
  size_t (*count)(std::string_view text, std::string_view sep);
  // The length of a zero-terminated text (TextLength of fields.h).
  size_t (*length)(const char* text);
  // What count gives for a zero-terminated text: count(std::string_view(
  // text, length(text)), sep). A vector kernel measures the text as it
  // counts, in one pass, reading it in aligned groups of blocks as length
  // does.
  size_t (*countToZero)(const char* text, std::string_view sep);
};

// Whether the vector kernels serve `sep`: it is not empty and ends in an even
// number of lead-range bytes.
bool VectorKernelsServe(std::string_view sep);

// Whether `sep` has a counting kernel (Kernels::count and countToZero): it is
// one byte, or two different bytes, whose candidates are its matches.
bool CountingKernelServes(std::string_view sep);

// The kernels that serve one separator, picked once per query: those of the
// level in use, or the scalar ones for a separator that the vector kernels
// do not serve (an empty separator matches nowhere).
class SeparatorKernels {
 public:
  explicit SeparatorKernels(std::string_view sep);

  // The matches as Kernels::find gives them.
  Matches Find(std::string_view text, size_t from, size_t end, size_t want) const {
    return kernels_.find(text, sep_, from, end, want);
  }

  // The number of matches in the whole text, as Find(text, 0, text.size(),
  // SIZE_MAX) counts them; a separator of one byte or of two different bytes
  // has a counting kernel of its own.
  size_t Count(std::string_view text) const;

  // The same of a zero-terminated text, which need not be measured first.
  size_t CountToZero(const char* text) const;

 private:
  std::string_view sep_;
  const Kernels& kernels_;
};

// For tests and benchmarks: use the kernels of `level` from now on. False, and
// nothing changes, when the machine cannot run them. Until then the best
// level that the processor runs is in use, picked at first use.
bool UseLevel(simd::Level level);

// The row of the kernel table for `level`, for the tests: its kernels may be
// called only when the machine runs that level.
const Kernels& KernelsOf(simd::Level level);

// The kernels, by instruction set, as the table holds them.
Matches FindMatchesScalar(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);
size_t CountMatchesScalar(std::string_view text, std::string_view sep);
size_t TextLengthScalar(const char* text);
Matches FindMatchesSse2(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);
size_t CountMatchesSse2(std::string_view text, std::string_view sep);
size_t TextLengthSse2(const char* text);
Matches FindMatchesAvx2(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);
size_t CountMatchesAvx2(std::string_view text, std::string_view sep);
size_t TextLengthAvx2(const char* text);
size_t CountMatchesToZeroAvx2(const char* text, std::string_view sep);

}  // namespace fieldtext
