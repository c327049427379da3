// The field scanner's portable kernels, those of the scalar level: the scan
// of fields.h, step by step, in plain C++.
//
// Comparing the separator at every step costs up to its length per step, so only
// a short separator takes the steps one by one; a longer one takes the linear
// matcher, which finds the same matches in time linear in text plus separator.
#include <cstdint>
#include <cstring>

#include "fieldtext/kernels.h"
#include "fieldtext/linear.h"
#include "fieldtext/seam.h"

namespace fieldtext {
namespace {

// The separator's comparison at one step: does `sep` (not empty) stand in `text` at
// `pos` (below text.size())? A separator cut short by the end of the text
// does not match. The first byte is compared on its own, which settles most
// steps without a call.
bool SeparatorAt(std::string_view text, std::string_view sep, size_t pos) {
  if (text[pos] != sep[0] || text.size() - pos < sep.size()) return false;
  seam::Compared(sep.size());  // for the tests of the work, in the core that counts it
  return std::memcmp(text.data() + pos, sep.data(), sep.size()) == 0;
}

// The length of the character at `pos`: 2 for a lead byte, 1 otherwise; a
// lead byte with nothing after it counts as a single byte.
size_t CharLength(std::string_view text, size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// The longest separator that the scan tests step by step: at most this many
// comparisons per step keeps the work linear in the text.
constexpr size_t kStepByStep = 8;

}  // namespace

Matches FindMatchesPortable(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want) {
  Matches found = {0, text.size()};
  if (plan.kind == Kind::kNowhere) return found;
  const std::string_view sep = plan.sep;
  if (sep.size() > kStepByStep) return FindMatchesLinear(text, plan, from, end, want);
  if (end > text.size()) end = text.size();
  // Each round runs the steps up to the next match: a step that does not find
  // the separator steps over one character, one that finds it goes on just
  // past it.
  for (size_t pos = from; found.count < want; pos += sep.size()) {
    while (pos < end && !SeparatorAt(text, sep, pos)) pos += CharLength(text, pos);
    if (pos >= end) break;
    ++found.count;
    found.last = pos;
  }
  return found;
}

size_t CountMatchesPortable(std::string_view text, const SeparatorPlan& plan) {
  return FindMatchesPortable(text, plan, 0, text.size(), SIZE_MAX).count;
}

size_t TextLengthPortable(const char* text) { return std::strlen(text); }

}  // namespace fieldtext
