// What the GoogleTest suites share beside the rest of testsupport/ (which
// the fuzz targets and benchmarks build on too): suites run at every
// kernel level, the fuzz corpora, the arguments of a call through the
// reference host, calls of registered methods by name, the check of a
// plug-in's registrations, and a plug-in linked into the test, started in a
// host of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin.h"
#include "refhost/refhost.h"
#include "simd/cpu.h"
#include "testsupport/bytes.h"
#include "testsupport/declarations.h"
#include "testsupport/levels.h"

namespace support {

// A suite run once per kernel level, its parameter, with that level's
// kernels in use through each of `use` (a core's UseLevel). A level that the
// machine cannot run is skipped, and ctest reports it as not run.
// Instantiate it under the name of the group of kernels it tests, with
// LevelsOf(group) and LevelParamName, so that each test's name begins with
// the group's and ends in its level's, as scripts/test reads them.
template <bool (*... use)(simd::Level)>
class AtLevel : public testing::TestWithParam<simd::Level> {
 protected:
  void SetUp() override {
    if (!(use(GetParam()) && ...))
      GTEST_SKIP() << "this machine does not run the " << simd::LevelName(GetParam()) << " kernels";
  }
  void TearDown() override { (use(simd::Detect()), ...); }
};

// The levels whose kernels of `group` are their own (levels.h).
inline testing::internal::ParamGenerator<simd::Level> LevelsOf(const KernelGroup& group) {
  return testing::ValuesIn(DistinctLevels(group));
}

inline std::string LevelParamName(const testing::TestParamInfo<simd::Level>& p) { return simd::LevelName(p.param); }

#if defined(FUZZ_CORPUS_DIR)
// Every file of one fuzz target's saved corpus (fuzz/corpus/NAME).
inline std::vector<std::string> Corpus(const char* name) {
  std::vector<std::string> inputs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(FUZZ_CORPUS_DIR) + "/" + name, error)) {
    std::ifstream file(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return inputs;
}
#endif

// A suite's parameter name for where the host places its strings.
inline std::string PlacementName(const testing::TestParamInfo<refhost::Placement>& p) {
  switch (p.param) {
    case refhost::Placement::Heap: return "Heap";
    case refhost::Placement::GuardAfter: return "GuardAfter";
    case refhost::Placement::GuardBefore: return "GuardBefore";
  }
  return "Unknown";
}

// The arguments of a call, by the type of their parameter.
inline refhost::Arg Str(std::string text) {
  refhost::Arg a{};
  a.type = refhost::Type::String;
  a.text = std::move(text);
  return a;
}
inline refhost::Arg NullStr() {
  refhost::Arg a{};
  a.type = refhost::Type::String;
  a.null = true;
  return a;
}
// A word argument: an Integer, a Color, or (Other) a parameter of another
// type such as a Sound.
inline refhost::Arg WordOf(refhost::Type type, int32_t value) {
  refhost::Arg a{};
  a.type = type;
  a.word = value;
  return a;
}
inline refhost::Arg Int(int32_t value) { return WordOf(refhost::Type::Integer, value); }
inline refhost::Arg Color(int32_t value) { return WordOf(refhost::Type::Color, value); }
inline refhost::Arg Word(int32_t value) { return WordOf(refhost::Type::Other, value); }

// Calls the method registered under `name` (in any case). Refused if it is
// not registered.
inline refhost::Expected<refhost::Result> TryCall(refhost::Host& host, std::string_view name,
                                                  const std::vector<refhost::Arg>& args) {
  const refhost::Registration* method = host.Find(name);
  if (!method) return refhost::Error("not registered");
  return host.Call(*method, args);
}

// A call that must succeed. If it does not, the test fails and the result is
// of type Other, with no text.
inline refhost::Result Call(refhost::Host& host, std::string_view name, const std::vector<refhost::Arg>& args) {
  refhost::Expected<refhost::Result> result = TryCall(host, name, args);
  if (result) return std::move(*result);
  ADD_FAILURE() << name << ": " << result.error().message;
  refhost::Result none{};
  none.type = refhost::Type::Other;
  return none;
}

// What a plug-in's start-up registers with `host`, as a host needs it:
// interface version 5, then one record per declaration of the plug-in's
// list (declarations.h), in order, each with that declaration's text and
// method name, a routine of its own and a zero reserved word.
template <size_t N>
void ExpectRegistrations(const refhost::Host& host, const char* const (&declarations)[N]) {
  EXPECT_EQ(host.version(), 5);
  const std::vector<refhost::Registration>& registered = host.registrations();
  ASSERT_EQ(registered.size(), N);
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE("registration " + std::to_string(i + 1) + ", " + declarations[i]);
    EXPECT_EQ(registered[i].declarationText, declarations[i]);
    EXPECT_EQ(registered[i].declaration.name, MethodName(declarations[i]));
    EXPECT_NE(registered[i].record.routine, nullptr);
    EXPECT_EQ(registered[i].record.reserved, 0u);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(registered[i].record.routine, registered[j].record.routine);
  }
}

// The plug-in whose code the test links, started by REALPluginMain in a
// host of its own, which is the current host while it lives. Its methods are
// called by name; a call that fails fails the test.
class Plugin {
 public:
  // Started at once, unless `start` is false: then by Start().
  explicit Plugin(bool start = true) {
    if (start) Start();
  }
  void Start() { REALPluginMain(&refhost::Host::Resolve); }

  refhost::Result Call(std::string_view method, const std::vector<refhost::Arg>& args) {
    return support::Call(host, method, args);
  }
  int32_t Integer(std::string_view method, const std::vector<refhost::Arg>& args) {
    refhost::Result r = Call(method, args);
    EXPECT_EQ(r.type, refhost::Type::Integer) << method;
    return r.integer;
  }
  // A String result; every one of them is made by the host, never a null handle.
  std::string String(std::string_view method, const std::vector<refhost::Arg>& args) {
    refhost::Result r = Call(method, args);
    EXPECT_EQ(r.type, refhost::Type::String) << method;
    EXPECT_FALSE(r.null) << method << " returned a null handle";
    return r.text;
  }

  refhost::Host host;
};

// An entry point of the current host, reached as a plug-in reaches it.
template <typename F>
F EntryPoint(const char* name) {
  return reinterpret_cast<F>(refhost::Host::Resolve(name));
}

}  // namespace support
