// Picks the codec's kernels, once, at first use, by what the processor runs.
#include "textcodec/kernels.h"

#include "textcodec/codec.h"

namespace textcodec {
namespace {

// The kernels of each level, indexed by simd::Level. Only levels up to
// simd::Detect() are ever picked, so a build without x86 kernels has the
// scalar entry alone.
constexpr Kernels kByLevel[] = {
    {simd::Level::Scalar, Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFScalar},
#if SIMD_X86
    {simd::Level::Sse2, Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFSse2},
    {simd::Level::Ssse3, Base64EncodeSsse3, Base64DecodeSsse3, RemoveCRLFSse2},
    {simd::Level::Avx2, Base64EncodeAvx2, Base64DecodeAvx2, RemoveCRLFAvx2},
#endif
};

static_assert(kByLevel[sizeof kByLevel / sizeof kByLevel[0] - 1].level ==
                  (SIMD_X86 ? simd::Level::Avx2 : simd::Level::Scalar),
              "one entry per level, in order");

const Kernels* KernelsOf(simd::Level level) { return &kByLevel[static_cast<int>(level)]; }

// A plain word, set at first use; the plug-in starts no thread.
const Kernels* active = nullptr;

}  // namespace

const Kernels& ActiveKernels() {
  if (!active) active = KernelsOf(simd::Detect());
  return *active;
}

bool UseLevel(simd::Level level) {
  if (level > simd::Detect()) return false;
  active = KernelsOf(level);
  return true;
}

}  // namespace textcodec
