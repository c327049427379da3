// Fuzz target: the number of fields (Zo_CountFields), against the reference.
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

  const int32_t expected = reference::CountFields(in.source.c_str(), in.separator.c_str());
  fuzz::ForEachLevel(fieldtext::UseLevel, [&] {
    fuzz::CheckEqual("CountFields", input, expected, static_cast<long long>(fieldtext::CountFields(text.view(), sep.view())));
  });
  return 0;
}
