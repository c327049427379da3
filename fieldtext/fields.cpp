// The double-byte field scanner, scalar version.
//
// Every query is a walk from offset 0 made of FindSeparator calls: each call
// runs scan steps until one of them finds the separator, and the caller goes
// on just past that match. Nothing is read at or past text.size(). Where the
// separator allows it (FastScan), a vector kernel of scan.h runs the whole
// walk instead, with the same result.
#include "fieldtext/fields.h"

#include <cstring>

#include "fieldtext/scan.h"

namespace fieldtext {
namespace {

// The separator test of one step: does `sep` stand in `text` at `pos`?
// A separator cut short by the end of the text does not match.
bool SeparatorAt(std::string_view text, std::string_view sep, size_t pos) {
  return text.size() - pos >= sep.size() && std::memcmp(text.data() + pos, sep.data(), sep.size()) == 0;
}

// The length of the character at `pos`: 2 for a lead byte, 1 otherwise; a
// lead byte with nothing after it counts as a single byte.
size_t CharLength(std::string_view text, size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

}  // namespace

size_t FindSeparator(std::string_view text, std::string_view sep, size_t from) {
  if (sep.empty()) return text.size();  // would never advance; no caller passes one
  for (size_t pos = from; pos < text.size(); pos += CharLength(text, pos)) {
    if (SeparatorAt(text, sep, pos)) return pos;
  }
  return text.size();
}

size_t CountFields(std::string_view text, std::string_view sep) {
  if (FastScan(sep)) return 1 + CountMatches(text, sep);
  size_t count = 1;
  for (size_t m = FindSeparator(text, sep, 0); m < text.size(); m = FindSeparator(text, sep, m + sep.size()))
    ++count;
  return count;
}

size_t FieldStart(std::string_view text, std::string_view sep, size_t n) {
  if (FastScan(sep) && n > 1) {
    Matches before = FindMatches(text, sep, 0, text.size(), n - 1);
    return before.count < n - 1 ? text.size() : before.last + sep.size();
  }
  size_t pos = 0;
  for (size_t field = 1; field < n; ++field) {
    size_t m = FindSeparator(text, sep, pos);
    if (m == text.size()) return text.size();  // fewer than n fields
    pos = m + sep.size();
  }
  return pos;
}

std::string_view Field(std::string_view text, std::string_view sep, size_t n) {
  size_t start = FieldStart(text, sep, n);  // text.size() when there is no such field
  size_t end = FastScan(sep) ? FindMatches(text, sep, start, text.size(), 1).last : FindSeparator(text, sep, start);
  // Built directly rather than with substr, which has a throwing path.
  return std::string_view(text.data() + start, end - start);
}

FieldAt FieldAtOffset(std::string_view text, std::string_view sep, int32_t point) {
  // Only a match that begins below the limit counts, so a limit of 0 or less
  // counts none.
  size_t limit = point > 0 ? static_cast<size_t>(point) : 0;
  FieldAt at = {0, 1};
  if (FastScan(sep)) {
    Matches below = FindMatches(text, sep, 0, limit, SIZE_MAX);
    return below.count ? FieldAt{below.last + sep.size(), 1 + below.count} : at;
  }
  while (at.start < limit) {
    size_t m = FindSeparator(text, sep, at.start);
    if (m >= limit || m == text.size()) break;
    at.start = m + sep.size();
    ++at.number;
  }
  return at;
}

}  // namespace fieldtext
