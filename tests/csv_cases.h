// The cases of the CSV methods, with their answers, which the core's tests
// and the plug-in's tests both run. The answers of every case whose
// separator is one character (a byte outside the lead ranges, or a lead
// byte with its second byte) agree with those of a common CSV library's
// reader in its default dialect, given the text as characters: the field at
// the position is the first field of the first row that it reads from
// there, a next field exists when that row has more than one field, and a
// next record when it reads a second row. An empty line is a row without
// fields there, and one empty field here.
#pragma once

#include <cstdint>
#include <string>

namespace csvcases {

using namespace std::string_literals;

struct Case {
  std::string source, sep;
  int32_t position;
  std::string field;   // Zo_CSVFieldAt
  int32_t nextField;   // Zo_NextCSVFieldtop
  int32_t nextRecord;  // Zo_NextCSVRecordtop
};

// Positions from 1 to the length + 1, separators that are taken.
inline const Case kCases[] = {
    // Fields not quoted; a quote inside one is text.
    {"a,b,c", ",", 1, "a", 3, 0},
    {"a,b,c", ",", 3, "b", 5, 0},
    {"a,b,c", ",", 5, "c", 0, 0},
    {"ab,cd", ",", 2, "b", 4, 0},  // read as if the text began there
    {"a\"b,c", ",", 1, "a\"b", 5, 0},
    {"a,,b", ",", 3, "", 4, 0},
    {",", ",", 1, "", 2, 0},
    {",", ",", 2, "", 0, 0},
    {"", ",", 1, "", 0, 0},
    {"abc", ",", 4, "", 0, 0},
    // Quoted fields: separators, CR and LF inside are text, "" is a quote.
    {"\"b,c\",d", ",", 1, "b,c", 7, 0},
    {"\"He said \"\"yes\"\"\",x", ",", 1, "He said \"yes\"", 19, 0},
    {"\"two\nlines\",x\ny", ",", 1, "two\nlines", 13, 15},
    {"\"a\r\nb\"\r\nc", ",", 1, "a\r\nb", 0, 9},
    {"\"\"", ",", 1, "", 0, 0},
    {"\"\",x", ",", 1, "", 4, 0},
    {"\"\"\"\"", ",", 1, "\"", 0, 0},
    {"\"\"\"\"\"\"", ",", 1, "\"\"", 0, 0},
    {"\"a\"\"\"", ",", 1, "a\"", 0, 0},
    // After the closing quote the bytes up to the separator are added as
    // they stand, quotes among them.
    {"\"ab\"cd,e", ",", 1, "abcd", 8, 0},
    {"\"a\"\"b\"c\"d,e", ",", 1, "a\"bc\"d", 11, 0},
    {"\"a\"b\rc", ",", 1, "ab", 0, 6},
    {"\"a\" ,b", ",", 1, "a ", 6, 0},
    // Never closed: the field runs to the end of the text.
    {"\"unclosed,x\ny", ",", 1, "unclosed,x\ny", 0, 0},
    {"\"\"\"", ",", 1, "\"", 0, 0},
    {"\"a\"\"", ",", 1, "a\"", 0, 0},
    {"\"", ",", 1, "", 0, 0},
    // Record ends: LF, CR-LF, a CR alone; an empty line is one empty field.
    {"a,\r\n", ",", 1, "a", 3, 0},
    {"a,\r\n", ",", 3, "", 0, 0},
    {"a\r\n\r\nb", ",", 1, "a", 0, 4},
    {"a\r\n\r\nb", ",", 4, "", 0, 6},
    {"a\r\n\r\nb", ",", 6, "b", 0, 0},
    {"a\rb", ",", 1, "a", 0, 3},
    {"a\n\rb", ",", 1, "a", 0, 3},
    {"a\n\rb", ",", 3, "", 0, 4},
    {"a\r\rb", ",", 3, "", 0, 4},
    {"a,b\nc,d", ",", 1, "a", 3, 5},
    {"a,b\nc,d", ",", 3, "b", 0, 5},
    {"a,b\nc,d", ",", 5, "c", 7, 0},
    {"a,\"b\nc\"\nd", ",", 1, "a", 3, 9},
    {"\n", ",", 1, "", 0, 0},
    {"\r\n", ",", 1, "", 0, 0},
    {"\n\n", ",", 1, "", 0, 2},
    {"a\r", ",", 1, "a", 0, 0},
    // A lead-range byte and the byte after it are one character: a quote,
    // CR, LF or separator there is text.
    {"\x81\",b", ",", 1, "\x81\"", 4, 0},
    {"\"\x81\",b\"", ",", 1, "\x81\",b", 0, 0},
    {"\"\x81\"\",b", ",", 1, "\x81\"", 6, 0},
    {"a\x81\r\nb", ",", 1, "a\x81\r", 0, 5},
    {"a\x81\nb", ",", 1, "a\x81\nb", 0, 0},
    {"\x81,,b", ",", 1, "\x81,", 4, 0},
    {"\x9F,\xE0,\xFC,,\x80,", ",", 1, "\x9F,\xE0,\xFC,", 8, 0},
    {"\x80,", ",", 1, "\x80", 3, 0},
    {"\xA0,\xDF,\xFD,", ",", 1, "\xA0", 3, 0},
    {"\x95\\\\x", "\\", 1, "\x95\\", 4, 0},  // the second byte of 表 is a backslash
    {"\x83\\\x94\\,\"\x95\\\"", ",", 1, "\x83\\\x94\\", 6, 0},
    {"\x83\\\x94\\,\"\x95\\\"", ",", 6, "\x95\\", 0, 0},
    // A lead-range byte with nothing after it is a byte of its own.
    {"a\x81", ",", 1, "a\x81", 0, 0},
    {"\"a\x81", ",", 1, "a\x81", 0, 0},
    {"\"a\x81\"", ",", 1, "a\x81\"", 0, 0},
    {"\"a\"\x81", ",", 1, "a\x81", 0, 0},
    // Other separators of one character.
    {"a\tb\tc", "\t", 3, "b", 5, 0},
    {"a;\"b;c\";d", ";", 3, "b;c", 9, 0},
    {"a\x81\x40\"b\x81\x40\"\x81\x40", "\x81\x40", 1, "a", 4, 0},
    {"a\x81\x40\"b\x81\x40\"\x81\x40", "\x81\x40", 4, "b\x81\x40", 11, 0},
    {"\x82\x81\x40x", "\x81\x40", 1, "\x82\x81\x40x", 0, 0},  // 82 81 is a character
    // Separators of more than one character.
    {"a::b", "::", 1, "a", 4, 0},
    {"a:::b", "::", 1, "a", 4, 0},
    {"a:::b", "::", 4, ":b", 0, 0},
    {"\"x::y\"::z", "::", 1, "x::y", 9, 0},
    {"a:\nb::c", "::", 1, "a:", 0, 4},
    {"a:", "::", 1, "a:", 0, 0},
    {"\"a\":b::c", "::", 1, "a:b", 8, 0},
    {"ab\x82\x81\x40", "\x81\x40", 1, "ab\x82\x81\x40", 0, 0},
    {"aab,aab,x", "aab,", 1, "", 5, 0},
    {"aaab,x", "aab,", 1, "a", 6, 0},
    // A separator of one lead-range byte stands where it is found, and the
    // field after it begins at that character's second byte.
    // clang-format off
    {"a\x82" "b", "\x82", 1, "a", 3, 0},
    {"\x82\x82" "b", "\x82", 1, "", 2, 0},
    {"\x82\x82" "b", "\x82", 2, "", 3, 0},
    {"\x81\x82" "b", "\x82", 1, "\x81\x82" "b", 0, 0},
    // clang-format on
    // A zero byte ends the text; a quote is not closed past it.
    {"a\0,b"s, ",", 1, "a", 0, 0},
    {"a\0,b"s, ",", 3, "", 4, 0},
    {"\"a\0b\",c"s, ",", 1, "a", 0, 0},
    {"\"a\"\0b"s, ",", 1, "a", 0, 0},
    {"a,\0b"s, ",", 1, "a", 3, 0},
    {"a\n\0b"s, ",", 1, "a", 0, 0},
    {"a\r\0\nb"s, ",", 1, "a", 0, 0},
    {"\x81\0,"s, ",", 1, "\x81", 0, 0},
    {"a::\0"s, "::", 1, "a", 4, 0},
    {"a:\0:b"s, "::", 1, "a:", 0, 0},
};

// Zo_CSVQuote: a field and a separator, and the field as it is written.
struct QuoteCase {
  std::string field, sep, quoted;
};

inline const QuoteCase kQuoteCases[] = {
    {"abc", ",", "abc"},
    {"", ",", ""},
    {"a,b", ",", "\"a,b\""},
    {"a\"b", ",", "\"a\"\"b\""},
    {"\"", ",", "\"\"\"\""},
    {"a\nb", ",", "\"a\nb\""},
    {"a\rb", ",", "\"a\rb\""},
    {" a ", ",", " a "},
    {"a\tb", ",", "a\tb"},
    {"a\tb", "\t", "\"a\tb\""},
    {"\x81,", ",", "\x81,"},  // the comma is a second byte
    {"\x81\"", ",", "\x81\""},
    {"\x81\n", ",", "\x81\n"},
    {"\x81,,", ",", "\"\x81,,\""},
    {"\x83\\\x94\\", "\\", "\x83\\\x94\\"},
    {"a::b", "::", "\"a::b\""},
    {"a:b:", "::", "a:b:"},
    {"\x82\x81\x40", "\x81\x40", "\x82\x81\x40"},
    {"a\x82", "\x82", "\"a\x82"},
    {"\x81\x82", "\x82", "\x81\x82"},
    {"x\0,y"s, ",", "x"},
    // A lead-range byte with nothing after it: no closing quote.
    {"a,\x81", ",", "\"a,\x81"},
    {"\"\x81", ",", "\"\"\"\x81"},
    {"\x81\x40,\x81", ",", "\"\x81\x40,\x81"},
    {"\x81", ",", "\x81"},
    // A refused separator.
    {"a,b", "", ""},
    {"a,b", "\"", ""},
    {"a,b", ",\r", ""},
    {"a,b", "\n", ""},
};

}  // namespace csvcases
