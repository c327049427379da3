#include "host/block.h"

#include <cstdlib>

namespace host {

void* AllocateBlock(size_t size) { return std::malloc(size ? size : 1); }
void ReleaseBlock(void* block) { std::free(block); }

}  // namespace host
