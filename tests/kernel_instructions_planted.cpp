// Rows for the instruction check's own test, printed as kernel_addresses
// prints the kernel tables' rows: functions that run an instruction above
// their row's level, directly or in a function of the plug-ins' that they
// call, and functions that keep within it. Each name says which it is;
// kernel_instructions_selftest.sh knows which the check must fail.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

extern "C" {

#define PLANTED(name, code) \
  __attribute__((noinline)) void name() { asm volatile(code ::: "eax", "xmm0", "xmm1", "xmm2"); }

PLANTED(planted_scalar_sse2_within, "paddb %%xmm1, %%xmm0")
PLANTED(planted_scalar_popcnt, "popcnt %%eax, %%eax")
PLANTED(planted_sse2_within, "pmovmskb %%xmm0, %%eax")
PLANTED(planted_sse2_pshufb, "pshufb %%xmm1, %%xmm0")
PLANTED(planted_sse2_palignr, "palignr $1, %%xmm1, %%xmm0")
PLANTED(planted_sse2_ptest, "ptest %%xmm1, %%xmm0")
PLANTED(planted_sse2_vex, "vpaddb %%xmm1, %%xmm2, %%xmm0")
PLANTED(planted_ssse3_pshufb_within, "pshufb %%xmm1, %%xmm0")
PLANTED(planted_ssse3_pblendvb, "pblendvb %%xmm0, %%xmm1, %%xmm2")
PLANTED(fieldtext_planted_shuffle, "pshufb %%xmm1, %%xmm0")

// Runs no instruction of its own above SSE2, but calls one that does.
__attribute__((noinline)) void planted_sse2_calls_pshufb() {
  fieldtext_planted_shuffle();
  asm volatile("" ::: "memory");
}

}  // extern "C"

namespace {

void Show(const char* level, void (*function)()) {
  std::printf("%s %" PRIxPTR "\n", level, reinterpret_cast<uintptr_t>(function));
}

}  // namespace

int main() {
  std::printf("main %" PRIxPTR "\n", reinterpret_cast<uintptr_t>(&main));
  Show("scalar", planted_scalar_sse2_within);
  Show("scalar", planted_scalar_popcnt);
  Show("SSE2", planted_sse2_within);
  Show("SSE2", planted_sse2_pshufb);
  Show("SSE2", planted_sse2_palignr);
  Show("SSE2", planted_sse2_ptest);
  Show("SSE2", planted_sse2_vex);
  Show("SSE2", planted_sse2_calls_pshufb);
  Show("SSSE3", planted_ssse3_pshufb_within);
  Show("SSSE3", planted_ssse3_pblendvb);
  Show("AVX2", planted_sse2_vex);  // the highest level: anything goes
  return 0;
}
