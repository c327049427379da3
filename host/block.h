// The one buffer of its own that a method may take per call.
#pragma once

#include <cstddef>

namespace host {

// A block of `size` bytes, or null when memory is exhausted. Never throws.
void* AllocateBlock(size_t size);
void ReleaseBlock(void* block);

}  // namespace host
