// Exhaustive sweeps of textcodec's core, Base64 both ways and CR-LF removal,
// at every kernel level the machine runs, against the plain references of the
// support library. Every text lies in a heap block of exactly its size, with
// no terminating zero, so that the sanitizers (natively) and valgrind see any
// read past its end or write past the room for the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "simd/cpu.h"
#include "testsupport/bytes.h"
#include "testsupport/codec.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

namespace {

using support::Exact;
using support::Show;

// Each sweep runs once per kernel level.
class Base64Sweep : public support::AtLevel<textcodec::UseLevel> {};
class RemoveCRLFSweep : public support::AtLevel<textcodec::UseLevel> {};
INSTANTIATE_TEST_SUITE_P(Base64, Base64Sweep, support::LevelsOf(support::Base64Kernels()), support::LevelParamName);
INSTANTIATE_TEST_SUITE_P(CRLF, RemoveCRLFSweep, support::LevelsOf(support::CRLFKernels()), support::LevelParamName);

// Encodes bytes and decodes the result back, against the reference.
void ExpectRoundTrip(const std::string& bytes) {
  std::string text = support::Encoded(bytes);
  EXPECT_EQ(text, reference::Encode(bytes)) << "input " << Show(bytes);
  EXPECT_EQ(support::Decoded(text), bytes) << "input " << Show(bytes);
}

void ExpectDecoded(const std::string& chars) {
  EXPECT_EQ(support::Decoded(chars), reference::Decode(chars)) << "text " << Show(chars);
}

// n bytes counting up from v: byte i holds v + i (modulo 256).
std::string CountingUp(size_t n, int v) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(v + static_cast<int>(i));
  return bytes;
}

// Every byte value at every position of every input of 1 to 64 bytes: in the
// v-th input of a length, byte i holds v + i, so that across the 256 inputs
// each value meets each place in a group of three and each lane a wider
// kernel might use, with a whole group, a part group or nothing after it.
TEST_P(Base64Sweep, EncodeEveryByteValueAtEveryOffset) {
  for (size_t n = 1; n <= 64; ++n) {
    for (int v = 0; v <= 255; ++v) {
      ExpectRoundTrip(CountingUp(n, v));
      if (HasFailure()) return;
    }
  }
}

// Every byte value at every position of every text of 1 to 64 characters, the
// same way: letters, digits, "+", "/", "=" and every byte outside the
// alphabet, in each place of a group, in whole groups and in a last group cut
// short. Then each byte value alone among letters, at every position of the
// texts up to 16 characters, where "=" and the bytes outside the alphabet
// meet well-formed neighbours.
TEST_P(Base64Sweep, DecodeEveryByteValueAtEveryOffset) {
  for (size_t n = 1; n <= 64; ++n) {
    for (int v = 0; v <= 255; ++v) {
      ExpectDecoded(CountingUp(n, v));
      if (HasFailure()) return;
    }
  }
  const std::string alphabet = reference::Alphabet();
  for (size_t n = 1; n <= 16; ++n) {
    std::string text(n, 'A');
    for (size_t i = 0; i < n; ++i) text[i] = alphabet[(i * 29 + 7) % 64];
    for (size_t at = 0; at < n; ++at) {
      std::string chars = text;
      for (int v = 0; v <= 255; ++v) {
        chars[at] = static_cast<char>(v);
        ExpectDecoded(chars);
        if (HasFailure()) return;
      }
    }
  }
}

// Every length from 0 to 64, with the bytes starting at each offset of the
// 256 byte values; a text of every length decodes as the reference does.
TEST_P(Base64Sweep, EveryLength) {
  const std::string all = support::AllBytes();
  for (size_t n = 0; n <= 64; ++n) {
    for (size_t start = 0; start < 256; ++start) {
      ExpectRoundTrip((all + all).substr(start, n));
      if (HasFailure()) return;
    }
    ExpectDecoded(reference::Encode(all + all).substr(0, n));
  }
}

// All 256 byte values in one input, starting at each of the 256 values.
TEST_P(Base64Sweep, AllByteValuesFromEveryStart) {
  for (int start = 0; start < 256; ++start) {
    const std::string bytes = CountingUp(256, start);
    ExpectRoundTrip(bytes);
    ExpectDecoded(bytes);
    if (HasFailure()) return;
  }
}

// The first difference between CR-LF removal, with the kernels in use, and
// the reference for the bytes of `in`, with `out` as the room for the result
// (both of exactly the text's size); empty when they agree.
std::string RemoveCRLFDifference(Exact& in, Exact& out) {
  size_t count = textcodec::RemoveCRLF(in.data(), in.size(), out.data());
  if (count > in.size()) return "text " + Show(in.view()) + ": " + std::to_string(count) + " bytes kept";
  std::string want = reference::RemoveCRLF(in.bytes(), in.size());
  if (out.view().substr(0, count) == want) return "";
  return "text " + Show(in.view()) + ": " + Show(out.view().substr(0, count)) + ", expected " + Show(want);
}

// Every text of up to 8 bytes over CR, LF, a letter and the zero byte.
TEST_P(RemoveCRLFSweep, EveryShortTextOfCRLFLetterAndZero) {
  const char symbols[] = {'\r', '\n', 'a', '\0'};
  for (size_t n = 0; n <= 8; ++n) {
    Exact in(n), out(n);
    size_t combinations = size_t{1} << (2 * n);
    for (size_t code = 0; code < combinations; ++code) {
      for (size_t i = 0; i < n; ++i) in.data()[i] = symbols[(code >> (2 * i)) & 3];
      ASSERT_EQ(RemoveCRLFDifference(in, out), "");
    }
  }
}

// Every arrangement of up to 4 CRs and LFs, at every offset of a text of
// letters of every length up to 100 bytes: each pair, lone CR and lone LF,
// and two of them side by side, meets every place of the kernels' 16- and
// 32-byte blocks, in their loops (which run while more than a block is left)
// and in the tail after them.
TEST_P(RemoveCRLFSweep, EveryShortArrangementAtEveryOffsetOfLongerTexts) {
  const char symbols[] = {'\r', '\n'};
  std::vector<std::string> pieces, layer = {""};
  for (size_t length = 1; length <= 4; ++length) {
    std::vector<std::string> next;
    for (const std::string& piece : layer)
      for (char c : symbols) next.push_back(piece + c);
    pieces.insert(pieces.end(), next.begin(), next.end());
    layer = std::move(next);
  }
  for (size_t n = 1; n <= 100; ++n) {
    Exact in(std::string(n, 'a')), out(n);
    for (const std::string& piece : pieces) {
      for (size_t at = 0; at + piece.size() <= n; ++at) {
        piece.copy(in.data() + at, piece.size());
        ASSERT_EQ(RemoveCRLFDifference(in, out), "");
        std::fill_n(in.data() + at, piece.size(), 'a');
      }
    }
  }
}

}  // namespace
