// The one buffer of its own that a method may take per call.
#pragma once

#include <cstddef>

namespace host {

// A block of `size` bytes, or null when memory is exhausted. Never throws.
void* AllocateBlock(size_t size);
void ReleaseBlock(void* block);

#if defined(PLUGINS_SEAM_ALLOCATION)
// The ALLOCATION seam, in native test programs that link host_block_seam:
// when set, AllocateBlock asks the gate first and answers null, as on
// exhausted memory, when the gate says no.
using AllocationGate = bool (*)(size_t size);
extern AllocationGate allocationGate;
#endif

}  // namespace host
