// The field scan over Two-Way's occurrences; see linear.h.
#include "fieldtext/linear.h"

#include "fieldtext/seam.h"
#include "fieldtext/twoway.h"

namespace fieldtext {

Matches FindMatchesLinear(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want,
                          size_t* steps) {
  const std::string_view sep = plan.sep;
  Matches found = {0, text.size()};
  if (end > text.size()) end = text.size();
  if (want == 0 || sep.empty() || from >= end || sep.size() > text.size() - from) return found;
  // A match that begins below `end` lies within its first end + sep.size() - 1 bytes.
  const size_t reach = text.size() - end < sep.size() ? text.size() : end + sep.size() - 1;
  // Built directly rather than with substr, which has a throwing path.
  TwoWaySearch search(std::string_view(text.data(), reach), sep, plan.Cut());
  size_t cursor = from, moves = 0;  // the scan's next step position, and its steps so far
  for (size_t at = search.Next(from); at < end;) {
    while (cursor < at) {
      cursor += IsLeadByte(static_cast<unsigned char>(text[cursor])) && cursor + 1 < text.size() ? 2 : 1;
      ++moves;
    }
    if (cursor != at) {  // the scan steps over it: the second byte of a character
      at = search.Next(at + 1);
      continue;
    }
    found.last = at;
    if (++found.count == want) break;
    cursor = at + sep.size();
    at = search.Next(cursor);
  }
  if (steps) *steps += search.steps() + moves;
  seam::Stepped(search.steps() + moves);
  return found;
}

}  // namespace fieldtext
