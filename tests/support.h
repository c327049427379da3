// What the test suites share: bytes shown in failure messages, suites run at
// every kernel level, the arguments of a call through the reference host,
// and calls of registered methods by name. (Exact-size copies of bytes are
// fuzz::Exact, in fuzz/fuzz.h, which the fuzz targets share with the tests.)
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/refhost.h"
#include "simd/cpu.h"

namespace support {

// Bytes as printable text, for failure messages.
inline std::string Show(std::string_view bytes) {
  std::string out = "'";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "'";
}

// A suite run once per kernel level, its parameter, with that level's
// kernels in use through each of `use` (a core's UseLevel). A level that the
// machine cannot run is skipped, and ctest reports it as not run. Instantiate
// it with testing::ValuesIn(simd::kLevels) and LevelParamName, so that each
// test's name ends in its level's name.
template <bool (*... use)(simd::Level)>
class AtLevel : public testing::TestWithParam<simd::Level> {
 protected:
  void SetUp() override {
    if (!(use(GetParam()) && ...))
      GTEST_SKIP() << "this machine does not run the " << simd::LevelName(GetParam()) << " kernels";
  }
  void TearDown() override { (use(simd::Detect()), ...); }
};

inline std::string LevelParamName(const testing::TestParamInfo<simd::Level>& p) { return simd::LevelName(p.param); }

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

// Calls the method registered under `name` (in any case). None if it is not
// registered or the call fails; `failure` then says why.
inline std::optional<refhost::Result> TryCall(refhost::Host& host, std::string_view name,
                                              const std::vector<refhost::Arg>& args,
                                              refhost::CallFailure* failure = nullptr) {
  const refhost::Registration* method = host.Find(name);
  if (!method) {
    if (failure) *failure = {refhost::CallError::Refused, "not registered"};
    return std::nullopt;
  }
  return host.Call(*method, args, failure);
}

// A call that must succeed. If it does not, the test fails and the result is
// of type Other, with no text.
inline refhost::Result Call(refhost::Host& host, std::string_view name, const std::vector<refhost::Arg>& args) {
  refhost::CallFailure failure;
  if (std::optional<refhost::Result> result = TryCall(host, name, args, &failure)) return std::move(*result);
  ADD_FAILURE() << name << ": " << failure.message;
  refhost::Result none{};
  none.type = refhost::Type::Other;
  return none;
}

// An entry point of the current host, reached as a plug-in reaches it.
template <typename F>
F EntryPoint(const char* name) {
  return reinterpret_cast<F>(refhost::Host::Resolve(name));
}

}  // namespace support
