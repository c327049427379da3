// Picks the codec's kernels, once, at first use, by what the processor runs.
#include "textcodec/kernels.h"

#include "textcodec/codec.h"

namespace textcodec {
namespace {

#if SIMD_X86
constexpr Kernels kScalar = {simd::Level::Scalar, Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFScalar};
constexpr Kernels kSse2 = {simd::Level::Sse2, Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFSse2};
constexpr Kernels kSsse3 = {simd::Level::Ssse3, Base64EncodeSsse3, Base64DecodeSsse3, RemoveCRLFSse2};
constexpr Kernels kAvx2 = {simd::Level::Avx2, Base64EncodeAvx2, Base64DecodeAvx2, RemoveCRLFAvx2};
#else
constexpr Kernels kScalar = {simd::Level::Scalar, Base64EncodeScalar, Base64DecodeScalar, RemoveCRLFScalar};
#endif

const Kernels* KernelsOf(simd::Level level) {
#if SIMD_X86
  switch (level) {
    case simd::Level::Scalar: return &kScalar;
    case simd::Level::Sse2: return &kSse2;
    case simd::Level::Ssse3: return &kSsse3;
    case simd::Level::Avx2: return &kAvx2;
  }
#endif
  (void)level;
  return &kScalar;
}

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
