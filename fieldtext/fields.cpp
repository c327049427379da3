// The field queries: each plans the separator once for its text, then walks
// the text with the kernels in use, from offset 0 or on from the start of a
// field.
#include "fieldtext/fields.h"

#include <cstdint>
#include <cstring>

#include "fieldtext/kernels.h"

namespace fieldtext {
namespace {

// The number of matches in the whole text.
size_t MatchCount(const Kernels& kernels, const SeparatorPlan& plan, std::string_view text) {
  if (plan.counted) return kernels.count(text, plan);
  return kernels.find(text, plan, 0, text.size(), SIZE_MAX).count;
}

// The offset of the first zero byte among the n bytes at p, or n. A short
// field, the usual one, is looked through here rather than with a call.
size_t FirstZero(const char* p, size_t n) {
  constexpr size_t kShort = 32;
  for (size_t i = 0; i < n && i < kShort; ++i)
    if (p[i] == '\0') return i;
  if (n <= kShort) return n;
  const void* zero = std::memchr(p + kShort, 0, n - kShort);
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : n;
}

// Offset where field `n` begins: just past the (n - 1)-th match.
size_t StartOf(const Kernels& kernels, const SeparatorPlan& plan, std::string_view text, size_t n) {
  if (n <= 1) return 0;
  const Matches before = kernels.find(text, plan, 0, text.size(), n - 1);
  return before.count < n - 1 ? text.size() : before.last + plan.sep.size();
}

}  // namespace

size_t CountFields(std::string_view text, std::string_view sep) {
  return 1 + MatchCount(ActiveKernels(), SeparatorPlan(sep, text.size()), text);
}

size_t CountFieldsToZero(const char* text, std::string_view sep) {
  // Natively, as for TextLength, the text is measured by the C library. A
  // separator with a counting kernel is one or two bytes long, which fits
  // in any text that the count is asked of; a longer one is planned once
  // the text's length is known.
#if defined(_WIN32)
  if (sep.size() <= 2) {
    const SeparatorPlan plan(sep);
    if (plan.counted) return 1 + ActiveKernels().countToZero(text, plan);
  }
#endif
  return CountFields(std::string_view(text, TextLength(text)), sep);
}

size_t FieldStart(std::string_view text, std::string_view sep, size_t n) {
  return StartOf(ActiveKernels(), SeparatorPlan(sep, text.size()), text, n);
}

std::string_view Field(std::string_view text, std::string_view sep, size_t n) {
  const Kernels& kernels = ActiveKernels();
  const SeparatorPlan plan(sep, text.size());
  const size_t start = StartOf(kernels, plan, text, n);  // text.size() when there is no such field
  const size_t end = kernels.find(text, plan, start, text.size(), 1).last;
  // Built directly rather than with substr, which has a throwing path.
  return std::string_view(text.data() + start, end - start);
}

FieldAt FieldAtOffset(std::string_view text, std::string_view sep, int32_t point) {
  // Only a match that begins below the limit counts, so a limit of 0 or less
  // counts none.
  const size_t limit = point > 0 ? static_cast<size_t>(point) : 0;
  const Matches below = ActiveKernels().find(text, SeparatorPlan(sep, text.size()), 0, limit, SIZE_MAX);
  return below.count ? FieldAt{below.last + sep.size(), 1 + below.count} : FieldAt{0, 1};
}

LeadingField FirstField(std::string_view rest, std::string_view sep) {
  if (rest.empty()) return {0, 0};
  const Kernels& kernels = ActiveKernels();
  const SeparatorPlan plan(sep, rest.size());
  // Every window costs the kernels a look at the separator as well as its
  // bytes; starting at the separator's length keeps those looks within the
  // bytes that the windows cover.
  size_t window = sep.size() > 64 ? sep.size() : 64;
  size_t zeroFree = 0;  // no zero byte lies below this offset
  for (;;) {
    const size_t end = window < rest.size() ? window : rest.size();
    // Matches that begin below `end`: each is found as in all of `rest`,
    // since the steps before it read only the bytes up to it. A match holds
    // no zero byte, and the scan steps the same up to the first zero byte
    // whether or not the text ends there, so the first match, when no zero
    // byte lies before it, is the first match of the text that ends there.
    const Matches first = kernels.find(rest, plan, 0, end, 1);
    const size_t stop = first.count ? first.last : end;
    const size_t zero = zeroFree + FirstZero(rest.data() + zeroFree, stop - zeroFree);
    if (zero < stop) return {zero, 0};
    if (first.count) return {first.last, first.last + sep.size()};
    if (end == rest.size()) return {rest.size(), 0};
    zeroFree = end;
    window = end < SIZE_MAX / 2 ? 2 * end : SIZE_MAX;
  }
}

}  // namespace fieldtext
