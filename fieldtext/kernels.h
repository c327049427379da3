// The field scanner's kernels, and the one place that picks them.
//
// A kernel walks a text from a step start to find the matches of a
// separator, exactly as the scan of fields.h finds them, with the plan that
// the query made of the separator once (plan.h). The scalar kernels
// (scalar.cpp) are that scan step by step: the reference that every other
// kernel agrees with. Every kernel's work is linear in text plus separator:
// a long separator, or candidates that cost more to verify than they advance,
// go to the linear matcher of linear.h.
//
// The vector kernels (sse2.cpp, avx2.cpp) serve every separator. They find
// the places where a character begins from the lead-range bytes of a block
// of 32 bytes at a time (chars.h, which also gives the argument that they
// find exactly the scan's matches), take as candidates those where the
// separator's two probe bytes stand, and hand them to the walk (walk.h),
// which verifies them in order; blocks.h drives the blocks.
#pragma once

#include <cstddef>
#include <string_view>

#include "fieldtext/plan.h"
#include "simd/cpu.h"

namespace fieldtext {

// What a walk over the text finds.
struct Matches {
  size_t count;  // separator matches found
  size_t last;   // offset of the last of them; text.size() when there is none
};

// The kernels of one level: one row of the kernel table. Each takes the
// separator's plan, made once per query.
struct Kernels {
  // Runs scan steps from `from` (where a step begins: 0, or just past a
  // match) and finds the matches of the separator left to right without
  // overlap, counting those that begin below `end`, and stops at the
  // `want`-th. Reads nothing at or past text.size().
  Matches (*find)(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
  // The number of matches in the whole text, of a separator that is
  // SeparatorPlan::counted.
  size_t (*count)(std::string_view text, const SeparatorPlan& plan);
  // The length of a zero-terminated text (TextLength of fields.h).
  size_t (*length)(const char* text);
  // What count gives for a zero-terminated text: count(std::string_view(
  // text, length(text)), plan). The AVX2 kernel measures the text as it
  // counts, in one pass, reading it in aligned groups of blocks as length
  // does; the others measure it, then count it.
  size_t (*countToZero)(const char* text, const SeparatorPlan& plan);
};

// The kernels in use: the best level that the processor runs, picked at
// first use, unless UseLevel chose another.
const Kernels& ActiveKernels();

// For tests and benchmarks: use the kernels of `level` from now on. False, and
// nothing changes, when the machine cannot run them.
bool UseLevel(simd::Level level);

// The row of the kernel table for `level`, for the tests: its kernels may be
// called only when the machine runs that level.
const Kernels& KernelsOf(simd::Level level);

// The kernels, by instruction set, as the table holds them.
Matches FindMatchesPortable(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesPortable(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthPortable(const char* text);
Matches FindMatchesSse2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesSse2(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthSse2(const char* text);
Matches FindMatchesAvx2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesAvx2(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthAvx2(const char* text);
size_t CountMatchesToZeroAvx2(const char* text, const SeparatorPlan& plan);

}  // namespace fieldtext
