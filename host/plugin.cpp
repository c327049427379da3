// Plug-in entry, the resolver slot and the entry-point stubs every plug-in uses.
#include "host/plugin.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace host {
namespace {

HostResolver resolverSlot = nullptr;

HostEntry registerMethodEntry = {"PluginRegisterMethod", nullptr};
HostEntry buildStringEntry = {"REALBuildString", nullptr};

// Asks the host for a name; before REALPluginMain there is nobody to ask.
void* Ask(const char* name) { return resolverSlot ? resolverSlot(name) : nullptr; }

}  // namespace

void* Resolve(HostEntry& entry) {
  if (!entry.address) entry.address = Ask(entry.name);
  return entry.address;
}

int32_t PluginRegisterMethod(const MethodDefinition* method) {
  return CallHost<int32_t>(registerMethodEntry, 0, method);
}

HostString REALBuildString(const void* bytes, int32_t count) {
  return CallHost<HostString>(buildStringEntry, nullptr, bytes, count);
}

HostString EmptyString() { return REALBuildString("", 0); }

}  // namespace host

extern "C" void HOST_CALL REALPluginMain(host::HostResolver resolver) {
  host::resolverSlot = resolver;
  // The version entry point is used once and not cached.
  using RegisterVersion = void(HOST_CALL*)(int32_t);
  if (auto registerVersion = reinterpret_cast<RegisterVersion>(host::Ask("RegisterPluginVersion"))) registerVersion(5);
  host::RegisterPluginMethods();
}

#if defined(_WIN32)
#if !defined(PLUGINS_SEAM_LOAD_MARKERS)
// The DLL entry notification handler: no work for any of the four reasons.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#else
// Test build: the handler marks process attach and detach on the debugger
// output, so that a test can place the start-up hooks relative to them.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) OutputDebugStringA("attach\n");
  if (reason == DLL_PROCESS_DETACH) OutputDebugStringA("detach\n");
  return TRUE;
}
#endif
#endif
