// Fuzz target: where a numbered field begins (Zo_NthFieldtop), against the reference.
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

  const int32_t expected = reference::NthFieldtop(in.source.c_str(), in.separator.c_str(), in.number);
  fuzz::ForEachLevel(fieldtext::UseLevel, [&] {
    size_t start = fieldtext::FieldStart(text.view(), sep.view(), static_cast<size_t>(in.number));
    fuzz::CheckEqual("FieldStart + 1", input, expected, static_cast<long long>(start + 1));
  });
  return 0;
}
