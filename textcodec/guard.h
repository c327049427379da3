// The guard on textcodec's one static object, PluginGlobals: it makes sure
// that the object has been constructed before the first method is
// registered, also when the DLL's code is entered without its start-up.
#pragma once

#include <cstdint>

namespace textcodec {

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
