// The routines of textcodec's four global methods, as the host calls them,
// and the guard on the plug-in's one static object.
#pragma once

#include <cstdint>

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

// The method table, in the order the methods are registered.
extern const host::MethodDefinition MethodTable[4];

// The value the constructor of PluginGlobals stores in GlobalsSentinel.
constexpr uint32_t kGlobalsSentinel = 0x3C6F6B3E;  // "<ok>", most significant byte first
extern uint32_t GlobalsSentinel;

// Makes sure, once per process, that PluginGlobals has been constructed: if
// the start-up has not done it, writes one message to the debugger output
// and constructs it.
void CheckGlobals();

// Called by the constructor and the destructor of PluginGlobals.
void PluginInitHook();
void PluginExitHook();

}  // namespace textcodec
