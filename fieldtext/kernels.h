// The field scanner's kernels, and the one place that picks them.
//
// A kernel walks a text from a step start to find the matches of a
// separator, exactly as the scan of fields.h finds them, with the plan that
// the query made of the separator once (plan.h). Every kernel's work is
// linear in text plus separator: a long separator, or candidates that cost
// more to verify than they advance, go to the linear matcher of linear.h.
//
// Each level's kernels are one row of the table in kernels.cpp, and one file
// of their own: portable.cpp for the scalar level (the scan step by step, in
// plain C++), sse2.cpp and avx2.cpp for the vector levels. A
// vector level's file gives its counting kernels, and the functions of one
// block that the one driver of the find kernels (blocks.h) is compiled with:
// where the separator's probe bytes stand, and where characters begin
// (chars.h, which also gives the claims that they find exactly the scan's
// matches).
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
  // The length of a zero-terminated text (TextLength).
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

// The length of a zero-terminated text, up to its first zero byte. On Windows
// a vector kernel reads it in aligned groups of 64 or 128 bytes: the last of
// them may hold bytes after the terminating zero, but an aligned group never
// crosses into another page, so nothing unreadable is touched. Elsewhere it is
// the C library's strlen.
size_t TextLength(const char* text);

}  // namespace fieldtext
