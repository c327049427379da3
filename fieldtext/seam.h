// The counters of the COUNT_WALK test seam (cmake/test_seams.cmake): the
// bytes that the core's verifications of the separator compare, the linear
// matcher's steps, the factorisations of separators that it makes, and the
// bytes that the CSV reader loads a block at a time or hands to the
// scanner's kernels, added up over all calls. Only
// the copy of the core that the tests of its work link counts; in the
// plug-ins' core the hooks are empty and cost nothing.
#pragma once

#include <cstddef>

namespace fieldtext {
namespace seam {

#if defined(PLUGINS_SEAM_COUNT_WALK)
inline size_t comparedBytes = 0;
inline size_t linearSteps = 0;
inline size_t factorisations = 0;
inline size_t workedBytes = 0;
inline void Compared(size_t n) { comparedBytes += n; }
inline void Stepped(size_t n) { linearSteps += n; }
inline void Factorised() { ++factorisations; }
inline void Worked(size_t n) { workedBytes += n; }
#else
inline void Compared(size_t) {}
inline void Stepped(size_t) {}
inline void Factorised() {}
inline void Worked(size_t) {}
#endif

}  // namespace seam
}  // namespace fieldtext
