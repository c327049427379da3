// CR-LF removal: every CR immediately followed by an LF is dropped, and every
// other byte is kept, a lone CR, a lone LF and an LF-CR pair included.
#include "textcodec/codec.h"
#include "textcodec/kernels.h"

namespace textcodec {

size_t RemoveCRLFScalar(const char* in, size_t n, char* out) {
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    if (in[i] == '\r' && i + 1 < n && in[i + 1] == '\n') {
      ++i;  // the LF goes with the CR; the scan goes on after the pair
      continue;
    }
    out[o++] = in[i];
  }
  return o;
}

size_t RemoveCRLF(const char* in, size_t n, char* out) { return ActiveKernels().removeCRLF(in, n, out); }

}  // namespace textcodec
