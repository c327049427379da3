// The Base64 and CR-LF cores, driven without any host, at every kernel level
// the machine runs. Every case runs on exact-size heap buffers, so that ASan
// catches a read or write out of bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "testsupport/codec.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

namespace textcodec {
namespace {

using namespace std::string_literals;

// Each case through the functions of codec.h, on exact-size blocks, once per
// kernel level.
class CodecTest : public support::AtLevel<UseLevel> {
 protected:
  static std::string Encode(std::string_view in) { return support::Encoded(in); }
  static std::string Decode(std::string_view in) { return support::Decoded(in); }
  static std::string RemovePairs(std::string_view in) { return support::WithoutCRLF(in); }
};

// Base64 alone and CR-LF removal alone, each at the levels whose kernels of
// it are their own, and the two one after the other.
class Base64Test : public CodecTest {};
class RemoveCRLFTest : public CodecTest {};
INSTANTIATE_TEST_SUITE_P(Base64, Base64Test, support::LevelsOf(support::Base64Kernels()), support::LevelParamName);
INSTANTIATE_TEST_SUITE_P(CRLF, RemoveCRLFTest, support::LevelsOf(support::CRLFKernels()), support::LevelParamName);
INSTANTIATE_TEST_SUITE_P(Textcodec, CodecTest, support::LevelsOf(support::CodecKernels()), support::LevelParamName);

const char* const kAlphabet = reference::Alphabet();

TEST(Base64Alphabet, ValuesAndCharactersMatchTheTableAndEverythingElseIsZero) {
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(Base64ValueToChar(static_cast<unsigned char>(v)), static_cast<unsigned char>(kAlphabet[v]));
  }
  for (int c = 0; c < 256; ++c) {
    const char* at = std::char_traits<char>::find(kAlphabet, 64, static_cast<char>(c));
    int expected = at ? static_cast<int>(at - kAlphabet) : 0;
    EXPECT_EQ(Base64CharToValue(static_cast<unsigned char>(c)), expected) << "byte " << c;
  }
}

struct Pair {
  std::string bytes;
  std::string text;
};

// RFC 4648, section 10, plus zero bytes and bytes from 0x80 up.
const Pair kEncodings[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\0"s, "AA=="},
    {"\0\0"s, "AAA="},
    {"\0\0\0"s, "AAAA"},
    {"a\0b"s, "YQBi"},
    {"\xff", "/w=="},
    {"\xff\xff\xff", "////"},
    {"\xfb\xef\xbe", "++++"},
    {"\x80\x00\x7f"s, "gAB/"},
};

TEST_P(Base64Test, EncodesAndDecodesPublishedVectors) {
  for (const Pair& p : kEncodings) {
    EXPECT_EQ(Encode(p.bytes), p.text);
    EXPECT_EQ(Decode(p.text), p.bytes) << p.text;
  }
}

TEST_P(Base64Test, RoundTripsEveryByteValueAtEveryLengthAndOffset) {
  std::string all;
  for (int i = 0; i < 3 * 256; ++i) all += static_cast<char>(i * 7 + i / 256);
  for (size_t offset = 0; offset < 3; ++offset) {
    for (size_t length = 0; length + offset <= 80; ++length) {
      std::string bytes = all.substr(offset, length);
      EXPECT_EQ(Decode(Encode(bytes)), bytes) << "offset " << offset << " length " << length;
    }
  }
  EXPECT_EQ(Decode(Encode(all)), all);
}

TEST_P(Base64Test, LongInputEncodesToOneUnbrokenLine) {
  std::string text = Encode(std::string(3000, '\xa5'));
  ASSERT_EQ(text.size(), 4000u);
  EXPECT_EQ(text.find_first_not_of(kAlphabet), std::string::npos);
}

// Texts that are not well-formed Base64 still decode, by fixed rules.
const Pair kLenientDecodings[] = {
    // "=" third: one byte, whatever stands fourth.
    {"A", "QQ=="},
    {"A", "QQ=Q"},
    {"A", "QQ=\xff"},
    // "=" only fourth: two bytes.
    {"A\0"s, "QQA="},
    // "=" first or second is a character of value 0.
    {"\x01\x04\x10", "=QQQ"},
    {"\0\0\0"s, "A=AA"},
    {"\0\0\0"s, "==AA"},
    // Padded groups are consumed and decoding goes on after them.
    {"ffo", "Zg==Zm8="},
    {"fAf\0"s, "Zg==QQ==Zg"},
    // Line breaks and spaces are characters of value 0 and shift the grouping.
    {"foo\x00\x06\x26\x17\x20"s, "Zm9v\r\nYmFy"},
    {"\0\0\x04\x84\0\x80"s, " AAEh C"},
    // A last group cut short: the end stands as one more character of value 0,
    // then "=". Three left yield three bytes, two yield two, one yields one.
    {"fooba\0"s, "Zm9vYmE"},
    {"foob\0"s, "Zm9vYg"},
    {"foo@", "Zm9vQ"},
    {"A", "QQ="},
    {"@\0"s, "Q="},
    {"\0"s, "="},
};

TEST_P(Base64Test, DecodesMalformedTextByFixedRules) {
  for (const Pair& p : kLenientDecodings) {
    EXPECT_EQ(Decode(p.text), p.bytes) << p.text;
  }
}

TEST_P(Base64Test, EveryByteOutsideTheAlphabetDecodesLikeTheLetterA) {
  const std::string base = "QUJD";  // "ABC"
  for (int c = 0; c < 256; ++c) {
    if (std::char_traits<char>::find(kAlphabet, 64, static_cast<char>(c)) || c == '=') continue;
    for (size_t place = 0; place < 4; ++place) {
      std::string text = base, letterA = base;
      text[place] = static_cast<char>(c);
      letterA[place] = 'A';
      EXPECT_EQ(Decode(text), Decode(letterA)) << "byte " << c << " in place " << place;
    }
  }
}

TEST_P(Base64Test, DecodesEveryShortTextWithinItsCapacity) {
  // Every text of up to seven characters over a few telling bytes, on
  // exact-size buffers: nothing is read past the text or written past the
  // room, and the bytes are the reference's.
  const char chars[] = {'Q', '=', '\n', '\xff'};
  for (size_t length = 0; length <= 7; ++length) {
    size_t combinations = size_t{1} << (2 * length);
    for (size_t k = 0; k < combinations; ++k) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += chars[k >> (2 * i) & 3];
      std::string bytes = Decode(text);
      size_t groups = (length + 3) / 4;
      EXPECT_GE(bytes.size(), groups);
      EXPECT_LE(bytes.size(), 3 * groups);
      EXPECT_EQ(bytes, reference::Decode(text)) << support::Show(text);
    }
  }
}

TEST_P(CodecTest, LineBrokenBase64DecodesAfterItsPairsAreRemoved) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 37);
  std::string text = Encode(bytes), broken;
  for (size_t i = 0; i < text.size(); i += 76) broken += text.substr(i, 76) + "\r\n";
  EXPECT_NE(Decode(broken), bytes);
  EXPECT_EQ(Decode(RemovePairs(broken)), bytes);
}

TEST(Base64Sizes, EncodedSizeIsFourCharactersPerStartedGroupAndZeroWhenItWouldNotFitASize) {
  EXPECT_EQ(Base64EncodedSize(0), 0u);
  EXPECT_EQ(Base64EncodedSize(1), 4u);
  EXPECT_EQ(Base64EncodedSize(3), 4u);
  EXPECT_EQ(Base64EncodedSize(4), 8u);
  EXPECT_EQ(Base64EncodedSize(1610612733), 2147483644u);
  EXPECT_EQ(Base64EncodedSize(1610612734), 2147483648u);             // no 32-bit limit here (the methods have one)
  EXPECT_EQ(Base64EncodedSize(SIZE_MAX / 4 * 3), SIZE_MAX / 4 * 4);  // the longest that fits
  EXPECT_EQ(Base64EncodedSize(SIZE_MAX / 4 * 3 + 1), 0u);
  EXPECT_EQ(Base64EncodedSize(SIZE_MAX), 0u);
}

TEST(Base64Sizes, DecodedCapacityIsThreeBytesPerStartedGroup) {
  EXPECT_EQ(Base64DecodedCapacity(0), 0u);
  EXPECT_EQ(Base64DecodedCapacity(1), 3u);
  EXPECT_EQ(Base64DecodedCapacity(4), 3u);
  EXPECT_EQ(Base64DecodedCapacity(5), 6u);
  EXPECT_EQ(Base64DecodedCapacity(INT32_MAX), 1610612736u);
  EXPECT_EQ(Base64DecodedCapacity(SIZE_MAX), (SIZE_MAX / 4 + 1) * 3);  // no wrap-around
}

struct Removal {
  std::string text;
  std::string kept;
};

const Removal kRemovals[] = {
    {"", ""},
    {"plain text", "plain text"},
    {"\r\n", ""},
    {"\r\n\r\n\r\n", ""},
    {"one\r\ntwo", "onetwo"},
    {"one\r\ntwo\r\n", "onetwo"},
    // Lone CR, lone LF, LF-CR and a CR at the end are kept.
    {"\r", "\r"},
    {"\n", "\n"},
    {"a\n\rb", "a\n\rb"},
    {"ab\r", "ab\r"},
    {"\r\0\n"s, "\r\0\n"s},
    // One pass from the left: pairs do not overlap, and a pair formed by a
    // removal stays.
    {"\r\r\n", "\r"},
    {"\r\n\n", "\n"},
    {"\r\r\n\n", "\r\n"},
    {"\r\r\r\n\n\n", "\r\r\n\n"},
    // Zero bytes and bytes from 0x80 up are ordinary bytes.
    {"a\0\r\n\0b"s, "a\0\0b"s},
    {"\x80\xff\r\n\xfe\x8d\x8a", "\x80\xff\xfe\x8d\x8a"},
};

TEST_P(RemoveCRLFTest, RemovesCRLFPairsAndKeepsEverythingElse) {
  for (const Removal& r : kRemovals) {
    EXPECT_EQ(RemovePairs(r.text), r.kept) << testing::PrintToString(r.text);
  }
}

}  // namespace
}  // namespace textcodec
