// The kernel level that simd::Detect() gives, against what the processor
// reports when asked through the compiler's own feature query. A wrong bit in
// Detect() would make the machine quietly run a lower level, and every kernel
// test would still pass at the levels left.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "simd/cpu.h"

namespace {

#if SIMD_X86
// The best level by __builtin_cpu_supports, which (like Detect) counts AVX
// and AVX2 only where the system saves the 256-bit registers, and AVX-512
// only where it saves the opmask and ZMM state too.
simd::Level ReportedLevel() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse2")) return simd::Level::Scalar;
  if (!__builtin_cpu_supports("ssse3")) return simd::Level::Sse2;
  if (!(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("popcnt")))
    return simd::Level::Ssse3;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return simd::Level::Avx512bw;
  return simd::Level::Avx2;
}
#else
simd::Level ReportedLevel() { return simd::Level::Scalar; }
#endif

TEST(Detect, GivesTheBestLevelTheProcessorReports) {
  const simd::Level reported = ReportedLevel();
  EXPECT_EQ(simd::LevelName(simd::Detect()), std::string(simd::LevelName(reported)));
  std::printf("this machine runs the %s kernels\n", simd::LevelName(reported));
}

}  // namespace
