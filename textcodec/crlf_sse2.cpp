// CR-LF removal with SSE2: each step looks at a block of 16 bytes and the
// byte after it, finds the first CR-LF pair that begins in the block, copies
// the whole block out and keeps the bytes before the pair (all of them when
// there is none). The out block is never written past n bytes: the write
// position never runs ahead of the read position. The scalar kernel takes
// the tail.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include "textcodec/kernels.h"

namespace textcodec {

SIMD_ENTRY SIMD_SSE2 size_t RemoveCRLFSse2(const char* in, size_t n, char* out) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  size_t i = 0, o = 0;
  while (n - i > 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    const unsigned pairs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(next, lf))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), here);
    if (pairs == 0) {
      i += 16;
      o += 16;
    } else {
      const size_t kept = static_cast<size_t>(__builtin_ctz(pairs));
      o += kept;
      i += kept + 2;
    }
  }
  return o + RemoveCRLFScalar(in + i, n - i, out + o);
}

}  // namespace textcodec

#endif  // SIMD_X86
