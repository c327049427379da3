// Picks the codec's kernels, once, at first use, by what the processor runs.
#include "textcodec/kernels.h"

namespace textcodec {
namespace {

// The kernels of each level, indexed by simd::Level, up to the last level
// with kernels of its own (a level above runs that row). A level without a
// kernel of its own for an operation runs the one of the level below.
constexpr Kernels kByLevel[] = {
    /* Scalar */ {Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFScalar},
#if SIMD_X86
    /* Sse2 */ {Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFSse2},
    /* Ssse3 */ {Base64EncodeSsse3, Base64DecodeSsse3, RemoveCRLFSse2},
    /* Avx2 */ {Base64EncodeAvx2, Base64DecodeAvx2, RemoveCRLFAvx2},
#endif
};

SIMD_CONSTINIT simd::KernelChoice choice(kByLevel);

}  // namespace

const Kernels& ActiveKernels() { return choice.Active(); }

bool UseLevel(simd::Level level) { return choice.Use(level); }

const Kernels& KernelsOf(simd::Level level) { return choice.Row(level); }

}  // namespace textcodec
