// Fuzz target: the text of a numbered field (Zo_NthField), against the reference.
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FieldCase c(data, size);
  // The method also answers field numbers below 1 without the scanner.
  if (!c.ReachesTheScanner() || c.in.number <= 0) return 0;
  const std::string expected = reference::NthField(c.source(), c.separator(), c.in.number);
  const int32_t start = reference::NthFieldtop(c.source(), c.separator(), c.in.number) - 1;
  fuzz::ForEachLevel(support::FieldKernels(), [&] {
    std::string_view field = fieldtext::Field(c.text.view(), c.sep.view(), static_cast<size_t>(c.in.number));
    fuzz::CheckBytes("Field", c.input, expected, field);
    // The method hands the host the field where it stands in the source.
    if (!field.empty()) fuzz::CheckEqual("Field position", c.input, start, field.data() - c.text.data());
  });
  return 0;
}
