// What the fuzz targets share beside the support library: the kernel levels
// to run each input through, and the check that stops a run on the first
// difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "simd/cpu.h"
#include "testsupport/bytes.h"
#include "testsupport/fieldinput.h"
#include "testsupport/levels.h"
#include "testsupport/reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// The kernel level the checks are running at, for the report of a difference.
inline const char*& CurrentLevel() {
  static const char* name = "the default";
  return name;
}

// The levels this machine runs whose kernels of `group` are their own,
// lowest first: a level that holds a lower level's kernels would run the
// same code again.
inline std::vector<simd::Level> Levels(const support::KernelGroup& group) {
  std::vector<simd::Level> runnable;
  for (simd::Level level : support::DistinctLevels(group))
    if (level <= simd::Detect()) runnable.push_back(level);
  return runnable;
}

// Runs body once at each of those levels, after picking it with the group's
// UseLevel: every input meets every kernel, under libFuzzer as in the replay
// of a corpus.
template <class Body>
void ForEachLevel(const support::KernelGroup& group, Body body) {
  static const std::vector<simd::Level> levels = Levels(group);
  for (simd::Level level : levels) {
    group.use(level);
    CurrentLevel() = simd::LevelName(level);
    body();
  }
}

// Stops the run: the input and the two answers go to stderr.
[[noreturn]] inline void ReportMismatch(const char* what, std::string_view input, const std::string& expected,
                                        const std::string& got) {
  std::fprintf(stderr, "MISMATCH in %s (%s kernels)\n  input:    %s\n  expected: %s\n  got:      %s\n", what,
               CurrentLevel(), support::Show(input).c_str(), expected.c_str(), got.c_str());
  std::abort();
}

inline void CheckEqual(const char* what, std::string_view input, long long expected, long long got) {
  if (expected != got) ReportMismatch(what, input, std::to_string(expected), std::to_string(got));
}

inline void CheckBytes(const char* what, std::string_view input, std::string_view expected, std::string_view got) {
  if (expected != got) ReportMismatch(what, input, support::Show(expected), support::Show(got));
}

// A field target's input, parsed, with its texts in exact-size blocks.
struct FieldCase {
  FieldCase(const uint8_t* data, size_t size)
      : in(support::ParseFieldInput(data, size)),
        input(reinterpret_cast<const char*>(data), size),
        text(in.source),
        sep(in.separator) {}
  // The methods answer empty texts without the scanner.
  bool ReachesTheScanner() const { return !in.source.empty() && !in.separator.empty(); }
  // The texts zero-terminated, for the references.
  const char* source() const { return in.source.c_str(); }
  const char* separator() const { return in.separator.c_str(); }

  support::FieldInput in;
  std::string_view input;  // the whole input, for the report of a difference
  support::Exact text, sep;
};

}  // namespace fuzz
