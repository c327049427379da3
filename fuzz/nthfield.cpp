// Fuzz target: the text of a numbered field (Zo_NthField), against the reference.
#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"
#include "fuzz/reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FieldInput in = fuzz::ParseFieldInput(data, size);
  // The method answers empty texts and field numbers below 1 without the scanner.
  if (in.source.empty() || in.separator.empty() || in.number <= 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Exact text(in.source), sep(in.separator);

  const std::string expected = reference::NthField(in.source.c_str(), in.separator.c_str(), in.number);
  const int32_t start = reference::NthFieldtop(in.source.c_str(), in.separator.c_str(), in.number) - 1;
  fuzz::ForEachLevel(fieldtext::UseLevel, [&] {
    std::string_view field = fieldtext::Field(text.view(), sep.view(), static_cast<size_t>(in.number));
    fuzz::CheckBytes("Field", input, expected, field);
    // The method hands the host the field where it stands in the source.
    if (!field.empty()) fuzz::CheckEqual("Field position", input, start, field.data() - text.data());
  });
  return 0;
}
