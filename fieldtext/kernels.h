// The field scanner's kernels, and the one place that picks them.
//
// A kernel walks a text from a step start to find the matches of a
// separator, exactly as the scan of fields.h finds them. The scalar kernels
// (scalar.cpp) are that scan step by step: the reference that every other
// kernel agrees with. Every kernel's work is linear in text plus separator:
// a long separator, or candidates that cost more to verify than they advance,
// go to the linear matcher of linear.h.
//
// The vector kernels (sse2.cpp, avx2.cpp) serve every separator. They find
// the places where a character begins from the lead-range bytes of a block
// of 32 bytes at a time, and take as candidates those where the separator's
// two tested bytes stand (walk.h), which they verify in order.
//
// Where the scan steps. From a step that begins a character, the scan steps
// one byte past a byte outside the lead ranges and two past a lead-range
// byte, so the byte after a byte outside the lead ranges always begins a
// character (that byte either is a character or ends one), and a position
// begins one exactly when the run of lead-range bytes just before it,
// counted from that step on, has even length. The walk's start is such a
// step; so is the step after a match at m of a separator of L bytes, m + L,
// and the steps from there on are the character starts counted afresh from
// m + L: every other byte of the run of lead-range bytes that begins at
// m + L, and after the first byte outside the lead ranges the same places
// as the count from the walk's start gives, since the byte after that byte
// begins a character whichever way the count went.
//
// So the kernels restart the count at m + L: after a match, the walk counts
// the character starts of the rest of the block afresh from m + L, from the
// block's lead-range bytes at m + L and after, and where m + L lies past the
// block, the kernel's next block begins at m + L with no character open.
// Only a separator that ends in an odd run of lead-range bytes needs it. One
// that ends in an even run, or in a byte outside the lead ranges, leaves
// m + L where the count from the walk's start has a character start anyway:
// the run just before m + L is the separator's own even run after a byte
// outside the lead ranges, or, for a separator of lead-range bytes only, its
// even run added to the even run before the step m. Its matches leave the
// count as it is.
//
// A separator of one or two bytes needs no restart either: its kernels make
// each place where it stands one character of the count from the walk's
// start, by taking the place's first byte for a byte outside the lead ranges
// (one byte) or for a lead-range byte (two bytes; needed only for a byte
// outside the lead ranges followed by a lead-range byte, the one pair that
// ends in an odd run, and done only there). Where such a place begins a
// character, it is a match, and the scan steps past it, as past the
// character it is taken for. Where it does not, its first byte is the
// second byte of a character: its own place is settled by the bytes before
// it, and the byte after it begins a character whatever it is taken for. So
// the count from the walk's start gives the scan's steps: one lead byte, a
// separator on its own, is counted a block at a time like any other byte.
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
Matches FindMatchesScalar(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesScalar(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthScalar(const char* text);
Matches FindMatchesSse2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesSse2(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthSse2(const char* text);
Matches FindMatchesAvx2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesAvx2(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthAvx2(const char* text);
size_t CountMatchesToZeroAvx2(const char* text, const SeparatorPlan& plan);

}  // namespace fieldtext
