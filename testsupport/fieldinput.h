// The layout of a field fuzz target's input, which the fuzz targets and the
// kernel tests (on the saved corpora) both read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace support {

// A field target's input: a little-endian 32-bit integer argument (4 bytes,
// missing bytes read as 0), one byte whose low three bits give the
// separator's length, the separator, then the source. Both texts end at their
// first zero byte, as the host's zero-terminated texts do. When bit 3 of the
// length byte is set, the separator and the source are made self-similar
// (MakeSelfSimilar), with bits 4 to 7 as the number of repeats. When bit 3 is
// clear and bit 4 set, they are made of double-byte text (DoubleByte).
struct FieldInput {
  int32_t number = 0;
  std::string source;
  std::string separator;
};

// A long self-similar separator and a source full of near and whole matches:
// the separator's bytes but its last make a piece (a one-byte separator is
// the piece itself), repeated 1 + 8 * `repeats` times, and the last byte
// follows. In the source, each byte 01 stands for the repeated piece, each
// byte 02 for the piece once. The source is cut at 4 KiB, which keeps the
// reference's work per input small.
inline void MakeSelfSimilar(FieldInput& in, unsigned repeats) {
  if (in.separator.empty()) return;
  const size_t cut = in.separator.size() > 1 ? in.separator.size() - 1 : 1;
  const std::string piece = in.separator.substr(0, cut), last = in.separator.substr(cut);
  std::string run;
  for (size_t i = 0; i < 1 + 8 * size_t{repeats}; ++i) run += piece;
  in.separator = run + last;
  constexpr size_t kMaxSource = 4096;
  std::string source;
  for (char c : in.source) {
    if (source.size() >= kMaxSource) break;
    source += c == '\x01' ? run : c == '\x02' ? piece : std::string(1, c);
  }
  if (source.size() > kMaxSource) source.resize(kMaxSource);
  in.source = source;
}

// A run by hand that is to reach only self-similar inputs sets
// FUZZ_SELF_SIMILAR in the environment: every input is then taken as one.
inline bool AllSelfSimilar() {
  static const bool all = std::getenv("FUZZ_SELF_SIMILAR") != nullptr;
  return all;
}

// Double-byte text: every byte of the separator and the source stands for
// one of the eight bytes of kDoubleByteAlphabet, by its low three bits, which
// gives texts and separators dense in lead bytes, of lead and trail bytes
// that make double-byte characters and separators with trailing runs of lead
// bytes of every length. No zero byte cuts them short then. The alphabet:
// lead bytes at both ends of the ranges, trail bytes inside and outside them
// ("\x81\x41" is the ideographic comma, "\x81\x40" the full-width space,
// "\x81\x8B" another punctuation mark), and a plain letter; in a seed the
// digits 0 to 7 stand for them in this order.
constexpr char kDoubleByteAlphabet[] =
    "\x81\x41\x40\x8B\x9F\xE0\xFC"
    "a";

inline std::string DoubleByte(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = kDoubleByteAlphabet[static_cast<unsigned char>(c) & 7u];
  return out;
}

// A run by hand that is to reach only double-byte inputs sets
// FUZZ_DOUBLE_BYTE in the environment: every input is then taken as one.
inline bool AllDoubleByte() {
  static const bool all = std::getenv("FUZZ_DOUBLE_BYTE") != nullptr;
  return all;
}

inline FieldInput ParseFieldInput(const uint8_t* data, size_t size) {
  FieldInput in;
  uint32_t word = 0;
  size_t i = 0;
  for (; i < 4 && i < size; ++i) word |= static_cast<uint32_t>(data[i]) << (8 * i);
  in.number = static_cast<int32_t>(word);
  const unsigned lengthByte = i < size ? data[i++] : 0;
  size_t sepLength = lengthByte & 7u;
  if (sepLength > size - i) sepLength = size - i;
  std::string_view rest(reinterpret_cast<const char*>(data) + i, size - i);
  std::string_view sep = rest.substr(0, sepLength), source = rest.substr(sepLength);
  const bool selfSimilar = (lengthByte & 8u) || AllSelfSimilar();
  if (!selfSimilar && ((lengthByte & 0x18u) == 0x10u || AllDoubleByte())) {
    in.separator = DoubleByte(sep);
    in.source = DoubleByte(source);
    return in;
  }
  in.separator = std::string(sep.substr(0, sep.find('\0')));
  in.source = std::string(source.substr(0, source.find('\0')));
  if (selfSimilar) MakeSelfSimilar(in, lengthByte >> 4);
  return in;
}

}  // namespace support
