// The field queries, each a walk of the kernels that SeparatorKernels picks
// for the separator, from offset 0 or on from the start of a field.
#include "fieldtext/fields.h"

#include <cstdint>

#include "fieldtext/kernels.h"

namespace fieldtext {
namespace {

// Offset where field `n` begins: just past the (n - 1)-th match.
size_t StartOf(const SeparatorKernels& kernels, std::string_view text, std::string_view sep, size_t n) {
  if (n <= 1) return 0;
  const Matches before = kernels.Find(text, 0, text.size(), n - 1);
  return before.count < n - 1 ? text.size() : before.last + sep.size();
}

}  // namespace

size_t CountFields(std::string_view text, std::string_view sep) { return 1 + SeparatorKernels(sep).Count(text); }

size_t CountFieldsToZero(const char* text, std::string_view sep) {
  return 1 + SeparatorKernels(sep).CountToZero(text);
}

size_t FieldStart(std::string_view text, std::string_view sep, size_t n) {
  return StartOf(SeparatorKernels(sep), text, sep, n);
}

std::string_view Field(std::string_view text, std::string_view sep, size_t n) {
  const SeparatorKernels kernels(sep);
  const size_t start = StartOf(kernels, text, sep, n);  // text.size() when there is no such field
  const size_t end = kernels.Find(text, start, text.size(), 1).last;
  // Built directly rather than with substr, which has a throwing path.
  return std::string_view(text.data() + start, end - start);
}

FieldAt FieldAtOffset(std::string_view text, std::string_view sep, int32_t point) {
  // Only a match that begins below the limit counts, so a limit of 0 or less
  // counts none.
  const size_t limit = point > 0 ? static_cast<size_t>(point) : 0;
  const Matches below = SeparatorKernels(sep).Find(text, 0, limit, SIZE_MAX);
  return below.count ? FieldAt{below.last + sep.size(), 1 + below.count} : FieldAt{0, 1};
}

}  // namespace fieldtext
