/*
 * Wraps malloc and free, with an optional gate that can refuse a block.
 */
#include "host/block.h"

#include <cstdlib>

namespace host {

#if defined(PLUGINS_SEAM_ALLOCATION)
AllocationGate allocationGate = nullptr;
#endif

void* AllocateBlock(size_t size) {
#if defined(PLUGINS_SEAM_ALLOCATION)
  if (allocationGate && !allocationGate(size)) return nullptr;
#endif
  // malloc(0) may answer null, which would read as exhausted memory.
  return std::malloc(size ? size : 1);
}

void ReleaseBlock(void* block) { std::free(block); }

}  // namespace host
