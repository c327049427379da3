// Which kernel levels hold kernels of their own. A level with nothing of its
// own for an operation holds the functions of a level below, and the suites
// do not run it again; a level that should have kernels of its own but holds
// a lower level's (a row copied wrong in a kernel table) would leave its own
// kernels untested while every test still passes. So the levels expected to
// differ are named here.
//
// The test also prints, for scripts/test's report, one line per group of
// kernels and level: "kernels GROUP LEVEL: own" or
// "kernels GROUP LEVEL: same kernels as LOWER".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "simd/cpu.h"
#include "testsupport/levels.h"

namespace {

std::string Names(const std::vector<simd::Level>& levels) {
  std::string names;
  for (simd::Level level : levels) names += std::string(names.empty() ? "" : " ") + simd::LevelName(level);
  return names;
}

TEST(KernelRows, EachLevelExpectedToHaveKernelsOfItsOwnHasThem) {
#if SIMD_X86
  using simd::Level;
  const struct {
    const support::KernelGroup& group;
    std::vector<Level> own;
  } groups[] = {
      // SSSE3 adds nothing to the scanner.
      {support::FieldKernels(), {Level::Scalar, Level::Sse2, Level::Avx2}},
      {support::CsvKernels(), {Level::Scalar, Level::Sse2, Level::Avx2}},
      // Base64 has no SSE2 kernels; CR-LF removal no SSSE3 one.
      {support::Base64Kernels(), {Level::Scalar, Level::Ssse3, Level::Avx2}},
      {support::CRLFKernels(), {Level::Scalar, Level::Sse2, Level::Avx2}},
      {support::CodecKernels(), {Level::Scalar, Level::Sse2, Level::Ssse3, Level::Avx2}},
  };
  for (const auto& g : groups) {
    EXPECT_EQ(Names(support::DistinctLevels(g.group)), Names(g.own)) << g.group.name;
    for (simd::Level level : simd::kLevels) {
      const simd::Level first = support::FirstWithSameKernels(g.group, level);
      if (first == level)
        std::printf("kernels %s %s: own\n", g.group.name, simd::LevelName(level));
      else
        std::printf("kernels %s %s: same kernels as %s\n", g.group.name, simd::LevelName(level),
                    simd::LevelName(first));
    }
  }
#else
  GTEST_SKIP() << "a build without x86 kernels has the scalar row alone";
#endif
}

}  // namespace
