// The field scan in linear time for any separator: the occurrences that the
// Two-Way searcher finds, kept where the scan steps.
//
// The scan from a step position moves one character at a time (two bytes at
// a lead byte that is not the text's last byte, else one) and tests the
// separator at each step; matches never overlap. So an occurrence is a match
// exactly when the scan, going on from the last match, steps onto it. A
// cursor follows the scan's steps up to each occurrence that Two-Way
// reports: it only moves forward, and after a match it goes on just past it,
// so its steps are at most the text's length. Two-Way resumes its state
// across the occurrences the cursor steps over, and starts afresh only just
// past a match, on bytes that no earlier search has read.
#pragma once

#include <cstddef>
#include <string_view>

#include "fieldtext/kernels.h"

namespace fieldtext {

// As Kernels::find, for every non-empty separator: runs scan steps from `from`
// (a step position) and finds the matches of `sep` left to right without
// overlap, counting those that begin below `end`, and stops at the `want`-th.
// Reads nothing at or past text.size(). When `steps` is given, the byte
// comparisons and cursor steps made are added to it.
Matches FindMatchesLinear(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want,
                          size_t* steps = nullptr);

// The steps of every call, added up, in the build of the core that the tests
// of the work link (the COUNT_WALK seam); the plug-ins' core counts nothing.
#if defined(PLUGINS_SEAM_COUNT_WALK)
inline size_t linearSteps = 0;
#endif

}  // namespace fieldtext
