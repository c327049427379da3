// Fuzz target: CR-LF removal of any bytes, against the reference.
#include "fuzz/fuzz.h"
#include "fuzz/reference.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string expected = reference::RemoveCRLF(data, size);
  fuzz::ForEachLevel(textcodec::UseLevel, [&] {
    fuzz::Exact out(size);
    size_t count = textcodec::RemoveCRLF(input.data(), size, out.data());
    if (count > size) fuzz::Fail("RemoveCRLF count", input, std::to_string(size), std::to_string(count));
    fuzz::CheckBytes("RemoveCRLF", input, expected, std::string_view(out.data(), count));
  });
  return 0;
}
