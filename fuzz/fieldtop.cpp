// Fuzz target: where the field holding an offset begins (Zo_Fieldtop), against
// the reference. The offset is any 32-bit value, negative ones included.
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"
#include "fuzz/reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FieldInput in = fuzz::ParseFieldInput(data, size);
  // The method answers empty texts without the scanner.
  if (in.source.empty() || in.separator.empty()) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Exact text(in.source), sep(in.separator);

  const int32_t expected = reference::Fieldtop(in.source.c_str(), in.separator.c_str(), in.number);
  fuzz::ForEachLevel(fieldtext::UseLevel, [&] {
    fieldtext::FieldAt at = fieldtext::FieldAtOffset(text.view(), sep.view(), in.number);
    fuzz::CheckEqual("FieldAtOffset start + 1", input, expected, static_cast<long long>(at.start + 1));
  });
  return 0;
}
