// The field queries: each plans the separator once for its text, then walks
// the text with the kernels in use, from offset 0 or on from the start of a
// field.
#include "fieldtext/fields.h"

#include <cstdint>

#include "fieldtext/kernels.h"

namespace fieldtext {
namespace {

// The number of matches in the whole text.
size_t MatchCount(const Kernels& kernels, const SeparatorPlan& plan, std::string_view text) {
  if (plan.counted) return kernels.count(text, plan);
  return kernels.find(text, plan, 0, text.size(), SIZE_MAX).count;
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

}  // namespace fieldtext
