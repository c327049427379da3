// Fuzz target: where the field holding an offset begins (Zo_Fieldtop), against
// the reference. The offset is any 32-bit value, negative ones included.
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FieldCase c(data, size);
  if (!c.ReachesTheScanner()) return 0;
  const int32_t expected = reference::Fieldtop(c.source(), c.separator(), c.in.number);
  fuzz::ForEachLevel(support::FieldKernels(), [&] {
    fieldtext::FieldAt at = fieldtext::FieldAtOffset(c.text.view(), c.sep.view(), c.in.number);
    fuzz::CheckEqual("FieldAtOffset start + 1", c.input, expected, static_cast<long long>(at.start + 1));
  });
  return 0;
}
