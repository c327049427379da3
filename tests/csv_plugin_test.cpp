// The four CSV methods of fieldtext through the host boundary, with every
// text placed against a guard page on one side: the cases' table, refused
// separators and positions, null handles, long quoted fields, the loop of
// the guides over records and fields, and the writer's quoting read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "refhost/refhost.h"
#include "testsupport/bytes.h"
#include "testsupport/csvreference.h"
#include "testsupport/suites.h"
#include "tests/csv_cases.h"

namespace {

using namespace std::string_literals;
using refhost::Arg;
using refhost::Placement;
using support::Int;
using support::NullStr;
using support::Show;
using support::Str;

class CsvMethods : public ::testing::TestWithParam<Placement> {
 protected:
  void SetUp() override { plugin.host.placement = GetParam(); }

  std::string FieldAt(std::string source, std::string sep, int32_t position) {
    return plugin.String("Zo_CSVFieldAt", {Str(std::move(source)), Str(std::move(sep)), Int(position)});
  }
  int32_t Next(const char* method, std::string source, std::string sep, int32_t position) {
    return plugin.Integer(method, {Str(std::move(source)), Str(std::move(sep)), Int(position)});
  }
  std::string Quote(std::string field, std::string sep) {
    return plugin.String("Zo_CSVQuote", {Str(std::move(field)), Str(std::move(sep))});
  }

  support::Plugin plugin;
};

INSTANTIATE_TEST_SUITE_P(Placements, CsvMethods, ::testing::Values(Placement::GuardAfter, Placement::GuardBefore),
                         support::PlacementName);

TEST_P(CsvMethods, AnswerTheCases) {
  for (const csvcases::Case& c : csvcases::kCases) {
    SCOPED_TRACE(Show(c.source) + " with " + Show(c.sep) + " at " + std::to_string(c.position));
    EXPECT_EQ(Show(FieldAt(c.source, c.sep, c.position)), Show(c.field));
    EXPECT_EQ(Next("Zo_NextCSVFieldtop", c.source, c.sep, c.position), c.nextField);
    EXPECT_EQ(Next("Zo_NextCSVRecordtop", c.source, c.sep, c.position), c.nextRecord);
  }
  for (const csvcases::QuoteCase& c : csvcases::kQuoteCases)
    EXPECT_EQ(Show(Quote(c.field, c.sep)), Show(c.quoted)) << Show(c.field) << " with " << Show(c.sep);
}

// A separator that is empty or holds a quote, CR or LF, and a position
// outside 1 to the length + 1, give "" and 0. A separator ends at its first
// zero byte.
TEST_P(CsvMethods, RefusedSeparatorsAndPositions) {
  const std::string source = "a,\"b\",c\nd";
  for (std::string sep : {""s, "\""s, "\r"s, "\n"s, ",\""s, "a\nb"s, "\0,"s}) {
    SCOPED_TRACE(Show(sep));
    for (int32_t position : {1, 3, 10}) {
      EXPECT_EQ(FieldAt(source, sep, position), "");
      EXPECT_EQ(Next("Zo_NextCSVFieldtop", source, sep, position), 0);
      EXPECT_EQ(Next("Zo_NextCSVRecordtop", source, sep, position), 0);
    }
    EXPECT_EQ(Quote("a,b", sep), "");
  }
  for (int32_t position : {INT32_MIN, INT32_MIN + 1, -1, 0, 11, 12, INT32_MAX - 1, INT32_MAX}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(FieldAt(source, ",", position), "");
    EXPECT_EQ(Next("Zo_NextCSVFieldtop", source, ",", position), 0);
    EXPECT_EQ(Next("Zo_NextCSVRecordtop", source, ",", position), 0);
  }
  EXPECT_EQ(FieldAt(source, ",\0\""s, 3), "b");
  EXPECT_EQ(Next("Zo_NextCSVFieldtop", source, ",\0\""s, 3), 7);
  EXPECT_EQ(Quote("a,b", ",\0\""s), "\"a,b\"");
}

// A null source is the empty text, a null separator is refused.
TEST_P(CsvMethods, NullHandles) {
  for (int32_t position : {1, 2, 0, INT32_MAX, INT32_MIN}) {
    for (const std::vector<Arg>& args : std::vector<std::vector<Arg>>{{NullStr(), Str(","), Int(position)},
                                                                      {Str("a,b"), NullStr(), Int(position)},
                                                                      {NullStr(), NullStr(), Int(position)}}) {
      EXPECT_EQ(plugin.String("Zo_CSVFieldAt", args), "");
      EXPECT_EQ(plugin.Integer("Zo_NextCSVFieldtop", args), 0);
      EXPECT_EQ(plugin.Integer("Zo_NextCSVRecordtop", args), 0);
    }
  }
  EXPECT_EQ(plugin.String("Zo_CSVQuote", {NullStr(), Str(",")}), "");
  EXPECT_EQ(plugin.String("Zo_CSVQuote", {Str("a,b"), NullStr()}), "");
}

// Quoted fields around the size built on the stack and far past it, with
// and without doubled quotes, come back whole, and are written back whole.
TEST_P(CsvMethods, LongQuotedFieldsComeBackWhole) {
  for (size_t size : {2047u, 2048u, 2049u, 5000u, 1u << 20}) {
    for (const char* piece : {"x", "\"", "\x81\"", "a,"}) {
      SCOPED_TRACE(std::to_string(size) + " bytes of " + Show(piece));
      std::string field;
      while (field.size() < size) field += piece;
      const std::string quoted = reference::CsvQuote(field, ",");
      EXPECT_TRUE(Quote(field, ",") == quoted);
      const std::string source = "p," + quoted + ",q\r\nr";
      EXPECT_TRUE(FieldAt(source, ",", 3) == field);
      EXPECT_EQ(Next("Zo_NextCSVFieldtop", source, ",", 3), static_cast<int32_t>(quoted.size() + 4));
      EXPECT_EQ(Next("Zo_NextCSVRecordtop", source, ",", 1), static_cast<int32_t>(source.size()));
    }
  }
}

// The loop of the guides over every record and field of random texts
// visits what the reference visits; writing each field back and reading it
// gives it back.
TEST_P(CsvMethods, TheLoopOverRecordsAndFieldsAndTheWritersForm) {
  support::Random random(2);
  const std::string pieces[] = {"\"", "\"\"", "\r", "\n", "\r\n", ",", ",", "\x81", "\x81,", "a", "bc", "\0"s};
  for (int round = 0; round < 100; ++round) {
    std::string source;
    for (size_t i = random.Below(80); i > 0; --i) source += pieces[random.Below(std::size(pieces))];
    std::vector<std::string> got, want;
    for (int32_t rec = source.empty() ? 0 : 1; rec > 0;) {
      for (int32_t pos = rec; pos > 0;) {
        const reference::CsvAnswers ref = reference::CsvAt(source.data(), source.size(), ",", pos);
        const std::string field = FieldAt(source, ",", pos);
        got.push_back(field);
        want.push_back(ref.field);
        if (field.find('\0') == std::string::npos) {
          EXPECT_EQ(FieldAt(Quote(field, ","), ",", 1), field);
        }
        const int32_t next = Next("Zo_NextCSVFieldtop", source, ",", pos);
        ASSERT_EQ(next, ref.nextField) << Show(source) << " at " << pos;
        pos = next;
      }
      const int32_t next = Next("Zo_NextCSVRecordtop", source, ",", rec);
      ASSERT_EQ(next, reference::CsvAt(source.data(), source.size(), ",", rec).nextRecord) << Show(source);
      got.push_back("<record end>");
      want.push_back("<record end>");
      rec = next;
    }
    EXPECT_EQ(got, want) << Show(source);
  }
}

}  // namespace
