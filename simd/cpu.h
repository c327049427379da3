// Which vector instructions the processor runs, asked of it with cpuid.
//
// Each plug-in picks its kernels once, at first use, by Detect(), out of a
// table of its own that holds the rows it has (KernelChoice). The kernels
// are compiled with per-function target attributes (the SIMD_* macros), never
// with a global -m flag, so that the rest of the code runs on any i386.
#pragma once

#include <atomic>
#include <cstddef>
#include <iterator>

#if defined(__i386__) || defined(__x86_64__)
#define SIMD_X86 1
#include <cpuid.h>
#else
#define SIMD_X86 0
#endif

namespace simd {

// Kernel levels, each one including the ones before it.
enum class Level {
  Scalar,  // portable C++
  Sse2,
  Ssse3,
  Avx2,      // with POPCNT, BMI1 and BMI2, which every processor with AVX2 has
  Avx512bw,  // AVX-512 Foundation and Byte-Word: 64-byte vectors, opmask registers
};

// Every level, in order, and the names that tests, fuzz targets and
// benchmarks show them by: the one place they are written.
// testsupport/CMakeLists.txt reads the names from the line of kLevelNames
// for the build and scripts/test, so they stay on one line.
constexpr Level kLevels[] = {Level::Scalar, Level::Sse2, Level::Ssse3, Level::Avx2, Level::Avx512bw};
constexpr const char* kLevelNames[] = {"scalar", "SSE2", "SSSE3", "AVX2", "AVX512BW"};
static_assert(std::size(kLevels) == std::size(kLevelNames), "one name per level");

constexpr const char* LevelName(Level level) { return kLevelNames[static_cast<size_t>(level)]; }

// Makes sure that a variable is constant-initialised: a plug-in's kernel
// choice must cost it no static constructor.
#if defined(__clang__)
#define SIMD_CONSTINIT [[clang::require_constant_initialization]]
#else
#define SIMD_CONSTINIT __constinit
#endif

#if SIMD_X86
// The kernels' attributes. force_align_arg_pointer: on 32-bit Windows the
// stack is only 4-byte aligned on entry, and a kernel may spill vectors.
#if defined(__i386__)
#define SIMD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define SIMD_ENTRY
#endif
#define SIMD_SSE2 __attribute__((target("sse2")))
#define SIMD_SSSE3 __attribute__((target("sse2,ssse3")))
#define SIMD_AVX2 __attribute__((target("sse2,ssse3,avx,avx2,popcnt,bmi,bmi2")))
#define SIMD_AVX512BW __attribute__((target("sse2,ssse3,avx,avx2,popcnt,bmi,bmi2,avx512f,avx512bw")))

// The best level this machine runs: the processor must have the instructions
// and, from AVX2 on, the system must save the registers they use (OSXSAVE,
// then XCR0 by XGETBV): the 256-bit registers for AVX2, and for AVX-512 the
// opmask registers and both halves of the ZMM state too.
inline Level Detect() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return Level::Scalar;
  const bool sse2 = d & (1u << 26), ssse3 = c & (1u << 9), popcnt = c & (1u << 23);
  const bool osxsave = c & (1u << 27), avx = c & (1u << 28);
  if (!sse2) return Level::Scalar;
  if (!ssse3) return Level::Sse2;
  if (!(osxsave && avx && popcnt && __get_cpuid_count(7, 0, &a, &b, &c, &d))) return Level::Ssse3;
  const bool bmi1 = b & (1u << 3), bmi2 = b & (1u << 8), avx2 = b & (1u << 5);
  const bool avx512f = b & (1u << 16), avx512bw = b & (1u << 30);
  unsigned xcr0, xcr0High;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  // XCR0: bits 1 and 2 the SSE and AVX state, 5 to 7 the opmask registers,
  // the upper halves of ZMM0-15 and ZMM16-31.
  if (!(avx2 && bmi1 && bmi2 && (xcr0 & 0x6) == 0x6)) return Level::Ssse3;
  return avx512f && avx512bw && (xcr0 & 0xE6) == 0xE6 ? Level::Avx512bw : Level::Avx2;
}
#else
inline Level Detect() { return Level::Scalar; }
#endif

// The kernels in use out of a core's table, which holds one row per level
// from Scalar up to the highest level that has kernels of its own for that
// core (indexed by Level): the best that the processor runs, looked up at
// first use, unless Use() chose another level. A level above the table's
// last row runs that row. A build without x86 kernels has the scalar row
// alone, the only level Detect() gives there. Constant-initialised (declare
// it SIMD_CONSTINIT), so it costs the plug-in no static constructor. The host
// may call a method from any of its threads, so the choice is an atomic word;
// relaxed order is enough, since the table it points into is constant data,
// and two first calls that race both store the same entry.
template <class Kernels, size_t N>
class KernelChoice {
 public:
  static_assert(N >= 1 && N <= std::size(kLevels), "one row per level, up to the last level");

  constexpr explicit KernelChoice(const Kernels (&byLevel)[N]) : byLevel_(byLevel) {}

  // The row that runs at `level`.
  constexpr const Kernels& Row(Level level) const {
    const size_t row = static_cast<size_t>(level);
    return byLevel_[row < N ? row : N - 1];
  }

  const Kernels& Active() {
    const Kernels* active = active_.load(std::memory_order_relaxed);
    if (!active) {
      active = &Row(Best());
      active_.store(active, std::memory_order_relaxed);
    }
    return *active;
  }

  // For tests and benchmarks. False, and nothing changes, when the machine
  // cannot run `level`. Cheap: the fuzz targets switch levels for every input.
  bool Use(Level level) {
    if (level > Best()) return false;
    active_.store(&Row(level), std::memory_order_relaxed);
    return true;
  }

 private:
  // Detect(), asked once: cpuid takes microseconds where a virtual machine
  // answers it.
  Level Best() {
    int best = best_.load(std::memory_order_relaxed);
    if (best < 0) {
      best = static_cast<int>(Detect());
      best_.store(best, std::memory_order_relaxed);
    }
    return static_cast<Level>(best);
  }

  const Kernels (&byLevel_)[N];
  std::atomic<const Kernels*> active_{nullptr};
  std::atomic<int> best_{-1};
};

}  // namespace simd
