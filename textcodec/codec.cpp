// The codec's API: the output sizes, and each operation handed to the kernel
// that the chooser picked for this processor.
#include "textcodec/codec.h"

#include <cstdint>

#include "textcodec/kernels.h"

namespace textcodec {

size_t Base64EncodedSize(size_t n) {
  size_t groups = n / 3 + (n % 3 != 0);
  if (groups > SIZE_MAX / 4) return 0;
  return groups * 4;
}

size_t Base64DecodedCapacity(size_t n) { return (n / 4 + (n % 4 != 0)) * 3; }

size_t Base64Encode(const unsigned char* in, size_t n, char* out) { return ActiveKernels().encode(in, n, out); }

size_t Base64Decode(const char* in, size_t n, unsigned char* out) { return ActiveKernels().decode(in, n, out); }

size_t RemoveCRLF(const char* in, size_t n, char* out) { return ActiveKernels().removeCRLF(in, n, out); }

}  // namespace textcodec
