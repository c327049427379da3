// Picks the codec's kernels, once, at first use, by what the processor runs.
#include "textcodec/kernels.h"

#include "textcodec/codec.h"

namespace textcodec {
namespace {

// The kernels of each level, indexed by simd::Level.
constexpr Kernels kByLevel[] = {
    {simd::Level::Scalar, Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFScalar},
#if SIMD_X86
    {simd::Level::Sse2, Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFSse2},
    {simd::Level::Ssse3, Base64EncodeSsse3, Base64DecodeSsse3, RemoveCRLFSse2},
    {simd::Level::Avx2, Base64EncodeAvx2, Base64DecodeAvx2, RemoveCRLFAvx2},
#endif
};

simd::KernelChoice choice(kByLevel);

}  // namespace

const Kernels& ActiveKernels() { return choice.Active(); }

bool UseLevel(simd::Level level) { return choice.Use(level); }

}  // namespace textcodec
