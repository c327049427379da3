// textcodec's routines run on exact-size heap blocks: the input, and the room
// for the result that codec.h gives, so that the sanitizers see any read past
// the input or write past the room.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "testsupport/bytes.h"
#include "textcodec/codec.h"

namespace support {

using EncodeRoutine = size_t (*)(const unsigned char*, size_t, char*);
using DecodeRoutine = size_t (*)(const char*, size_t, unsigned char*);
using RemoveCRLFRoutine = size_t (*)(const char*, size_t, char*);

// The bytes a routine wrote, or, when it counts more than its room, a text
// that says so and matches no result.
inline std::string Written(const Exact& out, size_t count) {
  if (count > out.size())
    return "<" + std::to_string(count) + " bytes counted in a room of " + std::to_string(out.size()) + ">";
  return std::string(out.data(), count);
}

inline std::string Encoded(std::string_view bytes, EncodeRoutine routine = textcodec::Base64Encode) {
  Exact in(bytes), out(textcodec::Base64EncodedSize(bytes.size()));
  return Written(out, routine(in.bytes(), in.size(), out.data()));
}

inline std::string Decoded(std::string_view text, DecodeRoutine routine = textcodec::Base64Decode) {
  Exact in(text), out(textcodec::Base64DecodedCapacity(text.size()));
  return Written(out, routine(in.data(), in.size(), reinterpret_cast<unsigned char*>(out.data())));
}

inline std::string WithoutCRLF(std::string_view text, RemoveCRLFRoutine routine = textcodec::RemoveCRLF) {
  Exact in(text), out(text.size());
  return Written(out, routine(in.data(), in.size(), out.data()));
}

}  // namespace support
