// The counters of the COUNT_WALK test seam (cmake/test_seams.cmake): the
// bytes that the core's verifications of the separator compare, and the
// factorisations of separators that it makes, added up over all calls. Only
// the copy of the core that the tests of its work link counts; in the
// plug-ins' core the hooks are empty and cost nothing.
#pragma once

#include <cstddef>

namespace fieldtext {
namespace seam {

#if defined(PLUGINS_SEAM_COUNT_WALK)
inline size_t comparedBytes = 0;
inline size_t factorisations = 0;
inline void Compared(size_t n) { comparedBytes += n; }
inline void Factorised() { ++factorisations; }
#else
inline void Compared(size_t) {}
inline void Factorised() {}
#endif

}  // namespace seam
}  // namespace fieldtext
