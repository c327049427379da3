// Fuzz target: Base64 encoding against the reference, and decode(encode(x)) == x.
#include "fuzz/fuzz.h"
#include "fuzz/reference.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string expected = reference::Encode(data, size);

  size_t room = textcodec::Base64EncodedSize(size);
  fuzz::CheckEqual("Base64EncodedSize", input, static_cast<long long>(expected.size()), static_cast<long long>(room));
  fuzz::ForEachLevel(textcodec::UseLevel, [&] {
    fuzz::Exact text(room);
    size_t length = textcodec::Base64Encode(data, size, text.data());
    if (length > room) fuzz::Fail("Base64Encode length", input, std::to_string(room), std::to_string(length));
    fuzz::CheckBytes("Base64Encode", input, expected, std::string_view(text.data(), length));

    fuzz::Exact back(textcodec::Base64DecodedCapacity(length));
    size_t count = textcodec::Base64Decode(text.data(), length, reinterpret_cast<unsigned char*>(back.data()));
    if (count > back.size()) fuzz::Fail("Base64Decode count", input, std::to_string(back.size()), std::to_string(count));
    fuzz::CheckBytes("Base64Decode(Base64Encode(x))", input, input, std::string_view(back.data(), count));
  });
  return 0;
}
