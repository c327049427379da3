// textcodec's method table, for the tests that call a routine through it or
// check the registrations, and the size helper of vep_Base64Encode.
#pragma once

#include <cstddef>

#include "host/plugin.h"

namespace textcodec {

// The length of vep_Base64Encode's result for n bytes, 4 * ceil(n / 3); 0
// when that is 2^31 characters or more, which no host string can hold.
size_t EncodedResultSize(size_t n);

// The method table, in the order the methods are registered.
extern const host::MethodDefinition MethodTable[4];

}  // namespace textcodec
