// plughost's text forms of arguments and results: escapes, integers, colours
// and arguments read by their declared type.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "refhost/plughost_args.h"

namespace {

using namespace std::string_literals;
using refhost::Arg;
using refhost::Type;

// ---------------------------------------------------------------------------
// Escapes

TEST(Escapes, ParseAndPrint) {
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
    // ASSERT rather than EXPECT, because the next line dereferences the result, which holds no
    // string after a failed parse.
    ASSERT_TRUE(bytes) << c.text << ": " << bytes.error().message;
    EXPECT_EQ(*bytes, c.bytes) << c.text;
    EXPECT_EQ(plughost::Escape(c.bytes), c.printed ? c.printed : c.text) << c.text;
  }
}

TEST(Escapes, EveryByteValueRoundTrips) {
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop. The zero byte goes in as well, so neither direction may stop at it.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string printed = plughost::Escape(all);
  for (unsigned char c : printed) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " printed as is";
  EXPECT_EQ(plughost::ParseEscapes(printed), all);
}

TEST(Escapes, BadEscapesAreRefused) {
  // Each text breaks one rule: nothing after the backslash, a letter with no escape (\t and \0 are
  // not known here), fewer than two hex digits, a digit that is not hex, or a capital X. In the
  // last, the first two backslashes make a pair and the third is left alone.
  for (const char* text : {"\\", "ab\\", "\\t", "\\0", "\\x", "\\x4", "a\\x4", "\\xG0", "\\x4g", "\\X41", "\\\\\\"}) {
    refhost::Expected<std::string> bytes = plughost::ParseEscapes(text);
    ASSERT_FALSE(bytes) << text;
    EXPECT_NE(bytes.error().message.find("bad escape"), std::string::npos) << text << ": " << bytes.error().message;
  }
}

// Whether a message is printable ASCII, as every console shows it alike.
bool Printable(const std::string& message) {
  // As unsigned char, bytes from 0x80 up exceed 0x7F, so the second test catches them together
  // with DEL. An empty message passes.
  for (unsigned char c : message)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

TEST(Escapes, ReadDoubleByte) {
  // The second byte &h5C of a Shift_JIS character typed as it stands is no
  // escape: 表示,予定, ソ, 能 and every other lead-range byte before a
  // backslash. After the character, escapes work as before.
  const struct {
    // Traced for the third row: the bytes are 83 5C 5C 6E. 83 takes the first 5C as its second
    // byte, and the remaining 5C 6E is the escape for a line feed, which gives 83 5C 0A.
    std::string text, bytes;
  } cases[] = {
      {"\x95\\\x8E\xA6,\x97\\\x92\xE8"s, "\x95\\\x8E\xA6,\x97\\\x92\xE8"s},  // 表示,予定
      {"\x83\\n", "\x83\\n"},                                                // ソ, then the letter n
      {"\x83\\\\n", "\x83\\\n"},                                             // ソ, then the escape \n
      {"\x94\\\\x41\\\\", "\x94\\A\\"},                                      // 能, then \x41 and a doubled backslash
      {"\x81\\x41", "\x81\\x41"},                                            // the character takes the backslash
      {"\\x83\\\\", "\x83\\"},                                               // an escaped lead byte takes nothing
      {"a\x81", "a\x81"},                                                    // a lead byte last stands alone
  };
  for (const auto& c : cases) EXPECT_EQ(plughost::ParseEscapes(c.text), c.bytes) << plughost::Escape(c.text);
  // Walks the whole upper half, so the edges of both lead ranges are tested from each side: 80,
  // A0, DF and FD must not take the backslash, while 81, 9F, E0 and FC must.
  for (int b = 0x80; b < 0x100; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    // The braces matter: they list two characters. Parentheses would choose the constructor that
    // takes a count and a character, and build a run of backslashes.
    const std::string text{static_cast<char>(b), '\\'};
    refhost::Expected<std::string> bytes = plughost::ParseEscapes(text);
    EXPECT_EQ(static_cast<bool>(bytes), lead) << "byte " << b;  // else a lone backslash
    if (bytes) {
      EXPECT_EQ(*bytes, text) << "byte " << b;
    }
  }
}

TEST(Escapes, ErrorsNameTheBackslashsByteAndQuoteNoRawByte) {
  // The offset counts bytes of the typed text, not of the result. In ab\\\t the pair at 2 and 3 is
  // a good escape, so the fault is at 4; after 83 5C the next backslash is at 2, since the
  // character took the one at 1.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"\\q", "bad escape \\q at byte 0 (use \\xNN, \\r, \\n or \\\\)"},
      {"a\\q", "bad escape \\q at byte 1 ("},
      {"ab\\\\\\t", "bad escape \\t at byte 4 ("},
      {"ab\\x4", "bad escape \\x at byte 2 ("},
      {"\x83\\\\q", "bad escape \\q at byte 2 ("},
      {"\x95\\\\\x8E\xA6", "bad escape: a backslash before the byte \\x8E at byte 2 ("},
      {"\\ ", "bad escape: a backslash before the byte \\x20 at byte 0 ("},
  };
  for (const auto& c : cases) {
    refhost::Expected<std::string> bytes = plughost::ParseEscapes(c.text);
    ASSERT_FALSE(bytes) << c.message;
    // rfind from position 0 tests for a prefix, so only the first row has to spell out the hint in
    // parentheses.
    EXPECT_EQ(bytes.error().message.rfind(c.message, 0), 0u) << bytes.error().message;
    EXPECT_TRUE(Printable(bytes.error().message)) << bytes.error().message;
  }
}

// ---------------------------------------------------------------------------
// Integers, colours, arguments

TEST(Numbers, Integers) {
  // Both ends of the 32-bit range must be accepted, and INT32_MIN has no positive counterpart, so
  // negating a parsed 2147483648 would not fit in an int32_t.
  const struct {
    const char* text;
    int32_t value;
  } good[] = {
      // clang-format off
      {"0", 0}, {"-0", 0}, {"+5", 5}, {"007", 7}, {"-1", -1},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"+2147483647", INT32_MAX},
      // clang-format on
  };
  for (const auto& c : good) EXPECT_EQ(plughost::ParseInteger(c.text), c.value) << c.text;

  // The two reasons are kept apart: well-formed digits that don't fit are out of range, anything
  // else is not an integer. The longest number exceeds 64 bits too, so a wider accumulator that
  // wraps would not pass.
  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"2147483648", "out of range"}, {"-2147483649", "out of range"}, {"99999999999999999999999", "out of range"},
      {"", "not an integer"},         {"-", "not an integer"},         {"+", "not an integer"},
      {" 1", "not an integer"},       {"1 ", "not an integer"},        {"1.0", "not an integer"},
      {"0x10", "not an integer"},     {"--1", "not an integer"},       {"&h10", "not an integer"},
  };
  for (const auto& c : bad) {
    refhost::Expected<int32_t> value = plughost::ParseInteger(c.text);
    ASSERT_FALSE(value) << c.text;
    EXPECT_NE(value.error().message.find(c.why), std::string::npos) << c.text << ": " << value.error().message;
  }
}

TEST(Numbers, Colours) {
  // The prefix and the hex digits may be in either case. Without &h the digits are decimal, so 255
  // is 0xFF.
  const struct {
    const char* text;
    int32_t value;
  } good[] = {
      {"&hFF00FF", 0xFF00FF}, {"&h0", 0}, {"&Hff", 0xFF},         {"&h00ABcd", 0xABCD},
      {"&hFFFFFF", 0xFFFFFF}, {"0", 0},   {"16777215", 0xFFFFFF}, {"255", 255},
  };
  for (const auto& c : good) EXPECT_EQ(plughost::ParseColor(c.text), c.value) << c.text;
  // A sign after &h is a malformed colour, whereas a plain -1 reads as a number and belongs with
  // the out-of-range texts below.
  for (const char* text : {"&h", "&hGG", "&h-1", "&h 1", "#FF0000", "", "red", "1.0"}) {
    refhost::Expected<int32_t> value = plughost::ParseColor(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().message.rfind("not a colour", 0), 0u) << value.error().message;
  }
  // Too large is one fault, with one message, in either form.
  for (const char* text : {"&h1000000", "&hFFFFFFFFFFFFFFFF", "16777216", "2147483648", "99999999999999", "-1"}) {
    // 2147483648 doesn't even fit in an int32_t, yet it must give the colour message and not
    // ParseInteger's own.
    refhost::Expected<int32_t> value = plughost::ParseColor(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().message, "colour out of range: "s + text + " (use &h0 to &hFFFFFF, or 0 to 16777215)");
  }
  // Nine digits, more than a colour needs, but the value is what counts, so leading zeros do no
  // harm.
  EXPECT_EQ(plughost::ParseColor("&h0000000FF"), 0xFF);
}

TEST(Numbers, ArgumentsByDeclaredType) {
  refhost::Expected<Arg> s = plughost::ParseArg(Type::String, "a\\x00b");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type, Type::String);
  // The s suffix keeps the expected value three bytes long; a plain literal would end at the zero
  // byte.
  EXPECT_EQ(s->text, "a\0b"s);
  EXPECT_FALSE(s->null);

  refhost::Expected<Arg> i = plughost::ParseArg(Type::Integer, "-12");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->type, Type::Integer);
  // Numbers of every kind arrive in word; text carries only String arguments.
  EXPECT_EQ(i->word, -12);

  refhost::Expected<Arg> c = plughost::ParseArg(Type::Color, "&h102030");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, Type::Color);
  EXPECT_EQ(c->word, 0x102030);

  refhost::Expected<Arg> o = plughost::ParseArg(Type::Other, "16");  // a handle such as a Sound
  ASSERT_TRUE(o);
  EXPECT_EQ(o->type, Type::Other);
  EXPECT_EQ(o->word, 16);

  // Each type keeps to its own grammar: &h10 is a good Color but no Integer, and -5 a good Integer
  // but no Color.
  EXPECT_FALSE(plughost::ParseArg(Type::String, "\\q"));
  EXPECT_FALSE(plughost::ParseArg(Type::Integer, "&h10"));
  EXPECT_FALSE(plughost::ParseArg(Type::Color, "-5"));
  EXPECT_FALSE(plughost::ParseArg(Type::Other, "x"));
}

TEST(Numbers, MessagesQuoteNoRawByte) {
  // String is left out because it accepts this text: 94 takes the backslash, and 8E stands alone
  // at the end.
  for (Type type : {Type::Integer, Type::Color, Type::Other}) {
    refhost::Expected<Arg> a = plughost::ParseArg(type, "\x94\\\x8E");
    ASSERT_FALSE(a);
    // Only the unprintable bytes are escaped here. The backslash between them appears once, not
    // doubled as Escape would write it.
    EXPECT_NE(a.error().message.find("\\x94\\\\x8E"), std::string::npos) << a.error().message;
    EXPECT_TRUE(Printable(a.error().message)) << a.error().message;
  }
}

// ---------------------------------------------------------------------------
// A String argument from a file

TEST(ArgumentFile, TheFilesBytesAsTheyAre) {
  // Every byte value, a lead-range byte before a backslash, and text that
  // would be escapes on the command line: none is read, all are kept.
  std::string bytes = "a\\x41\\q\x83\\"s;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string path = "plughost_args_test.argument";
  // Binary mode, since text mode on Windows would write each line feed as CR LF and the comparison
  // would fail.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  // Closed before parsing, because the bytes may still sit in the stream's buffer until then.
  std::fclose(f);
  refhost::Expected<Arg> a = plughost::ParseArg(Type::String, "@" + path);
  f = std::fopen((path + ".empty").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fclose(f);
  refhost::Expected<Arg> empty = plughost::ParseArg(Type::String, "@" + path + ".empty");
  // Both files are removed before the results are checked, so a failed ASSERT below doesn't leave
  // them behind.
  std::remove(path.c_str());
  std::remove((path + ".empty").c_str());
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->text, bytes);
  // An empty file is a valid empty argument, not a read error.
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->text, "");

  // A text's own leading @ is \x40; a number is never read from a file.
  EXPECT_EQ(plughost::ParseArg(Type::String, "\\x40" + path)->text, "@" + path);
  EXPECT_FALSE(plughost::ParseArg(Type::Integer, "@" + path));
}

TEST(ArgumentFile, AFileThatCannotBeRead) {
  // The name after the @ is taken as it stands, without reading escapes. In the folder's case
  // fopen can succeed on Linux and only the read fails, so both steps have to be checked.
  const struct {
    std::string word;
    const char* message;
  } cases[] = {
      {"@plughost_args_test.no_such_file", "cannot read the file plughost_args_test.no_such_file"},
      {"@no_such_\x95\\", "cannot read the file no_such_\\x95\\"},
      {"@", "no file named after the @"},
      {"@.", "cannot read the file ."},  // a folder
  };
  for (const auto& c : cases) {
    refhost::Expected<Arg> a = plughost::ParseArg(Type::String, c.word);
    ASSERT_FALSE(a) << c.word;
    // Compared whole, so nothing such as a system error text may be appended.
    EXPECT_EQ(a.error().message, c.message);
  }
}

// ---------------------------------------------------------------------------
// The words that ask for the usage

TEST(Help, AskedForByTheUsualWords) {
  for (const char* word : {"--help", "-h", "/?"}) EXPECT_TRUE(plughost::AsksForHelp(word)) << word;
  // The match is on the whole word and minds case: /?x begins with a help word and -H differs only
  // in case, yet neither counts.
  for (const char* word : {"", "-help", "--h", "/h", "/", "?", "-?", "/?x", "list", "-H", "--HELP"})
    EXPECT_FALSE(plughost::AsksForHelp(word)) << word;
}

}  // namespace
