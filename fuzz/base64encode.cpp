// Fuzz target: Base64 encoding against the reference, and decode(encode(x)) == x.
#include "fuzz/fuzz.h"
#include "testsupport/codec.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

// Encodes the input once with the reference and requires the computed size to equal that length
// exactly, then checks the encoder's text at each kernel level.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string expected = reference::Encode(input);

  fuzz::CheckEqual("Base64EncodedSize", input, static_cast<long long>(expected.size()),
                   static_cast<long long>(textcodec::Base64EncodedSize(size)));
  fuzz::ForEachLevel(support::Base64Kernels(), [&] {
    const std::string text = support::Encoded(input);
    fuzz::CheckBytes("Base64Encode", input, expected, text);
    // Decodes the encoder's own text, already found equal to the reference, so a mismatch here
    // points to the decoder.
    fuzz::CheckBytes("Base64Decode(Base64Encode(x))", input, input, support::Decoded(text));
  });
  return 0;
}
