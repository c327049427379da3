// The host binding of the real plug-in modules, loaded from disk as a host
// loads them: which entry points each asks the resolver for, and when.
//
// Every test loads its own copy of the module and unloads it at the end, so
// that it starts with the module's resolver slot and caches empty;
// Binding.UnloadingForgetsTheEntryPoints checks that this holds.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "refhost/refhost.h"
#include "testsupport/declarations.h"
#include "testsupport/suites.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define BINDING_LEAK_CHECK 1
#endif

namespace {

using refhost::Arg;
using refhost::Type;
using support::Color;
using support::Int;
using support::Str;
using Names = std::vector<std::string>;

// Each fieldtext method in registration order, with arguments and its answer.
struct Method {
  const char* name;
  std::vector<Arg> args;
  int32_t integer;   // Integer methods
  const char* text;  // String methods
};
const Method kFieldtext[] = {
    {"Zo_GetFontID", {Str("Arial")}, 0, nullptr},
    {"Zo_MakeStyle", {Int(1), Str("Arial"), Int(0), Int(12), Color(0xFF0000)}, 0, ""},
    {"Zo_NthField", {Str("ab,cd,ef"), Str(","), Int(2)}, 0, "cd"},
    {"Zo_CountFields", {Str("ab,cd,ef"), Str(",")}, 3, nullptr},
    {"Zo_Fieldtop", {Str("ab,cd,ef"), Str(","), Int(4)}, 4, nullptr},
    {"Zo_NthFieldtop", {Str("ab,cd,ef"), Str(","), Int(3)}, 7, nullptr},
    {"Zo_Fieldnumber", {Str("ab,cd,ef"), Str(","), Int(4)}, 2, nullptr},
    {"Zo_FieldAt", {Str("ab,cd,ef"), Str(","), Int(4)}, 0, "cd"},
    {"Zo_NextFieldtop", {Str("ab,cd,ef"), Str(","), Int(4)}, 7, nullptr},
    {"Zo_CSVFieldAt", {Str("ab,\"c,d\",ef"), Str(","), Int(4)}, 0, "c,d"},
    {"Zo_NextCSVFieldtop", {Str("ab,\"c,d\",ef"), Str(","), Int(4)}, 10, nullptr},
    {"Zo_NextCSVRecordtop", {Str("a,\"b\r\n\"\r\nc"), Str(","), Int(1)}, 10, nullptr},
    {"Zo_CSVQuote", {Str("c,d"), Str(",")}, 0, "\"c,d\""},
};
static_assert(std::size(kFieldtext) == support::kFieldtextMethods, "one row per method");
const Method& GetFontID = kFieldtext[0];
const Method& MakeStyle = kFieldtext[1];
const Method& NthField = kFieldtext[2];
const Method& CountFields = kFieldtext[3];
const Method& NthFieldtop = kFieldtext[5];
const Method& FieldAt = kFieldtext[7];
const Method& NextFieldtop = kFieldtext[8];

class Binding : public testing::Test {
 protected:
  std::unique_ptr<refhost::Module> Load(const char* name) {
    auto module = refhost::Module::Load(refhost::PluginPath(name), refhost::LoadMode::Normal);
    EXPECT_TRUE(module) << module.error().message;
    return module ? std::move(*module) : nullptr;
  }

  // Starts the module and returns the names it asked for meanwhile.
  Names Start(refhost::Module& module) {
    host_.ClearLookups();
    module.Start(host_);
    return TakeLookups();
  }

  refhost::Result Call(const Method& m) { return Call(m.name, m.args); }
  refhost::Result Call(const char* method, const std::vector<Arg>& args) { return support::Call(host_, method, args); }

  Names TakeLookups() {
    Names names = host_.lookups();
    host_.ClearLookups();
    return names;
  }

  refhost::Host host_;
};

TEST_F(Binding, FieldtextAsksForEachEntryPointOnceWhenFirstNeeded) {
  auto module = Load("fieldtext");
  ASSERT_TRUE(module);
  EXPECT_EQ(Start(*module), (Names{"RegisterPluginVersion", "PluginRegisterMethod"}));
  support::ExpectRegistrations(host_, support::kFieldtextDeclarations);
  ASSERT_EQ(host_.registrations().size(), std::size(kFieldtext));
  // This test's table of methods in the same order.
  for (size_t i = 0; i < std::size(kFieldtext); ++i)
    EXPECT_EQ(support::MethodName(support::kFieldtextDeclarations[i]), kFieldtext[i].name);

  // Zo_GetFontID reads no argument and makes no string.
  EXPECT_EQ(Call(GetFontID).integer, 0);
  EXPECT_EQ(TakeLookups(), Names{});
  EXPECT_EQ(Call(CountFields).integer, 3);
  EXPECT_EQ(TakeLookups(), Names{"StringGetCString"});
  EXPECT_EQ(Call(NthField).text, "cd");
  EXPECT_EQ(TakeLookups(), Names{"REALBuildString"});

  // From now on every method answers from the kept addresses.
  for (int round = 0; round < 2; ++round) {
    for (const Method& m : kFieldtext) {
      refhost::Result r = Call(m);
      if (m.text) {
        EXPECT_FALSE(r.null) << m.name;
        EXPECT_EQ(r.text, m.text) << m.name;
      } else {
        EXPECT_EQ(r.integer, m.integer) << m.name;
      }
    }
  }
  EXPECT_EQ(TakeLookups(), Names{});

  // A second start asks for the version entry point again, which is not kept,
  // and registers through the kept PluginRegisterMethod.
  EXPECT_EQ(Start(*module), Names{"RegisterPluginVersion"});
  EXPECT_EQ(host_.registrations().size(), 2 * std::size(kFieldtext));
}

TEST_F(Binding, FieldtextWithoutBuildStringReturnsNullAndAsksEveryTime) {
  host_.Withhold("REALBuildString");
  auto module = Load("fieldtext");
  ASSERT_TRUE(module);
  Start(*module);
  Call(CountFields);
  TakeLookups();

  for (int i = 0; i < 3; ++i) {
    refhost::Result field = Call(NthField);
    EXPECT_EQ(field.type, Type::String);
    EXPECT_TRUE(field.null) << "call " << i + 1;
    EXPECT_EQ(TakeLookups(), Names{"REALBuildString"}) << "call " << i + 1;
    EXPECT_TRUE(Call(MakeStyle).null);
    EXPECT_EQ(TakeLookups(), Names{"REALBuildString"}) << "call " << i + 1;
  }
  // The Integer methods need no string of the host's and answer as usual.
  EXPECT_EQ(Call(CountFields).integer, 3);
  EXPECT_EQ(Call(NthFieldtop).integer, 7);
  EXPECT_EQ(TakeLookups(), Names{});
}

// Without StringGetCString every text reads as empty, and every text a
// method reads asks for the entry point again. Once a host has it, the
// methods find it and answer from the texts. The two methods that start at
// a position read the string records themselves and answer as usual.
TEST_F(Binding, FieldtextWithoutCStringAnswersAsForEmptyTextsAndAsksEveryTime) {
  host_.Withhold("StringGetCString");
  auto module = Load("fieldtext");
  ASSERT_TRUE(module);
  Start(*module);
  Call(MakeStyle);  // finds REALBuildString
  TakeLookups();

  const Names bothTexts = {"StringGetCString", "StringGetCString"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("call " + std::to_string(i + 1));
    for (const Method& m : kFieldtext) {
      if (&m == &GetFontID || &m == &MakeStyle) continue;  // they read no text
      const bool fromRecords = &m >= &FieldAt;             // Zo_FieldAt and every method after it
      refhost::Result r = Call(m);
      if (m.text) {
        EXPECT_FALSE(r.null) << m.name;
        EXPECT_EQ(r.text, fromRecords ? m.text : "") << m.name;
      } else {
        EXPECT_EQ(r.integer, fromRecords ? m.integer : 0) << m.name;
      }
      EXPECT_EQ(TakeLookups(), fromRecords ? Names{} : bothTexts) << m.name;
    }
  }

  refhost::Host full;
  module->Start(full);
  full.ClearLookups();
  EXPECT_EQ(support::Call(full, CountFields.name, CountFields.args).integer, 3);
  EXPECT_EQ(full.lookups(), Names{"StringGetCString"});
  EXPECT_EQ(support::Call(full, NthField.name, NthField.args).text, "cd");
  EXPECT_EQ(full.lookups(), Names{"StringGetCString"});
}

// Without RegisterPluginVersion a start reports no version and registers
// every method. Without PluginRegisterMethod it registers nothing, and each
// record asks for the entry point again; a start in a host that has it
// registers them all.
TEST_F(Binding, WithoutTheStartsEntryPointsEachUseAsksAgain) {
  const struct {
    const char* module;
    size_t methods;
  } plugins[] = {{"fieldtext", support::kFieldtextMethods}, {"textcodec", support::kTextcodecMethods}};
  for (const auto& p : plugins) {
    SCOPED_TRACE(p.module);
    {
      refhost::Host noVersion;
      noVersion.Withhold("RegisterPluginVersion");
      auto module = Load(p.module);
      ASSERT_TRUE(module);
      module->Start(noVersion);
      EXPECT_FALSE(noVersion.version());
      EXPECT_EQ(noVersion.registrations().size(), p.methods);
    }
    refhost::Host without;
    without.Withhold("PluginRegisterMethod");
    auto module = Load(p.module);
    ASSERT_TRUE(module);
    module->Start(without);
    Names asked = {"RegisterPluginVersion"};
    asked.insert(asked.end(), p.methods, "PluginRegisterMethod");
    EXPECT_EQ(without.lookups(), asked);
    EXPECT_TRUE(without.registrations().empty());

    refhost::Host full;
    module->Start(full);
    EXPECT_EQ(full.lookups(), (Names{"RegisterPluginVersion", "PluginRegisterMethod"}));
    EXPECT_EQ(full.registrations().size(), p.methods);
  }
}

TEST_F(Binding, TextcodecNeverAsksForStringGetCString) {
  auto module = Load("textcodec");
  ASSERT_TRUE(module);
  EXPECT_EQ(Start(*module), (Names{"RegisterPluginVersion", "PluginRegisterMethod"}));
  support::ExpectRegistrations(host_, support::kTextcodecDeclarations);
  ASSERT_EQ(host_.registrations().size(), support::kTextcodecMethods);
  EXPECT_EQ(Call("vep_Base64Encode", {Str("Man")}).text, "TWFu");
  EXPECT_EQ(TakeLookups(), Names{"REALBuildString"});
  EXPECT_EQ(Call("vep_Base64Decode", {Str("TWFu")}).text, "Man");
  EXPECT_EQ(Call("vep_RemoveCRLF", {Str("a\r\nb")}).text, "ab");
  EXPECT_EQ(Call("vep_Sound2String", {support::Word(0x10)}).text, "");
  EXPECT_EQ(TakeLookups(), Names{});
}

// Without REALBuildString every textcodec method answers a null handle, asks
// again on the next call, and still releases the block it built its result in.
TEST_F(Binding, TextcodecWithoutBuildStringReturnsNullAndAsksEveryTime) {
  host_.Withhold("REALBuildString");
  auto module = Load("textcodec");
  ASSERT_TRUE(module);
  Start(*module);
  TakeLookups();

  const struct {
    const char* method;
    Arg arg;
  } calls[] = {
      // clang-format off
      {"vep_Base64Encode", Str("Man")}, {"vep_Base64Decode", Str("TWFu")}, {"vep_RemoveCRLF", Str("a\r\nb")},
      {"vep_Base64Encode", Str("")},    {"vep_Sound2String", support::Word(0x10)},
      // clang-format on
  };
  for (int i = 0; i < 2; ++i) {
    for (const auto& c : calls) {
      refhost::Result r = Call(c.method, {c.arg});
      EXPECT_EQ(r.type, Type::String) << c.method;
      EXPECT_TRUE(r.null) << c.method << " call " << i + 1;
      EXPECT_EQ(TakeLookups(), Names{"REALBuildString"}) << c.method << " call " << i + 1;
    }
  }
#if defined(BINDING_LEAK_CHECK)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a result block was not released";
#endif
}

// Unloading a module drops what it had found: loaded again, it starts from
// empty caches. The tests above rely on this.
TEST_F(Binding, UnloadingForgetsTheEntryPoints) {
  for (int load = 0; load < 2; ++load) {
    auto module = Load("fieldtext");
    ASSERT_TRUE(module);
    EXPECT_EQ(Start(*module), (Names{"RegisterPluginVersion", "PluginRegisterMethod"})) << "load " << load + 1;
    Call(NthField);
    EXPECT_EQ(TakeLookups(), (Names{"StringGetCString", "REALBuildString"})) << "load " << load + 1;
  }
}

}  // namespace
