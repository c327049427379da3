// Fuzz target: CR-LF removal of any bytes, against the reference.
#include "fuzz/fuzz.h"
#include "testsupport/codec.h"
#include "textcodec/kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string expected = reference::RemoveCRLF(input);
  fuzz::ForEachLevel(support::CRLFKernels(),
                     [&] { fuzz::CheckBytes("RemoveCRLF", input, expected, support::WithoutCRLF(input)); });
  return 0;
}
