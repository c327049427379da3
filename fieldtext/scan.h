// Fast kernels of the field scanner, and the one place that picks them.
//
// A separator with no byte in the lead ranges allows a data-parallel scan:
// the byte after a byte outside the lead ranges always begins a character
// (that byte either is a character or ends one), so a position begins a
// character exactly when the run of lead-range bytes just before it has even
// length. The kernels find, 32 bytes at a time, the separator's first byte at
// character starts, and match the separator there, left to right without
// overlap. They give exactly the matches that the step-by-step scan of
// FindSeparator finds. A separator that holds a lead-range byte always takes
// the step-by-step scan.
#pragma once

#include <cstddef>
#include <string_view>

#include "simd/cpu.h"

namespace fieldtext {

// What a walk over the text finds.
struct Matches {
  size_t count;  // separator matches found
  size_t last;   // offset of the last of them; text.size() when there is none
};

// Whether the fast kernels serve this separator: a kernel beyond the scalar
// one is in use and the separator is not empty and holds no lead-range byte.
bool FastScan(std::string_view sep);

// Runs scan steps from `from` (where a step begins: 0, or just past a match)
// and finds the matches of `sep` left to right without overlap, counting
// those that begin below `end`, and stops at the `want`-th. Reads nothing at
// or past text.size(). Only for a separator that FastScan accepts.
Matches FindMatches(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);

// The number of matches in the whole text, as FindMatches(text, sep, 0,
// text.size(), SIZE_MAX) counts them; a one-byte separator has a counting
// kernel of its own. Only for a separator that FastScan accepts.
size_t CountMatches(std::string_view text, std::string_view sep);

// The length of a zero-terminated text. On Windows a vector kernel reads it
// in aligned blocks of 16 or 32 bytes: the last of them may hold bytes after
// the terminating zero, but an aligned block never crosses into another page,
// so nothing unreadable is touched. Elsewhere it is the C library's strlen.
size_t TextLength(const char* text);

// The kernel level in use: the best that the processor runs, picked at first
// use, unless UseLevel chose another.
simd::Level ScanLevel();
// For tests and benchmarks: use the kernels of `level` from now on. False, and
// nothing changes, when the machine cannot run them.
bool UseLevel(simd::Level level);

// The kernels themselves, as FindMatches, CountMatches (one-byte separators
// only) and TextLength, for the tests. Each
// may be called only when the machine runs its level.
Matches FindMatchesSse2(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);
Matches FindMatchesAvx2(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);
size_t CountMatchesSse2(std::string_view text, char sep);
size_t CountMatchesAvx2(std::string_view text, char sep);
size_t TextLengthSse2(const char* text);
size_t TextLengthAvx2(const char* text);

}  // namespace fieldtext
