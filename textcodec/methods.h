// textcodec's four global methods as the host calls them, and their table,
// for the tests that call a routine directly or check the registrations.
#pragma once

#include <cstddef>

#include "host/plugin.h"

namespace textcodec {

// vep_Base64Decode(A as String) as String
host::HostString HOST_CALL Base64DecodeMethod(host::HostString text);
// vep_Base64Encode(A as String) as String
host::HostString HOST_CALL Base64EncodeMethod(host::HostString text);
// vep_RemoveCRLF(A as String) as String
host::HostString HOST_CALL RemoveCRLFMethod(host::HostString text);
// vep_Sound2String(A as Sound) as String: the handle is a Sound, not a string
// record, so it is never read; the result is the empty string.
host::HostString HOST_CALL Sound2StringMethod(const void* sound);

// The length of vep_Base64Encode's result for n bytes, 4 * ceil(n / 3); 0
// when that is 2^31 characters or more, which no host string can hold.
size_t EncodedResultSize(size_t n);

// The method table, in the order the methods are registered.
extern const host::MethodDefinition MethodTable[4];

}  // namespace textcodec
