// plughost's text forms of arguments and results: escapes, integers, colours
// and arguments read by their declared type.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "refhost/plughost_args.h"

namespace {

using namespace std::string_literals;
using refhost::Arg;
using refhost::Type;

// ---------------------------------------------------------------------------
// Escapes

TEST(Escapes, ParseAndPrint) {
  // Reading takes more spellings than printing gives back: hex digits in either case, and a hex
  // form even for a byte that has a shorter one. \x0a is read as byte 10 and printed as \n; \x41
  // is read and printed as a plain A.
  const struct {
    const char* text;
    std::string bytes;
    const char* printed;  // Escape(bytes), where it differs from text
  } cases[] = {
      {"", "", nullptr},
      {"plain text ~!", "plain text ~!", nullptr},
      {"a\\\\b", "a\\b", nullptr},
      {"\\r\\n", "\r\n", nullptr},
      {"\\x00\\x7F\\x80\\xFF", "\x00\x7F\x80\xFF"s, nullptr},
      {"\\xab\\xCd", "\xAB\xCD", "\\xAB\\xCD"},
      {"\\x0a\\x0D\\x5C", "\n\r\\", "\\n\\r\\\\"},
      {"\\x41\\x7e\\x20", "A~ ", "A~ "},
      {"\\x09", "\t", nullptr},
  };
  for (const auto& c : cases) {
    refhost::Expected<std::string> bytes = plughost::ParseEscapes(c.text);
    // A failed parse holds no value, so the test must stop here before *bytes is read.
    ASSERT_TRUE(bytes) << c.text << ": " << bytes.error().message;
    EXPECT_EQ(*bytes, c.bytes) << c.text;
    EXPECT_EQ(plughost::Escape(c.bytes), c.printed ? c.printed : c.text) << c.text;
  }
}

TEST(Escapes, EveryByteValueRoundTrips) {
  std::string all;
  // The counter is an int because an 8-bit one could never reach 256 to end the loop.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string printed = plughost::Escape(all);
  // Taken as unsigned, so that bytes from 0x80 up are compared and reported as 128 to 255 even
  // where plain char is signed. The space, 0x20, may stand as it is; 0x7F may not.
  for (unsigned char c : printed) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " printed as is";
  EXPECT_EQ(plughost::ParseEscapes(printed), all);
}

TEST(Escapes, BadEscapesAreRefused) {
  // A backslash must be followed by another backslash, r, n, or a lower-case x with two hex
  // digits. In the last text the first two backslashes make a pair and the third is left with
  // nothing after it.
  for (const char* text : {"\\", "ab\\", "\\t", "\\0", "\\x", "\\x4", "a\\x4", "\\xG0", "\\x4g", "\\X41", "\\\\\\"}) {
    refhost::Expected<std::string> bytes = plughost::ParseEscapes(text);
    ASSERT_FALSE(bytes) << text;
    EXPECT_NE(bytes.error().message.find("bad escape"), std::string::npos) << text << ": " << bytes.error().message;
  }
}

// ---------------------------------------------------------------------------
// Integers, colours, arguments

TEST(Numbers, Integers) {
  const struct {
    const char* text;
    int32_t value;
  } good[] = {
      {"0", 0}, {"-0", 0}, {"+5", 5}, {"007", 7}, {"-1", -1},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"+2147483647", INT32_MAX},
  };
  for (const auto& c : good) EXPECT_EQ(plughost::ParseInteger(c.text), c.value) << c.text;

  // The two reasons must stay apart: digits that do not fit 32 bits are out of range, however many
  // there are, while an empty text, a lone sign, a space or a hex form is no integer at all.
  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"2147483648", "out of range"}, {"-2147483649", "out of range"}, {"99999999999999999999999", "out of range"},
      {"", "not an integer"}, {"-", "not an integer"}, {"+", "not an integer"}, {" 1", "not an integer"},
      {"1 ", "not an integer"}, {"1.0", "not an integer"}, {"0x10", "not an integer"}, {"--1", "not an integer"},
      {"&h10", "not an integer"},
  };
  for (const auto& c : bad) {
    refhost::Expected<int32_t> value = plughost::ParseInteger(c.text);
    ASSERT_FALSE(value) << c.text;
    EXPECT_NE(value.error().message.find(c.why), std::string::npos) << c.text << ": " << value.error().message;
  }
}

// A colour is hexadecimal after &h or &H, or plain decimal, and at most 0xFFFFFF either way:
// 16777215 is that limit, and 16777216 and &h1000000 are both one above it.
TEST(Numbers, Colours) {
  const struct {
    const char* text;
    int32_t value;
  } good[] = {
      {"&hFF00FF", 0xFF00FF}, {"&h0", 0}, {"&Hff", 0xFF}, {"&h00ABcd", 0xABCD},
      {"&hFFFFFF", 0xFFFFFF}, {"0", 0}, {"16777215", 0xFFFFFF}, {"255", 255},
  };
  for (const auto& c : good) EXPECT_EQ(plughost::ParseColor(c.text), c.value) << c.text;
  for (const char* text : {"&h", "&h1000000", "&hGG", "&h-1", "#FF0000", "16777216", "-1", "", "red"})
    EXPECT_FALSE(plughost::ParseColor(text)) << text;
}

TEST(Numbers, ArgumentsByDeclaredType) {
  refhost::Expected<Arg> s = plughost::ParseArg(Type::String, "a\\x00b");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type, Type::String);
  // The zero byte stays in the text, so the expected value needs the s suffix; as a plain literal
  // it would end after the a.
  EXPECT_EQ(s->text, "a\0b"s);
  EXPECT_FALSE(s->null);

  refhost::Expected<Arg> i = plughost::ParseArg(Type::Integer, "-12");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->type, Type::Integer);
  EXPECT_EQ(i->word, -12);

  refhost::Expected<Arg> c = plughost::ParseArg(Type::Color, "&h102030");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, Type::Color);
  EXPECT_EQ(c->word, 0x102030);

  refhost::Expected<Arg> o = plughost::ParseArg(Type::Other, "16");  // a handle such as a Sound
  ASSERT_TRUE(o);
  EXPECT_EQ(o->type, Type::Other);
  EXPECT_EQ(o->word, 16);

  // The declared type decides which texts are good: &h10 would do for a Color but not for an
  // Integer, and -5 for an Integer but not for a Color.
  EXPECT_FALSE(plughost::ParseArg(Type::String, "\\q"));
  EXPECT_FALSE(plughost::ParseArg(Type::Integer, "&h10"));
  EXPECT_FALSE(plughost::ParseArg(Type::Color, "-5"));
  EXPECT_FALSE(plughost::ParseArg(Type::Other, "x"));
}

// ---------------------------------------------------------------------------
// The words that ask for the usage

TEST(Help, AskedForByTheUsualWords) {
  // The whole word must match, in this case exactly; a longer word that begins with /? does not
  // ask for help.
  for (const char* word : {"--help", "-h", "/?"}) EXPECT_TRUE(plughost::AsksForHelp(word)) << word;
  for (const char* word : {"", "-help", "--h", "/h", "/", "?", "-?", "/?x", "list", "-H", "--HELP"})
    EXPECT_FALSE(plughost::AsksForHelp(word)) << word;
}

}  // namespace
