// Fuzz target: the number of the field holding an offset (Zo_Fieldnumber),
// against the reference. The offset is any 32-bit value, negative ones included.
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FieldCase c(data, size);
  if (!c.ReachesTheScanner()) return 0;
  const int32_t expected = reference::Fieldnumber(c.source(), c.separator(), c.in.number);
  fuzz::ForEachLevel(support::FieldKernels(), [&] {
    fieldtext::FieldAt at = fieldtext::FieldAtOffset(c.text.view(), c.sep.view(), c.in.number);
    fuzz::CheckEqual("FieldAtOffset number", c.input, expected, static_cast<long long>(at.number));
  });
  return 0;
}
