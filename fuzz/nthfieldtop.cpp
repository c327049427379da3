// Fuzz target: where a numbered field begins (Zo_NthFieldtop), against the reference.
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FieldCase c(data, size);
  // The method also answers field numbers below 1 without the scanner.
  if (!c.ReachesTheScanner() || c.in.number <= 0) return 0;
  const int32_t expected = reference::NthFieldtop(c.source(), c.separator(), c.in.number);
  fuzz::ForEachLevel(support::FieldKernels(), [&] {
    size_t start = fieldtext::FieldStart(c.text.view(), c.sep.view(), static_cast<size_t>(c.in.number));
    fuzz::CheckEqual("FieldStart + 1", c.input, expected, static_cast<long long>(start + 1));
  });
  return 0;
}
