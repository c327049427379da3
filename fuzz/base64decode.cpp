// Fuzz target: lenient Base64 decoding of any bytes, against the reference.
#include "fuzz/fuzz.h"
#include "testsupport/codec.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

// Decodes the input once with the reference, whose answer must fit the capacity computed from the
// input's length alone, then compares the decoder's bytes with it at each kernel level.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string expected = reference::Decode(input);

  const size_t room = textcodec::Base64DecodedCapacity(size);
  // The capacity is an upper bound: a larger one passes.
  if (expected.size() > room)
    fuzz::ReportMismatch("Base64DecodedCapacity", input, std::to_string(expected.size()) + " or more",
                         std::to_string(room));
  fuzz::ForEachLevel(support::Base64Kernels(),
                     [&] { fuzz::CheckBytes("Base64Decode", input, expected, support::Decoded(input)); });
  return 0;
}
