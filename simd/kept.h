// Kept hides a vector's value from the compiler. The kernels make their
// constants once per call and hold them in registers through it: left to
// itself, the compiler builds some of them anew in every round of a loop.
#pragma once

#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

namespace simd {

SIMD_SSE2 inline __m128i Kept(__m128i v) {
  __asm__("" : "+x"(v));
  return v;
}

SIMD_AVX2 inline __m256i Kept(__m256i v) {
  __asm__("" : "+x"(v));
  return v;
}

}  // namespace simd

#endif  // SIMD_X86
