// Fuzz target: lenient Base64 decoding of any bytes, against the reference.
#include "fuzz/fuzz.h"
#include "fuzz/reference.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string expected = reference::Decode(data, size);

  size_t room = textcodec::Base64DecodedCapacity(size);
  if (expected.size() > room)
    fuzz::Fail("Base64DecodedCapacity", input, std::to_string(expected.size()) + " or more", std::to_string(room));
  fuzz::ForEachLevel(textcodec::UseLevel, [&] {
    fuzz::Exact out(room);
    size_t count = textcodec::Base64Decode(input.data(), size, reinterpret_cast<unsigned char*>(out.data()));
    if (count > room) fuzz::Fail("Base64Decode count", input, std::to_string(room), std::to_string(count));
    fuzz::CheckBytes("Base64Decode", input, expected, std::string_view(out.data(), count));
  });
  return 0;
}
