// fieldtext at its limits, through the reference host in-process: the
// integer arguments (field numbers, offsets and positions) at the ends of
// their 32-bit range, one call of each field
// method on a 256 MiB text (the Big suite, a ctest entry of its own labelled
// "big"), and, in native builds with the allocation seam, the check that no
// method asks for a block of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/block.h"
#include "host/plugin.h"
#include "refhost/pages.h"
#include "refhost/refhost.h"
#include "testsupport/csvreference.h"
#include "testsupport/reference.h"
#include "testsupport/suites.h"

namespace {

using refhost::Arg;
using support::Color;
using support::Int;
using support::Str;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The plug-in with its own host, and the field methods called by name.
class Fieldtext : public support::Plugin {
 public:
  int32_t Integer(const char* name, const std::string& source, const std::string& separator, int32_t n) {
    return Plugin::Integer(name, {Str(source), Str(separator), Int(n)});
  }
  std::string Text(const char* name, const std::string& source, const std::string& separator, int32_t n) {
    return String(name, {Str(source), Str(separator), Int(n)});
  }
};

// The ends of the 32-bit range, and the values next to them and to 0.
const int32_t kEdges[] = {kMin, kMin + 1, -1, 0, 1, 2, 3, 4, 8, 9, kMax - 1, kMax};

TEST(IntegerArguments, AtTheEndsOfTheirRange) {
  Fieldtext plugin;
  // For 'ab,cd,ef' the answers can be read off directly.
  EXPECT_EQ(plugin.Integer("Zo_Fieldtop", "ab,cd,ef", ",", kMin), 1);
  EXPECT_EQ(plugin.Integer("Zo_Fieldtop", "ab,cd,ef", ",", kMax), 7);
  EXPECT_EQ(plugin.Integer("Zo_Fieldnumber", "ab,cd,ef", ",", kMin), 1);
  EXPECT_EQ(plugin.Integer("Zo_Fieldnumber", "ab,cd,ef", ",", kMax), 3);
  EXPECT_EQ(plugin.Text("Zo_NthField", "ab,cd,ef", ",", kMin), "");
  EXPECT_EQ(plugin.Text("Zo_NthField", "ab,cd,ef", ",", kMax), "");
  EXPECT_EQ(plugin.Integer("Zo_NthFieldtop", "ab,cd,ef", ",", kMin), 0);
  EXPECT_EQ(plugin.Integer("Zo_NthFieldtop", "ab,cd,ef", ",", kMax), 9);

  // Every edge value on texts with separators at the start and the end, a
  // lead byte hiding a separator, and a lead byte as the last byte.
  const std::pair<std::string, std::string> texts[] = {
      {"ab,cd,ef", ","}, {",a,", ","}, {"x\x83\\y\\z", "\\"}, {"ab::::cd", "::"}, {"ab,c\x81", ","}};
  for (const auto& [source, sep] : texts) {
    for (int32_t n : kEdges) {
      SCOPED_TRACE(source + " with " + sep + ", " + std::to_string(n));
      const char *s = source.c_str(), *p = sep.c_str();
      EXPECT_EQ(plugin.Integer("Zo_Fieldtop", source, sep, n), reference::Fieldtop(s, p, n));
      EXPECT_EQ(plugin.Integer("Zo_Fieldnumber", source, sep, n), reference::Fieldnumber(s, p, n));
      EXPECT_EQ(plugin.Integer("Zo_NthFieldtop", source, sep, n), reference::NthFieldtop(s, p, n));
      EXPECT_EQ(plugin.Text("Zo_NthField", source, sep, n), reference::NthField(s, p, n));
      const reference::FromPosition at = reference::FieldFromPosition(s, source.size(), p, n);
      EXPECT_EQ(plugin.Text("Zo_FieldAt", source, sep, n), at.field);
      EXPECT_EQ(plugin.Integer("Zo_NextFieldtop", source, sep, n), at.next);
      const reference::CsvAnswers csv = reference::CsvAt(s, source.size(), sep, n);
      EXPECT_EQ(plugin.Text("Zo_CSVFieldAt", source, sep, n), csv.field);
      EXPECT_EQ(plugin.Integer("Zo_NextCSVFieldtop", source, sep, n), csv.nextField);
      EXPECT_EQ(plugin.Integer("Zo_NextCSVRecordtop", source, sep, n), csv.nextRecord);
    }
  }
}

#if defined(PLUGINS_SEAM_ALLOCATION)
size_t blocksAsked = 0;
bool CountBlock(size_t) {
  ++blocksAsked;
  return true;
}

// The methods take no block of their own: Zo_NthField hands the host the
// field's bytes where they stand in the source text. So there is no
// allocation point to refuse, and none is asked for, even for a field longer
// than any growth step. The CSV methods do the same with every field whose
// text stands in the source as it is, and build a short one that does not,
// or a short quoted form, on the stack (oom_fieldtext_test refuses the block
// of a long one).
TEST(Allocations, NoMethodAsksForABlock) {
  Fieldtext plugin;
  host::allocationGate = &CountBlock;
  const std::string longField(10000, 'x');
  EXPECT_EQ(plugin.Text("Zo_NthField", "a," + longField + ",b", ",", 2), longField);
  EXPECT_EQ(plugin.Text("Zo_NthField", "ab,cd", ",", 1), "ab");
  EXPECT_EQ(plugin.Text("Zo_NthField", "ab,cd", ",", 3), "");
  EXPECT_EQ(plugin.Call("Zo_CountFields", {Str("ab,cd"), Str(",")}).integer, 2);
  EXPECT_EQ(plugin.Integer("Zo_Fieldtop", "ab,cd", ",", 4), 4);
  EXPECT_EQ(plugin.Integer("Zo_NthFieldtop", "ab,cd", ",", 2), 4);
  EXPECT_EQ(plugin.Integer("Zo_Fieldnumber", "ab,cd", ",", 4), 2);
  EXPECT_EQ(plugin.Text("Zo_FieldAt", "a," + longField + ",b", ",", 3), longField);
  EXPECT_EQ(plugin.Integer("Zo_NextFieldtop", "ab,cd", ",", 1), 4);
  EXPECT_EQ(plugin.Text("Zo_CSVFieldAt", "a,\"" + longField + "\",b", ",", 3), longField);
  EXPECT_EQ(plugin.Text("Zo_CSVFieldAt", "\"" + longField, ",", 1), longField);
  EXPECT_EQ(plugin.Text("Zo_CSVFieldAt", longField + ",b", ",", 1), longField);
  EXPECT_EQ(plugin.Text("Zo_CSVFieldAt", "\"a\"\"b\"c,d", ",", 1), "a\"bc");
  EXPECT_EQ(plugin.Integer("Zo_NextCSVFieldtop", "a,\"" + longField + "\",b", ",", 3), 10006);
  EXPECT_EQ(plugin.Integer("Zo_NextCSVRecordtop", "a,\"" + longField + "\"\nb", ",", 1), 10006);
  EXPECT_EQ(plugin.String("Zo_CSVQuote", {Str(longField), Str(",")}), longField);
  EXPECT_EQ(plugin.String("Zo_CSVQuote", {Str("a,b"), Str(",")}), "\"a,b\"");
  plugin.Call("Zo_GetFontID", {Str("x")});
  plugin.Call("Zo_MakeStyle", {Int(0), Str("x"), Int(0), Int(0), Color(0)});
  host::allocationGate = nullptr;
  EXPECT_EQ(blocksAsked, 0u);
}
#endif

// One call of each field method, and of the CSV reading methods, on a text
// of 256 MiB: 128 MiB of 'x', a comma, then lead bytes that each hide a
// comma, and a last 'z'. Each call
// has a host of its own, so that the argument strings it makes are freed after it.
TEST(Big, EachFieldMethodOn256MiB) {
  constexpr size_t kHalf = size_t{128} << 20;
  std::string source(kHalf, 'x');
  source += ',';
  for (size_t i = 0; i < kHalf / 2 - 1; ++i) source += "\x81,";
  source += 'z';
  ASSERT_EQ(source.size(), kHalf * 2);
  const std::string second = source.substr(kHalf + 1);
  const std::vector<Arg> withCount = {Str(std::move(source)), Str(",")};
  auto with = [&](int32_t n) {
    std::vector<Arg> args = withCount;
    args.push_back(Int(n));
    return args;
  };
  const int32_t secondStart = static_cast<int32_t>(kHalf + 2);

  EXPECT_EQ(Fieldtext().Call("Zo_CountFields", withCount).integer, 2);
  {
    refhost::Result field = Fieldtext().Call("Zo_NthField", with(2));
    EXPECT_EQ(field.text.size(), second.size());
    EXPECT_TRUE(field.text == second);
  }
  EXPECT_EQ(Fieldtext().Call("Zo_NthFieldtop", with(2)).integer, secondStart);
  EXPECT_EQ(Fieldtext().Call("Zo_Fieldtop", with(kMax)).integer, secondStart);
  EXPECT_EQ(Fieldtext().Call("Zo_Fieldnumber", with(kMax)).integer, 2);
  EXPECT_EQ(Fieldtext().Call("Zo_NextFieldtop", with(1)).integer, secondStart);
  {
    refhost::Result field = Fieldtext().Call("Zo_FieldAt", with(secondStart));
    EXPECT_EQ(field.text.size(), second.size());
    EXPECT_TRUE(field.text == second);
  }
  // The CSV methods read the same two fields: no quote, no line end.
  EXPECT_EQ(Fieldtext().Call("Zo_CSVFieldAt", with(1)).text.size(), kHalf);
  EXPECT_EQ(Fieldtext().Call("Zo_NextCSVFieldtop", with(1)).integer, secondStart);
  {
    refhost::Result field = Fieldtext().Call("Zo_CSVFieldAt", with(secondStart));
    EXPECT_EQ(field.text.size(), second.size());
    EXPECT_TRUE(field.text == second);
  }
  EXPECT_EQ(Fieldtext().Call("Zo_NextCSVFieldtop", with(secondStart)).integer, 0);
  EXPECT_EQ(Fieldtext().Call("Zo_NextCSVRecordtop", with(1)).integer, 0);
}

#if UINTPTR_MAX > UINT32_MAX
// A text of INT32_MAX bytes, the longest a string record can hold, in pages
// that are only touched where the calls read: its last bytes are `tail`,
// the others zero bytes, which a call from a position near the end never
// reads. Its record is the host's form, made by hand.
class LongestText {
 public:
  explicit LongestText(std::string_view tail) {
    const size_t page = refhost::pages::PageSize();
    size_ = (size_t{1} + kMax + 1 + page - 1) / page * page;  // the buffer's first byte, the text, its zero byte
    buffer_ = static_cast<char*>(refhost::pages::MapPages(size_));
    if (!buffer_) return;
    std::memcpy(buffer_ + 1 + (kMax - tail.size()), tail.data(), tail.size());
    record_ = refhost::StringRecord{1, buffer_, static_cast<uintptr_t>(size_), kMax};
  }
  ~LongestText() {
    if (buffer_) refhost::pages::UnmapPages(buffer_, size_);
  }
  refhost::HostString record() { return buffer_ ? &record_ : nullptr; }

 private:
  size_t size_ = 0;
  char* buffer_ = nullptr;
  refhost::StringRecord record_{};
};

// In a text of INT32_MAX bytes, a field that ends just before the last byte
// has its next field past INT32_MAX, where no position names it:
// Zo_NextFieldtop gives 0 there, so the loop by position ends at that field.
// Without a separator at the end, the next start INT32_MAX is given.
TEST(Big, TheLoopByPositionEndsInTheLongestText) {
  using FieldRoutine = refhost::HostString(REFHOST_CALL*)(refhost::HostString, refhost::HostString, int32_t);
  using TopRoutine = int32_t(REFHOST_CALL*)(refhost::HostString, refhost::HostString, int32_t);
  Fieldtext plugin;
  auto field = reinterpret_cast<FieldRoutine>(const_cast<void*>(plugin.host.Find("Zo_FieldAt")->record.routine));
  auto next = reinterpret_cast<TopRoutine>(const_cast<void*>(plugin.host.Find("Zo_NextFieldtop")->record.routine));
  struct Case {
    const char* tail;
    int32_t position;
    std::string field;
    int32_t next;
  };
  const Case cases[] = {
      // clang-format off
      {"ab,", kMax - 2, "ab", 0},  // the next field would begin at INT32_MAX + 1
      {"ab,", kMax - 1, "b", 0},
      {"ab,", kMax, "", 0},        // on the separator, the last byte
      {"a::", kMax - 2, "a", 0},
      {"a::", kMax - 1, "", 0},
      {"a,b", kMax - 2, "a", kMax},  // the last field begins at INT32_MAX
      {"a,b", kMax, "b", 0},
      {"a,,", kMax - 2, "a", kMax},
      {"a,,", kMax, "", 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text ending in ") + c.tail + ", position " + std::to_string(c.position));
    LongestText text(c.tail);
    ASSERT_NE(text.record(), nullptr) << "no room for a text of INT32_MAX bytes";
    const std::string sep = std::string_view(c.tail).find(':') != std::string_view::npos ? "::" : ",";
    refhost::HostString separator = plugin.host.MakeString(sep);
    EXPECT_EQ(refhost::Host::Bytes(field(text.record(), separator, c.position)), c.field);
    EXPECT_EQ(next(text.record(), separator, c.position), c.next);
  }
}
#endif

}  // namespace
