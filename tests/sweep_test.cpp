// Exhaustive sweeps of the cores, at every kernel level the machine runs,
// against the plain references of fuzz/reference.h. Every text lies in a heap
// block of exactly its size, with no terminating zero, so that the sanitizers
// (natively) and valgrind see any read past its end or before its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"
#include "fuzz/reference.h"
#include "simd/cpu.h"
#include "tests/support.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

namespace {

using fuzz::Exact;
using fuzz::Hex;

// ---- Field scanner ----------------------------------------------------------

std::vector<unsigned char> LeadBytes() {
  std::vector<unsigned char> leads;
  for (int b = 0x81; b <= 0x9F; ++b) leads.push_back(static_cast<unsigned char>(b));
  for (int b = 0xE0; b <= 0xFC; ++b) leads.push_back(static_cast<unsigned char>(b));
  return leads;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Each sweep runs once per kernel level, with both cores' kernels of that
// level in use.
using AtLevel = support::AtLevel<fieldtext::UseLevel, textcodec::UseLevel>;
const auto kLevels = testing::ValuesIn(simd::kLevels);
using support::LevelParamName;

class ScannerSweep : public AtLevel {};
class Base64Sweep : public AtLevel {};
class RemoveCRLFSweep : public AtLevel {};
INSTANTIATE_TEST_SUITE_P(Kernels, ScannerSweep, kLevels, LevelParamName);
INSTANTIATE_TEST_SUITE_P(Kernels, Base64Sweep, kLevels, LevelParamName);
INSTANTIATE_TEST_SUITE_P(Kernels, RemoveCRLFSweep, kLevels, LevelParamName);

// The first difference between the scanner, with the kernels in use, and
// the reference for this text and separator (neither empty, neither holding
// a zero byte), over every field number up to one past the last field and
// the offsets -1, 0, and `from` to one past the end; empty when they agree
// throughout.
std::string ScannerDifference(const std::string& source, const std::string& separator, int32_t from = 1) {
  Exact text(source), sep(separator);
  const char *s = source.c_str(), *p = separator.c_str();
  auto where = [&] { return "text " + Hex(source) + "separator " + Hex(separator) + ": "; };

  const int32_t count = reference::CountFields(s, p);
  size_t gotCount = fieldtext::CountFields(text.view(), sep.view());
  if (gotCount != static_cast<size_t>(count))
    return where() + "CountFields " + std::to_string(gotCount) + ", expected " + std::to_string(count);

  for (int32_t n = 1; n <= count + 1; ++n) {
    size_t start = fieldtext::FieldStart(text.view(), sep.view(), static_cast<size_t>(n));
    std::string_view field = fieldtext::Field(text.view(), sep.view(), static_cast<size_t>(n));
    int32_t top = reference::NthFieldtop(s, p, n);
    if (start + 1 != static_cast<size_t>(top) || field != reference::NthField(s, p, n))
      return where() + "field " + std::to_string(n) + " at " + std::to_string(start) + ": " + Hex(field) +
             ", expected at " + std::to_string(top - 1) + ": " + Hex(reference::NthField(s, p, n));
  }

  const int32_t length = static_cast<int32_t>(source.size());
  for (int32_t point = -1; point <= length + 1; point = point == 0 ? from : point + 1) {
    fieldtext::FieldAt at = fieldtext::FieldAtOffset(text.view(), sep.view(), point);
    reference::At want = reference::FieldAt(reference::U(s), reference::U(p), point);
    if (at.start != want.start || at.number != static_cast<size_t>(want.number))
      return where() + "FieldAtOffset(" + std::to_string(point) + ") start " + std::to_string(at.start) + " number " +
             std::to_string(at.number) + ", expected start " + std::to_string(want.start) + " number " +
             std::to_string(want.number);
  }
  return "";
}

// Each lead byte followed by every byte value, alone and at the end of a
// text, against separators that the pair could hide or complete: the second
// byte alone, the second byte with the comma after it, the lead byte alone,
// and the pair. Where the vector kernels serve the separator, also followed
// by more text across their 32-byte blocks; there the offsets checked are the
// ends and those near the pair. And the pair at the end of the first, second
// and third block of a longer text, where the character it starts runs from
// one block into the next of a pair of blocks, from the AVX2 kernel's
// two-block loop into its one-block tail, and from one tail block into the
// next; there the offsets checked are those near the last pair.
TEST_P(ScannerSweep, EveryLeadByteFollowedByEveryByteValue) {
  const std::string filler(31, 'a'), between(30, 'a');
  const bool vector = GetParam() != simd::Level::Scalar;
  for (unsigned char lead : LeadBytes()) {
    for (int b = 1; b <= 255; ++b) {
      std::string pair = Bytes({lead, b});
      const std::string separators[] = {Bytes({b}), Bytes({b, ','}), Bytes({lead}), pair};
      for (const std::string& sep : separators) {
        // A separator the vector kernels leave to the scalar ones is checked
        // at the scalar level.
        if (vector && !fieldtext::VectorKernelsServe(sep)) continue;
        ASSERT_EQ(ScannerDifference(pair, sep), "");
        ASSERT_EQ(ScannerDifference("x," + pair, sep), "");
        if (vector) {
          ASSERT_EQ(ScannerDifference(filler + pair + ",c", sep, 29), "");
          ASSERT_EQ(ScannerDifference(filler + pair + between + pair + between + pair + ",c", sep, 93), "");
        }
      }
    }
  }
}

// Every byte value as a text's last byte, after a plain byte, after a comma
// and alone; a lead byte there has nothing after it and counts as a single byte.
// Also as the last byte of the first, second and third block, where the
// kernels end their loops; there the offsets checked are those near the end.
TEST_P(ScannerSweep, EveryByteValueAsTheLastByte) {
  for (int v = 1; v <= 255; ++v) {
    std::string last = Bytes({v});
    const std::string texts[] = {last, "a" + last, "a," + last, "a,b," + last, std::string(31, 'a') + last,
                                 std::string(63, 'a') + last, "a," + std::string(93, 'a') + last};
    const std::string separators[] = {",", last, "," + last, Bytes({'a', v})};
    for (const std::string& text : texts)
      for (const std::string& sep : separators)
        ASSERT_EQ(ScannerDifference(text, sep, text.size() > 32 ? static_cast<int32_t>(text.size()) - 3 : 1), "");
  }
}

// Double-byte separators, served by the vector kernels where their trailing
// run of lead-range bytes is even and by the step-by-step scan where it is
// odd: first every short text over a lead byte, a byte that is both a trail
// byte and plain, and a plain byte; then texts dense in lead bytes of up to
// a few blocks past the widest kernel's loop.
TEST_P(ScannerSweep, DoubleByteSeparatorsOverTextsDenseInLeadBytes) {
  const std::string separators[] = {"\x81\x41", "\x81\x81", "a\x81\x81", "\x81\x41\x81", "\x81", "\x41\x81"};
  const char symbols[] = {'\x81', '\x41', 'a'};
  for (size_t n = 1; n <= 7; ++n) {
    size_t texts = 1;
    for (size_t i = 0; i < n; ++i) texts *= 3;
    for (size_t code = 0; code < texts; ++code) {
      std::string text(n, '\0');
      for (size_t i = 0, c = code; i < n; ++i, c /= 3) text[i] = symbols[c % 3];
      for (const std::string& sep : separators) ASSERT_EQ(ScannerDifference(text, sep), "");
    }
  }
  const std::string alphabet = "\x81\x41\x9F\xE0\xFC\x40" "a";
  uint32_t state = 7;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (const std::string& sep : separators) {
    for (int i = 0; i < 24; ++i) {
      std::string text(1 + next() % 200, '\0');
      for (char& c : text) c = alphabet[next() % alphabet.size()];
      ASSERT_EQ(ScannerDifference(text, sep), "");
    }
  }
}

// ---- Base64 -----------------------------------------------------------------

std::string Encoded(std::string_view bytes) {
  Exact in(bytes);
  size_t room = textcodec::Base64EncodedSize(bytes.size());
  Exact out(room);
  size_t length = textcodec::Base64Encode(in.bytes(), in.size(), out.data());
  EXPECT_LE(length, room);
  return std::string(out.data(), length < room ? length : room);
}

std::string Decoded(std::string_view text) {
  Exact in(text);
  size_t room = textcodec::Base64DecodedCapacity(text.size());
  Exact out(room);
  size_t count = textcodec::Base64Decode(in.data(), in.size(), reinterpret_cast<unsigned char*>(out.data()));
  EXPECT_LE(count, room);
  return std::string(out.data(), count < room ? count : room);
}

std::string Ref(std::string (*fn)(const unsigned char*, size_t), std::string_view bytes) {
  return fn(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Encodes bytes and decodes the result back, against the reference.
void ExpectRoundTrip(const std::string& bytes) {
  std::string text = Encoded(bytes);
  EXPECT_EQ(text, Ref(reference::Encode, bytes)) << "input " << Hex(bytes);
  EXPECT_EQ(Decoded(text), bytes) << "input " << Hex(bytes);
}

void ExpectDecoded(const std::string& chars) {
  EXPECT_EQ(Decoded(chars), Ref(reference::Decode, chars)) << "text " << Hex(chars);
}

// Every byte value at every position of every input of 1 to 64 bytes: in the
// v-th input of a length, byte i holds v + i, so that across the 256 inputs
// each value meets each place in a group of three and each lane a wider
// kernel might use, with a whole group, a part group or nothing after it.
TEST_P(Base64Sweep, EncodeEveryByteValueAtEveryOffset) {
  for (size_t n = 1; n <= 64; ++n) {
    for (int v = 0; v <= 255; ++v) {
      std::string bytes(n, '\0');
      for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(v + static_cast<int>(i));
      ExpectRoundTrip(bytes);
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
      std::string chars(n, '\0');
      for (size_t i = 0; i < n; ++i) chars[i] = static_cast<char>(v + static_cast<int>(i));
      ExpectDecoded(chars);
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
  std::string all(256, '\0');
  for (int v = 0; v < 256; ++v) all[v] = static_cast<char>(v);
  for (size_t n = 0; n <= 64; ++n) {
    for (size_t start = 0; start < 256; ++start) {
      ExpectRoundTrip((all + all).substr(start, n));
      if (HasFailure()) return;
    }
    ExpectDecoded(Ref(reference::Encode, all + all).substr(0, n));
  }
}

// All 256 byte values in one input, starting at each of the 256 values.
TEST_P(Base64Sweep, AllByteValuesFromEveryStart) {
  for (int start = 0; start < 256; ++start) {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(start + i);
    ExpectRoundTrip(bytes);
    ExpectDecoded(bytes);
    if (HasFailure()) return;
  }
}

// ---- CR-LF removal ----------------------------------------------------------

// The first difference between CR-LF removal, with the kernels in use, and
// the reference for the bytes of `in`, with `out` as the room for the result
// (both of exactly the text's size); empty when they agree.
std::string RemoveCRLFDifference(Exact& in, Exact& out) {
  size_t count = textcodec::RemoveCRLF(in.data(), in.size(), out.data());
  if (count > in.size()) return "text " + Hex(in.view()) + ": " + std::to_string(count) + " bytes kept";
  std::string want = reference::RemoveCRLF(in.bytes(), in.size());
  if (out.view().substr(0, count) == want) return "";
  return "text " + Hex(in.view()) + ": " + Hex(out.view().substr(0, count)) + ", expected " + Hex(want);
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
