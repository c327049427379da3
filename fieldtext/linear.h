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
// (a step position) and finds the matches of plan.sep left to right without
// overlap, counting those that begin below `end`, and stops at the `want`-th.
// Reads nothing at or past text.size(). The Two-Way searcher takes the
// plan's factorisation (SeparatorPlan::Cut). When `steps` is given, the byte
// comparisons and cursor steps made are added to it.
Matches FindMatchesLinear(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want,
                          size_t* steps = nullptr);

}  // namespace fieldtext
