// The methods that take a block of their own when memory runs out:
// textcodec's, and with OOM_FIELDTEXT (oom_fieldtext_test) fieldtext's CSV
// methods, which take one for a long quoted field that they unquote or a
// long field that they quote. The allocation seam of
// host/block.cpp refuses the 1st block a call asks for, then (in a fresh call)
// the 2nd, then the 3rd, and so on, until a call runs without a refusal: once
// refusing only that one block (a transient shortage), once refusing it and
// every block after it (a lasting one). Every call must answer the empty
// string when a refusal hit it and its ordinary result when none did, leak
// nothing, and leave the next call working.
//
// fieldtext's other methods take no block of their own (a field goes to the
// host straight from the source text); fieldtext_limits_test confirms that
// none of them asks for one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/block.h"
#include "host/plugin.h"
#include "refhost/refhost.h"
#include "testsupport/suites.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define OOM_LEAK_CHECK 1
#endif

namespace {

using namespace std::string_literals;
using refhost::Arg;
using support::Repeat;

// The seam's gate: counts the blocks asked for and refuses the chosen one
// (and, when persistent, every one after it).
struct Refusal {
  static size_t asked;
  static size_t refused;
  static size_t at;  // 1-based; 0 refuses nothing
  static bool persistent;

  static bool Allow(size_t) {
    ++asked;
    bool refuse = at != 0 && (asked == at || (persistent && asked > at));
    if (refuse) ++refused;
    return !refuse;
  }
  static void Arm(size_t n, bool lasting) {
    asked = refused = 0;
    at = n;
    persistent = lasting;
  }
};
size_t Refusal::asked = 0;
size_t Refusal::refused = 0;
size_t Refusal::at = 0;
bool Refusal::persistent = false;

struct Case {
  const char* method;
  std::string argument;
  std::string expected;        // the ordinary result
  std::vector<Arg> more = {};  // the arguments after the first
};

#if defined(OOM_FIELDTEXT)
using support::Int;
using support::Str;

const Case kCases[] = {
    {"Zo_CSVFieldAt", "\"a\"\"b\",c", "a\"b", {Str(","), Int(1)}},
    {"Zo_CSVFieldAt", "\"" + Repeat("a\"\"", 1500) + "\",c", Repeat("a\"", 1500), {Str(","), Int(1)}},
    {"Zo_CSVFieldAt", "x,\"" + Repeat("b,", 3000) + "\"c", Repeat("b,", 3000) + "c", {Str(","), Int(3)}},
    {"Zo_CSVFieldAt", "\"" + Repeat("b,", 3000) + "\"", Repeat("b,", 3000), {Str(","), Int(1)}},
    {"Zo_CSVFieldAt", Repeat("b;", 3000), Repeat("b;", 3000), {Str(","), Int(1)}},
    {"Zo_CSVFieldAt", "\"", "", {Str(","), Int(1)}},
    {"Zo_CSVQuote", "a,b", "\"a,b\"", {Str(",")}},
    {"Zo_CSVQuote", Repeat("a\"", 1500), "\"" + Repeat("a\"\"", 1500) + "\"", {Str(",")}},
    {"Zo_CSVQuote", Repeat("ab", 1500), Repeat("ab", 1500), {Str(",")}},
    {"Zo_CSVQuote", "", "", {Str(",")}},
};
#else
const Case kCases[] = {
    {"vep_Base64Encode", "Man", "TWFu"},
    {"vep_Base64Encode", "\0\xff"s, "AP8="},
    {"vep_Base64Encode", std::string(4998, 'x'), Repeat("eHh4", 1666)},
    {"vep_Base64Encode", Repeat("abc", 512), Repeat("YWJj", 512)},
    {"vep_Base64Encode", "", ""},
    {"vep_Base64Decode", "TWFu", "Man"},
    {"vep_Base64Decode", "TQ==TWE=", "MMa"},
    {"vep_Base64Decode", "T", "L"},
    {"vep_Base64Decode", Repeat("TWFu", 1000), Repeat("Man", 1000)},
    {"vep_Base64Decode", "", ""},
    {"vep_RemoveCRLF", "a\r\nb", "ab"},
    {"vep_RemoveCRLF", "\r\n", ""},
    {"vep_RemoveCRLF", "\r\r\n\n", "\r\n"},
    {"vep_RemoveCRLF", Repeat("ab\r\n", 1000), Repeat("ab", 1000)},
    {"vep_RemoveCRLF", Repeat("abc\r\n", 4), Repeat("abc", 4)},
    {"vep_RemoveCRLF", "", ""},
    {"vep_Sound2String", "", ""},
};
#endif

class OutOfMemory : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    host::allocationGate = &Refusal::Allow;
    Refusal::Arm(0, false);
  }
  void TearDown() override { host::allocationGate = nullptr; }

  // The result's text; "(null handle)" when the method answered no string at
  // all, where the host's empty string was due.
  std::string Call(const Case& c) {
    // vep_Sound2String's argument is a Sound handle; it is passed as a plain word.
    Arg arg = std::string_view(c.method) == "vep_Sound2String" ? support::Word(0) : support::Str(c.argument);
    std::vector<Arg> args = {arg};
    args.insert(args.end(), c.more.begin(), c.more.end());
    refhost::Result result = plugin_.Call(c.method, args);
    return result.null ? "(null handle)" : result.text;
  }

  support::Plugin plugin_;
};

// Runs every case with the 1st, 2nd, ... block refused until a run sees no
// refusal, and reports how many blocks each call asked for.
TEST_P(OutOfMemory, EveryAllocationPointGivesTheEmptyStringLeaksNothingAndRecovers) {
  const bool persistent = GetParam();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.method) + "(" + std::to_string(c.argument.size()) + " bytes)");
    const std::string& expected = c.expected;
    size_t points = 0;
    for (size_t at = 1;; ++at) {
      ASSERT_LE(at, 8u) << "a call that keeps asking for blocks";
      Refusal::Arm(at, persistent);
      std::string got = Call(c);
      size_t refused = Refusal::refused;
      Refusal::Arm(0, false);
      if (refused == 0) {
        EXPECT_EQ(got, expected) << "no refusal fired";
        points = at - 1;
        break;
      }
      EXPECT_EQ(got, "") << "block " << at << " refused";
#if defined(OOM_LEAK_CHECK)
      EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leak after refusing block " << at;
#endif
      EXPECT_EQ(Call(c), expected) << "the call after refusing block " << at;
    }
    // A method takes at most one block of its own per call; an empty text or a
    // Sound takes none, and a short result (of a text and a result of 2 KiB
    // at most) is built without one, so that it comes back whole.
    EXPECT_LE(points, 1u);
    if (c.argument.size() <= 2048 && expected.size() <= 2048) {
      EXPECT_EQ(points, 0u) << "a short result took a block, and came back empty when it was refused";
    }
    std::printf("%s %s(%zu bytes): %zu allocation point(s) failed\n", persistent ? "persistent" : "transient", c.method,
                c.argument.size(), points);
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, OutOfMemory, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Persistent" : "Transient"; });

}  // namespace
