// Tests of fieldtext's nine methods through the host boundary: the plug-in's
// code is started by the reference host, which then calls each method through
// its registered record with 32-bit words, as the real host does. Texts are
// placed right against unreadable memory, so a read past a text's zero byte,
// or before its first byte, faults.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fieldtext/methods.h"
#include "host/plugin.h"
#include "refhost/refhost.h"
#include "testsupport/declarations.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"

namespace {

using namespace std::string_literals;
using refhost::Arg;
using refhost::Placement;
using refhost::Type;
using support::Color;
using support::Int;
using support::NullStr;
using support::Show;
using support::Str;

using support::Plugin;

// ---------------------------------------------------------------------------
// Start-up.

TEST(Registration, VersionThenNineRecordsInOrder) {
  Plugin plugin;
  support::ExpectRegistrations(plugin.host, support::kFieldtextDeclarations);
  const std::vector<refhost::Registration>& registered = plugin.host.registrations();
  ASSERT_EQ(registered.size(), support::kFieldtextMethods);
  // Each record registered is a row of the method table, in its order.
  for (size_t i = 0; i < registered.size(); ++i)
    EXPECT_EQ(registered[i].record.routine, fieldtext::MethodTable[i].routine) << registered[i].declarationText;
}

// The two methods with fixed results answer the same whatever they are given.
TEST(FixedResults, FontIDAndStyle) {
  Plugin plugin;
  for (Arg font : {Str("Arial"), Str(""), NullStr()}) {
    EXPECT_EQ(plugin.Integer("Zo_GetFontID", {font}), 0);
    for (int32_t word : {0, -1, INT32_MIN, INT32_MAX})
      EXPECT_EQ(plugin.String("Zo_MakeStyle", {Int(word), font, Int(word), Int(word), Color(word)}), "");
  }
}

// ---------------------------------------------------------------------------
// The field methods, with every text placed against a guard page on one side.

class FieldMethods : public ::testing::TestWithParam<Placement> {
 protected:
  void SetUp() override { plugin.host.placement = GetParam(); }

  int32_t Integer(std::string_view method, std::string source, std::string sep, int32_t n) {
    return plugin.Integer(method, {Str(std::move(source)), Str(std::move(sep)), Int(n)});
  }
  std::string NthField(std::string source, std::string sep, int32_t n) {
    return plugin.String("Zo_NthField", {Str(std::move(source)), Str(std::move(sep)), Int(n)});
  }
  int32_t CountFields(std::string source, std::string sep) {
    return plugin.Integer("Zo_CountFields", {Str(std::move(source)), Str(std::move(sep))});
  }

  Plugin plugin;
};

INSTANTIATE_TEST_SUITE_P(Placements, FieldMethods, ::testing::Values(Placement::GuardAfter, Placement::GuardBefore),
                         support::PlacementName);

// Zo_NthField and Zo_NthFieldtop for one field number; the top is 1-based.
TEST_P(FieldMethods, FieldByNumber) {
  struct Case {
    std::string source, sep;
    int32_t n;
    std::string field;
    int32_t top;
  };
  const Case cases[] = {
      {"ab,cd,ef", ",", 1, "ab", 1},
      {"ab,cd,ef", ",", 2, "cd", 4},
      {"ab,cd,ef", ",", 3, "ef", 7},
      {"ab,cd,ef", ",", 4, "", 9},  // past the last field: the length + 1
      {"ab,cd,ef", ",", INT32_MAX, "", 9},
      {"ab,cd,ef", ",", 0, "", 0},
      {"ab,cd,ef", ",", -1, "", 0},
      {"ab,cd,ef", ",", INT32_MIN, "", 0},
      {"a,,b", ",", 2, "", 3},
      {"a,,b", ",", 3, "b", 4},
      {"a,", ",", 2, "", 3},
      {"a,", ",", 3, "", 3},
      {"ab", "abc", 1, "ab", 1},
      {"ab", "abc", 2, "", 3},
      {"ab:::cd", "::", 2, ":cd", 5},
      {"a\x81,,b", ",", 1, "a\x81,", 1},  // the first comma is a character's second byte
      {"a\x81,,b", ",", 2, "b", 5},
      {"a\x81@b", "\x81@", 2, "b", 4},
      {"a,\x81", ",", 2, "\x81", 3},  // a lead byte at the very end is copied
      {"", ",", 1, "", 0},            // empty source or separator
      {"ab", "", 1, "", 0},
      {"", "", INT32_MAX, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.source) + " split by " + Show(c.sep) + ", field " + std::to_string(c.n));
    EXPECT_EQ(NthField(c.source, c.sep, c.n), c.field);
    EXPECT_EQ(Integer("Zo_NthFieldtop", c.source, c.sep, c.n), c.top);
  }
}

// Zo_Fieldtop and Zo_Fieldnumber for one offset; the offset is 0-based.
TEST_P(FieldMethods, FieldByOffset) {
  struct Case {
    std::string source, sep;
    int32_t offset;
    int32_t top, number;
  };
  const Case cases[] = {
      {"ab,cd,ef", ",", 0, 1, 1},
      {"ab,cd,ef", ",", 2, 1, 1},  // on the separator: the field before it
      {"ab,cd,ef", ",", 3, 4, 2},
      {"ab,cd,ef", ",", 5, 4, 2},
      {"ab,cd,ef", ",", 6, 7, 3},
      {"ab,cd,ef", ",", 100, 7, 3},
      {"ab,cd,ef", ",", INT32_MAX, 7, 3},
      {"ab,cd,ef", ",", -1, 1, 1},
      {"ab,cd,ef", ",", INT32_MIN, 1, 1},
      {"ab::cd", "::", 2, 1, 1},
      {"ab::cd", "::", 3, 5, 2},  // inside the separator: the field after it
      {",a", ",", 0, 1, 1},
      {",a", ",", 1, 2, 2},
      {"a\x81,,b", ",", 3, 1, 1},
      {"a\x81,,b", ",", 4, 5, 2},
      {"", ",", 5, 0, 0},  // empty source or separator
      {"ab", "", 5, 0, 0},
      {"", "", INT32_MIN, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.source) + " split by " + Show(c.sep) + ", offset " + std::to_string(c.offset));
    EXPECT_EQ(Integer("Zo_Fieldtop", c.source, c.sep, c.offset), c.top);
    EXPECT_EQ(Integer("Zo_Fieldnumber", c.source, c.sep, c.offset), c.number);
  }
}

TEST_P(FieldMethods, CountFields) {
  struct Case {
    std::string source, sep;
    int32_t count;
  };
  const Case cases[] = {
      // clang-format off
      {"ab,cd,ef", ",", 3}, {"ab", "ab", 2},           {"aaaa", "aa", 3},  {"a,", ",,", 1},
      {"aXbxc", "x", 2},    {"x\x83\\y\\z", "\\", 2},  {"\x81,a", ",", 1}, {"\x82\xA0x", "\x82", 2},
      {"", ",", 0},         {"ab", "", 0},             {"", "", 0},
      // clang-format on
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountFields(c.source, c.sep), c.count) << Show(c.source) << " split by " << Show(c.sep);
}

// Zo_FieldAt and Zo_NextFieldtop for one position: the text read from
// there on as a text of its own, up to a zero byte or the record's end.
TEST_P(FieldMethods, FieldFromPosition) {
  struct Case {
    std::string source, sep;
    int32_t position;
    std::string field;
    int32_t next;
  };
  const Case cases[] = {
      {"ab,cd,ef", ",", 1, "ab", 4},
      {"ab,cd,ef", ",", 4, "cd", 7},
      {"ab,cd,ef", ",", 7, "ef", 0},  // the last field
      {"a,", ",", 1, "a", 3},
      {"a,", ",", 3, "", 0},  // the empty last field, at the length + 1
      {"ab:::cd", "::", 1, "ab", 5},
      {"ab:::cd", "::", 5, ":cd", 0},
      // Not a field start: read as if the text began there.
      {"ab,cd,ef", ",", 2, "b", 4},
      {"ab,cd,ef", ",", 3, "", 4},         // on a separator: an empty field
      {"ab::cd", "::", 4, ":cd", 0},       // inside one
      {"a\x81,,b", ",", 2, "\x81,", 5},    // on a lead byte: it hides the comma after it
      {"a\x81,,b", ",", 3, "", 4},         // on the second byte, read as a character of its own
      {"a\x81\x41,b", "\x41,", 3, "", 5},  // ... where it begins a separator
      {"x,\x81", ",", 3, "\x81", 0},       // a lead byte as the last byte
      // Past a zero byte, and up to it: the zero byte ends the text there.
      {"a,b\0,c"s, ",", 3, "b", 0},
      {"a,b\0,c"s, ",", 4, "", 0},
      {"a,b\0,c"s, ",", 5, "", 6},  // past it: the rest of the record
      {"a,b\0,c"s, ",", 6, "c", 0},
      {"a\0,,"s, ",,", 3, "", 5},
      // Outside the text, and no separator.
      {"ab,cd", ",", 6, "", 0},
      {"ab,cd", ",", 7, "", 0},
      {"ab,cd", ",", 0, "", 0},
      {"ab,cd", ",", -1, "", 0},
      {"ab,cd", ",", INT32_MIN, "", 0},
      {"ab,cd", ",", INT32_MAX, "", 0},
      {"", ",", 1, "", 0},
      {"", ",", 0, "", 0},
      {"ab,cd", "", 1, "", 0},
      {"ab,cd", "\0,"s, 1, "", 0},    // a separator that begins with a zero byte is empty
      {"a,b;c", ",\0;"s, 1, "a", 3},  // one that holds one ends there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.source) + " split by " + Show(c.sep) + ", position " + std::to_string(c.position));
    EXPECT_EQ(plugin.String("Zo_FieldAt", {Str(c.source), Str(c.sep), Int(c.position)}), c.field);
    EXPECT_EQ(Integer("Zo_NextFieldtop", c.source, c.sep, c.position), c.next);
  }
}

// The loop by position visits the fields that the loop by number visits,
// in the same order; and at every position, field start or not, both
// methods answer as the reference does.
TEST_P(FieldMethods, TheLoopByPositionVisitsEveryField) {
  const std::pair<std::string, std::string> texts[] = {
      // clang-format off
      {"ab,cd,ef", ","}, {",a,,b,", ","}, {"a", ","}, {"ab", "ab"}, {"aaaa", "aa"}, {"x\x83\\y\\z\\", "\\"},
      {"\x81\x41\x81\x41" "a\x81\x41", "\x81\x41"}, {"a\r\nb\r\n\r\n" + std::string(5000, 'c') + "\r\nd", "\r\n"},
      // clang-format on
  };
  for (const auto& [source, sep] : texts) {
    SCOPED_TRACE(Show(source) + " split by " + Show(sep));
    std::vector<std::string> byNumber, byPosition;
    for (int32_t k = 1; k <= CountFields(source, sep); ++k) byNumber.push_back(NthField(source, sep, k));
    for (int32_t pos = Integer("Zo_NthFieldtop", source, sep, 1); pos > 0;
         pos = Integer("Zo_NextFieldtop", source, sep, pos)) {
      byPosition.push_back(plugin.String("Zo_FieldAt", {Str(source), Str(sep), Int(pos)}));
      ASSERT_LE(byPosition.size(), byNumber.size());
    }
    EXPECT_EQ(byPosition, byNumber);
    if (source.size() > 100) continue;
    const int32_t length = static_cast<int32_t>(source.size());
    for (int32_t pos = -1; pos <= length + 2; ++pos) {
      const reference::FromPosition want = reference::FieldFromPosition(source.data(), source.size(), sep.c_str(), pos);
      EXPECT_EQ(plugin.String("Zo_FieldAt", {Str(source), Str(sep), Int(pos)}), want.field) << "position " << pos;
      EXPECT_EQ(Integer("Zo_NextFieldtop", source, sep, pos), want.next) << "position " << pos;
    }
  }
}

// A zero byte inside a host string ends the text there, in either argument.
TEST_P(FieldMethods, ZeroByteEndsTheText) {
  EXPECT_EQ(CountFields("a,b\0,c"s, ","), 2);
  EXPECT_EQ(NthField("a,b\0,c"s, ",", 2), "b");
  EXPECT_EQ(NthField("a,b\0,c"s, ",", 3), "");
  EXPECT_EQ(Integer("Zo_NthFieldtop", "a,b\0,c"s, ",", 3), 4);
  EXPECT_EQ(Integer("Zo_Fieldtop", "a,b\0,c"s, ",", INT32_MAX), 3);
  EXPECT_EQ(CountFields("a,b,c", ",\0b"s), 3);
  // A text whose first byte is zero is empty.
  EXPECT_EQ(CountFields("\0a,b"s, ","), 0);
  EXPECT_EQ(CountFields("a,b", "\0,"s), 0);
  EXPECT_EQ(NthField("\0a,b"s, ",", 1), "");
  EXPECT_EQ(Integer("Zo_Fieldnumber", "a,b", "\0,"s, 2), 0);
}

// A null handle is the empty string, for the source and for the separator.
TEST_P(FieldMethods, NullHandles) {
  const std::vector<std::vector<Arg>> texts = {{NullStr(), Str(",")}, {Str("a,b"), NullStr()}, {NullStr(), NullStr()}};
  for (const std::vector<Arg>& pair : texts) {
    for (int32_t n : {1, INT32_MAX, INT32_MIN}) {
      std::vector<Arg> args = pair;
      args.push_back(Int(n));
      EXPECT_EQ(plugin.String("Zo_NthField", args), "");
      EXPECT_EQ(plugin.Integer("Zo_NthFieldtop", args), 0);
      EXPECT_EQ(plugin.Integer("Zo_Fieldtop", args), 0);
      EXPECT_EQ(plugin.Integer("Zo_Fieldnumber", args), 0);
      EXPECT_EQ(plugin.String("Zo_FieldAt", args), "");
      EXPECT_EQ(plugin.Integer("Zo_NextFieldtop", args), 0);
    }
    EXPECT_EQ(plugin.Integer("Zo_CountFields", pair), 0);
  }
}

// Zo_FieldAt and Zo_NextFieldtop read the string records themselves: a
// record whose length word is below 1 holds the empty text, whatever bytes
// it has, as either argument.
TEST_P(FieldMethods, RecordsWithLengthsBelowOneReadAsEmpty) {
  using FieldRoutine = refhost::HostString(REFHOST_CALL*)(refhost::HostString, refhost::HostString, int32_t);
  using TopRoutine = int32_t(REFHOST_CALL*)(refhost::HostString, refhost::HostString, int32_t);
  const refhost::Registration *fieldAt = plugin.host.Find("Zo_FieldAt"), *next = plugin.host.Find("Zo_NextFieldtop");
  ASSERT_TRUE(fieldAt && next);
  auto field = reinterpret_cast<FieldRoutine>(const_cast<void*>(fieldAt->record.routine));
  auto top = reinterpret_cast<TopRoutine>(const_cast<void*>(next->record.routine));
  for (int32_t length : {0, -1, -4, INT32_MIN}) {
    for (bool sourceIsBad : {true, false}) {
      refhost::HostString source = plugin.host.MakeString("ab,cd", GetParam());
      refhost::HostString sep = plugin.host.MakeString(",", GetParam());
      (sourceIsBad ? source : sep)->length = length;
      SCOPED_TRACE(std::string(sourceIsBad ? "source" : "separator") + " of length " + std::to_string(length));
      for (int32_t position : {1, 2}) {
        EXPECT_EQ(refhost::Host::Bytes(field(source, sep, position)), "") << "position " << position;
        EXPECT_EQ(top(source, sep, position), 0) << "position " << position;
      }
    }
  }
}

// Long fields come back whole, wherever they stand: around 4 KiB and up to
// 1 MiB, handed to the host straight from the source text.
TEST_P(FieldMethods, LongFieldsComeBackWhole) {
  for (size_t size : {4095u, 4096u, 4097u, 10000u, 1u << 20}) {
    SCOPED_TRACE("field of " + std::to_string(size) + " bytes");
    std::string field(size, 'x');
    for (size_t i = 0; i < size; i += 7) field[i] = static_cast<char>('a' + i % 26);  // not all alike
    EXPECT_EQ(NthField(field, ",", 1), field);
    EXPECT_EQ(NthField("p," + field + ",q", ",", 2), field);
    EXPECT_EQ(NthField("p," + field, ",", 2), field);
    EXPECT_EQ(Integer("Zo_NthFieldtop", "p," + field + ",q", ",", 3), static_cast<int32_t>(size + 4));
    EXPECT_EQ(Integer("Zo_Fieldnumber", "p," + field + ",q", ",", INT32_MAX), 3);
    EXPECT_EQ(plugin.String("Zo_FieldAt", {Str("p," + field + ",q"), Str(","), Int(3)}), field);
    EXPECT_EQ(Integer("Zo_NextFieldtop", "p," + field + ",q", ",", 3), static_cast<int32_t>(size + 4));
    EXPECT_EQ(plugin.String("Zo_FieldAt", {Str("p," + field), Str(","), Int(3)}), field);
  }
}

// ---------------------------------------------------------------------------
// A host that has no StringGetCString: both texts count as empty, and nothing is
// read through the null address. ctest runs this suite in a process of its own,
// since the plug-in keeps an address once it has found one.

TEST(WithoutCString, EveryTextIsEmpty) {
  refhost::Host host;
  host.Withhold("StringGetCString");
  REALPluginMain(&refhost::Host::Resolve);
  const refhost::Registration* count = host.Find("Zo_CountFields");
  ASSERT_NE(count, nullptr);
  host.ClearLookups();
  refhost::Expected<refhost::Result> r = host.Call(*count, {Str("a,b"), Str(",")});
  ASSERT_TRUE(r);
  if (host.lookups().empty()) GTEST_SKIP() << "StringGetCString was found earlier in this process";
  EXPECT_EQ(r->integer, 0);

  const std::vector<Arg> args = {Str("a,b"), Str(","), Int(2)};
  for (const char* method : {"Zo_Fieldtop", "Zo_NthFieldtop", "Zo_Fieldnumber"}) {
    refhost::Expected<refhost::Result> ri = support::TryCall(host, method, args);
    ASSERT_TRUE(ri) << method;
    EXPECT_EQ(ri->integer, 0) << method;
  }
  refhost::Expected<refhost::Result> rs = support::TryCall(host, "Zo_NthField", args);
  ASSERT_TRUE(rs);
  EXPECT_FALSE(rs->null);
  EXPECT_EQ(rs->text, "");

  // The two methods that start at a position read the string records
  // themselves, and need no StringGetCString.
  rs = support::TryCall(host, "Zo_FieldAt", {Str("a,b"), Str(","), Int(3)});
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->text, "b");
  refhost::Expected<refhost::Result> next = support::TryCall(host, "Zo_NextFieldtop", {Str("a,b"), Str(","), Int(3)});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->integer, 0);
  next = support::TryCall(host, "Zo_NextFieldtop", {Str("a,b"), Str(","), Int(1)});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->integer, 3);
}

}  // namespace
