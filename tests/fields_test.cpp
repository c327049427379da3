// Tests of the field scanner core, at every kernel level the machine runs.
// Every text is placed in a heap block of exactly its own size, with no zero
// byte after it, so that a read past its end is caught natively by ASan; the
// same suite runs as i386 code under wine.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "testsupport/bytes.h"
#include "testsupport/pageend.h"
#include "testsupport/suites.h"

namespace {

using fieldtext::CountFields;
using fieldtext::Field;
using fieldtext::FieldAtOffset;
using fieldtext::FieldStart;
using fieldtext::FirstField;
using support::Exact;
using support::Repeat;
using support::Show;

std::string Join(const std::vector<std::string>& fields, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += sep;
    out += fields[i];
  }
  return out;
}

// Each suite runs once per kernel level.
class Split : public support::AtLevel<fieldtext::UseLevel> {};
class Offset : public support::AtLevel<fieldtext::UseLevel> {};
class Consistency : public support::AtLevel<fieldtext::UseLevel> {};
class FromAnOffset : public support::AtLevel<fieldtext::UseLevel> {};
INSTANTIATE_TEST_SUITE_P(Fieldtext, Split, support::LevelsOf(support::FieldKernels()), support::LevelParamName);
INSTANTIATE_TEST_SUITE_P(Fieldtext, Offset, support::LevelsOf(support::FieldKernels()), support::LevelParamName);
INSTANTIATE_TEST_SUITE_P(Fieldtext, Consistency, support::LevelsOf(support::FieldKernels()), support::LevelParamName);
INSTANTIATE_TEST_SUITE_P(Fieldtext, FromAnOffset, support::LevelsOf(support::FieldKernels()), support::LevelParamName);

// ---------------------------------------------------------------------------
// How a text splits into fields.

struct SplitCase {
  std::string text, sep;
  std::vector<std::string> fields;
};

const SplitCase kSplitCases[] = {
    // clang-format off
    {"ab,cd,ef", ",", {"ab", "cd", "ef"}},
    {"ab", "abc", {"ab"}},                  // separator longer than the source
    {"ab", "ab", {"", ""}},                 // source equal to the separator
    {"a,,b", ",", {"a", "", "b"}},          // adjacent separators
    {",a", ",", {"", "a"}},                 // separator at the start
    {"a,", ",", {"a", ""}},                 // separator at the end
    {"aaa", "aa", {"", "a"}},               // overlapping candidates: left match wins
    {"aaaa", "aa", {"", "", ""}},
    {"ab:::cd", "::", {"ab", ":cd"}},
    {"a,", ",,", {"a,"}},                   // cut short by the end of the source
    {"aXbxc", "x", {"aXb", "c"}},           // no case folding
    // Double-byte text.
    {"a\x81@b", "\x81@", {"a", "b"}},                         // separator beginning with a lead byte
    {"x\x83\\y\\z", "\\", {"x\x83\\y", "z"}},                 // the lead byte hides the byte after it
    {"\x81,a", ",", {"\x81,a"}},
    {"\x82\xA0x", "\x82", {"", "\xA0x"}},                     // separator that is a lone lead byte
    {"\x82\x82" "A", "\x82", {"", "", "A"}},                  // ... the next step is at the second byte
    {"a\x81@b", "a\x81", {"", "@b"}},                         // a match ending inside a character
    {"a\x81,,b", ",", {"a\x81,", "b"}},                       // separator byte as a second byte
    {"\x81\x81,a", ",", {"\x81\x81", "a"}},                   // a second byte is never a lead byte
    {"\x81\x81\x81,a", ",", {"\x81\x81\x81,a"}},
    {"\xE0,\xFC,", ",", {"\xE0,\xFC,"}},                       // range ends hide too
    // A lead byte as the text's last byte counts as a single byte.
    {"a,\x81", ",", {"a", "\x81"}},
    {"\x81", ",", {"\x81"}},
    {"a\x81", "\x81", {"a", ""}},
    {"ab\x81", "\x81,", {"ab\x81"}},
    // Long self-similar separators over runs of lead-range bytes and over
    // whole double-byte characters whose second byte is in the lead range
    // too: the vector kernels give up verifying the candidates early and hand
    // the rest to the linear matcher, at a step of the scan.
    {Repeat("\x81", 120) + "abx", Repeat("\x81", 20) + "ab", {Repeat("\x81", 100), "x"}},
    {Repeat("\x93\xFA", 60) + "abx", Repeat("\x93\xFA", 10) + "ab", {Repeat("\x93\xFA", 50), "x"}},
    {Repeat("\x93\xFA", 60) + "a" + Repeat("\x93\xFA", 10) + "ab", Repeat("\x93\xFA", 10) + "ab",
     {Repeat("\x93\xFA", 60) + "a", ""}},
    // clang-format on
};

TEST_P(Split, FieldsCountsAndStarts) {
  for (const SplitCase& c : kSplitCases) {
    Exact text(c.text), sep(c.sep);
    SCOPED_TRACE(Show(c.text) + " split by " + Show(c.sep));
    size_t count = c.fields.size();
    ASSERT_EQ(CountFields(text.view(), sep.view()), count);
    EXPECT_EQ(fieldtext::CountFieldsToZero(c.text.c_str(), sep.view()), count);
    size_t start = 0;
    for (size_t n = 1; n <= count; ++n) {
      SCOPED_TRACE("field " + std::to_string(n));
      EXPECT_EQ(FieldStart(text.view(), sep.view(), n), start);
      std::string_view field = Field(text.view(), sep.view(), n);
      EXPECT_EQ(field, c.fields[n - 1]);
      EXPECT_EQ(field.data(), text.view().data() + start);  // a view into the text, not a copy
      start += c.fields[n - 1].size() + sep.view().size();
    }
    // Beyond the last field: the end of the text, and an empty field.
    for (size_t n : {count + 1, count + 7, static_cast<size_t>(INT32_MAX)}) {
      EXPECT_EQ(FieldStart(text.view(), sep.view(), n), text.view().size());
      EXPECT_TRUE(Field(text.view(), sep.view(), n).empty());
    }
  }
}

// One byte b, then ",a": the comma is found unless b is a lead byte.
TEST_P(Split, LeadByteRangeEnds) {
  struct Case {
    unsigned char b;
    size_t fields;
  };
  const Case cases[] = {{0x7F, 2}, {0x80, 2}, {0x81, 1}, {0x9F, 1}, {0xA0, 2}, {0xC9, 2}, {0xDF, 2},
                        {0xE0, 1}, {0xE9, 1}, {0xFC, 1}, {0xFD, 2}, {0xFE, 2}, {0xFF, 2}};
  for (const Case& c : cases) {
    std::string bytes = std::string(1, static_cast<char>(c.b)) + ",a";
    Exact text(bytes), sep(",");
    EXPECT_EQ(CountFields(text.view(), sep.view()), c.fields) << Show(bytes);
  }
}

// Every byte value before a comma, at every place of the kernels' first two
// blocks and of the block after them: the comma is hidden exactly when the
// byte is a lead byte.
TEST_P(Split, EveryByteValueBeforeACommaAtEveryPlace) {
  for (int b = 1; b < 256; ++b) {
    if (b == ',') continue;
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    for (size_t at = 0; at + 2 <= 100; ++at) {
      std::string bytes(100, 'x');
      bytes[at] = static_cast<char>(b);
      bytes[at + 1] = ',';
      Exact text(bytes), sep(",");
      ASSERT_EQ(CountFields(text.view(), sep.view()), lead ? 1u : 2u) << "byte " << b << " at " << at;
    }
  }
}

// Whatever the byte after a lead byte is, the two make one character.
TEST_P(Split, AnyByteAfterALeadByteIsHidden) {
  for (int t = 1; t < 256; ++t) {
    std::string bytes = std::string("\x81") + static_cast<char>(t) + ",";
    Exact text(bytes), sep(",");
    SCOPED_TRACE(Show(bytes));
    EXPECT_EQ(CountFields(text.view(), sep.view()), 2u);
    EXPECT_EQ(Field(text.view(), sep.view(), 1), bytes.substr(0, 2));
  }
}

// ---------------------------------------------------------------------------
// The field that begins at an offset, the text read from there on as a text
// of its own: each text's last byte is the last byte of a page.

// The loop by position, from the text's start to its last field, visits the
// fields that the loop by number visits.
TEST_P(FromAnOffset, TheLoopByPositionVisitsEveryField) {
  for (const SplitCase& c : kSplitCases) {
    support::PageEnd text(c.text);
    Exact sep(c.sep);
    SCOPED_TRACE(Show(c.text) + " split by " + Show(c.sep));
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
      const fieldtext::LeadingField field = FirstField(text.view().substr(at), sep.view());
      fields.emplace_back(text.view().substr(at, field.size));
      ASSERT_LT(fields.size(), c.fields.size() + 1);
      if (field.next == 0) break;
      at += field.next;
    }
    EXPECT_EQ(fields, c.fields);
  }
}

TEST_P(FromAnOffset, FirstFieldAndNextStart) {
  using namespace std::string_literals;
  struct Case {
    std::string rest, sep;
    size_t size, next;
  };
  const std::string longSep = Repeat("ab", 100);  // a separator longer than the first window
  const Case cases[] = {
      {"", ",", 0, 0},
      {",", ",", 0, 1},
      {"a,", ",", 1, 2},
      {"ab,cd,ef", ",", 2, 3},
      {"ef", ",", 2, 0},
      {"a::b", "::", 1, 3},
      {"ab", "abc", 2, 0},  // the separator runs past the end
      // A zero byte ends the text: the field ends there, and it is the last.
      {"\0a,b"s, ",", 0, 0},
      {"ab\0,c"s, ",", 2, 0},
      {"a,\0b"s, ",", 1, 2},                     // a separator before the zero byte still counts
      {"\x81\0,"s, ",", 1, 0},                   // a lead byte before the zero byte is a single byte
      {Repeat("x", 100) + "\0,"s, ",", 100, 0},  // past the first window
      // Read as a text of its own: from a character's second byte, that
      // byte is read as the first byte of a character.
      {"\x81,a,b", ",", 3, 4},
      {",a,b", ",", 0, 1},  // the same text from its second byte
      // Fields at and around the ends of the windows, which double from 64 bytes.
      {Repeat("x", 63) + ",y", ",", 63, 64},
      {Repeat("x", 64) + ",y", ",", 64, 65},
      {Repeat("x", 65) + ",y", ",", 65, 66},
      {Repeat("x", 62) + "::y", "::", 62, 64},
      {Repeat("x", 63) + "::y", "::", 63, 65},    // a match that runs past the window's end
      {Repeat("x", 63) + "\x81,,", ",", 65, 66},  // a character that runs past it
      {Repeat("x", 127) + "," + Repeat("y", 200), ",", 127, 128},
      {Repeat("x", 4096) + ",", ",", 4096, 4097},
      {Repeat("\x81\x41", 3000) + "\x81\x41", "\x81\x41", 0, 2},
      {"x" + Repeat("\x81\x41", 3000) + "\xE0", "\x81\x41", 1, 3},
      {Repeat("a", 300) + longSep + "c", longSep, 300, 500},
      {Repeat("ab", 99) + "a" + longSep, longSep, 199, 399},  // near matches before it
  };
  for (const Case& c : cases) {
    support::PageEnd rest(c.rest);
    Exact sep(c.sep);
    SCOPED_TRACE(Show(c.rest) + " split by " + Show(c.sep));
    const fieldtext::LeadingField field = FirstField(rest.view(), sep.view());
    EXPECT_EQ(field.size, c.size);
    EXPECT_EQ(field.next, c.next);
  }
}

// A zero byte at every offset up to past the third window ends the field
// there, whether a separator follows it or not: both the look through a
// short field's bytes and the search of a longer one's, in each window.
TEST_P(FromAnOffset, AZeroByteAtAnyOffsetEndsTheField) {
  using namespace std::string_literals;
  for (const char* after : {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", ",b", "::b"}) {
    for (size_t at = 0; at <= 300; ++at) {
      support::PageEnd rest(Repeat("a", at) + "\0"s + after);
      for (const char* sep : {",", "::", "abc"}) {
        Exact separator{std::string_view(sep)};
        const fieldtext::LeadingField field = FirstField(rest.view(), separator.view());
        EXPECT_EQ(field.size, at) << "zero byte at " << at << ", then " << after << ", split by " << sep;
        EXPECT_EQ(field.next, 0u) << "zero byte at " << at << ", then " << after << ", split by " << sep;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The field that holds an offset.

struct OffsetCase {
  const char* text;
  const char* sep;
  std::vector<size_t> startAt;  // the field start for offsets 0, 1, 2, ... past the text's end
};

const OffsetCase kOffsetCases[] = {
    {"ab,cd,ef", ",", {0, 0, 0, 3, 3, 3, 6, 6, 6, 6}},
    {",a", ",", {0, 1, 1, 1}},                   // offset 0 is on the separator: field 1
    {"a,", ",", {0, 0, 2, 2}},                   // past the end: the empty last field
    {"ab::cd", "::", {0, 0, 0, 4, 4, 4, 4, 4}},  // inside a separator: the field after it
    {"aaaa", "aa", {0, 2, 2, 4, 4, 4}},
    {"a\x81,,b", ",", {0, 0, 0, 0, 4, 4, 4}},  // the hidden comma at offset 2 never counts
    {"ab", "abc", {0, 0, 0, 0}},
};

TEST_P(Offset, FieldStartAndNumber) {
  for (const OffsetCase& c : kOffsetCases) {
    Exact text(c.text), sep(c.sep);
    SCOPED_TRACE(Show(c.text) + " split by " + Show(c.sep));
    for (size_t point = 0; point < c.startAt.size(); ++point) {
      SCOPED_TRACE("offset " + std::to_string(point));
      fieldtext::FieldAt at = FieldAtOffset(text.view(), sep.view(), static_cast<int32_t>(point));
      EXPECT_EQ(at.start, c.startAt[point]);
      EXPECT_EQ(FieldStart(text.view(), sep.view(), at.number), at.start);
    }
    // Offsets at or below 0 are field 1; huge ones the last field.
    for (int32_t point : {-1, INT32_MIN}) {
      fieldtext::FieldAt at = FieldAtOffset(text.view(), sep.view(), point);
      EXPECT_EQ(at.start, 0u);
      EXPECT_EQ(at.number, 1u);
    }
    fieldtext::FieldAt last = FieldAtOffset(text.view(), sep.view(), INT32_MAX);
    EXPECT_EQ(last.start, c.startAt.back());
    EXPECT_EQ(last.number, CountFields(text.view(), sep.view()));
  }
}

// ---------------------------------------------------------------------------
// Every text of up to six bytes over a small alphabet, with every separator of
// one or two bytes over it: the answers must agree with one another.
//  - the fields joined with the separator give back the text;
//  - field n begins where FieldStart says, for every field;
//  - the field that holds an offset begins where FieldStart puts its number, and
//    that number counts the matches that begin below the offset.

std::vector<std::string> AllTexts(std::string_view alphabet, size_t maxLength) {
  std::vector<std::string> out, layer = {""};
  for (size_t length = 1; length <= maxLength; ++length) {
    std::vector<std::string> next;
    for (const std::string& s : layer)
      for (char c : alphabet) next.push_back(s + c);
    out.insert(out.end(), next.begin(), next.end());
    layer = std::move(next);
  }
  return out;
}

TEST_P(Consistency, SmallAlphabetSweep) {
  const std::string_view alphabet("a,\x81", 3);
  const std::vector<std::string> texts = AllTexts(alphabet, 6), seps = AllTexts(alphabet, 2);
  for (const std::string& s : seps) {
    Exact sep(s);
    for (const std::string& t : texts) {
      Exact text(t);
      std::string_view tv = text.view(), sv = sep.view();
      SCOPED_TRACE(Show(t) + " split by " + Show(s));

      size_t count = CountFields(tv, sv);
      ASSERT_GE(count, 1u);
      std::vector<std::string> fields;
      std::vector<size_t> starts;
      for (size_t n = 1; n <= count; ++n) {
        starts.push_back(FieldStart(tv, sv, n));
        std::string_view field = Field(tv, sv, n);
        ASSERT_EQ(field.data(), tv.data() + starts.back());
        fields.emplace_back(field);
      }
      ASSERT_EQ(Join(fields, sv), t);
      ASSERT_EQ(FieldStart(tv, sv, count + 1), tv.size());

      for (int32_t point = -1; point <= static_cast<int32_t>(tv.size()) + 1; ++point) {
        fieldtext::FieldAt at = FieldAtOffset(tv, sv, point);
        size_t below = 0;  // matches beginning below the offset; match k ends where field k + 1 starts
        for (size_t k = 1; k < count; ++k)
          if (static_cast<int64_t>(starts[k] - sv.size()) < point) ++below;
        ASSERT_EQ(at.number, below + 1) << "offset " << point;
        ASSERT_EQ(at.start, starts[at.number - 1]) << "offset " << point;
      }
    }
  }
}

}  // namespace
