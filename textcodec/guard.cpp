// The guard that makes sure textcodec's one static object, PluginGlobals,
// exists before the first method is registered.
//
// Normally the runtime's start-up constructs PluginGlobals before the DLL
// entry notification handler runs. When the DLL's code is entered without
// that start-up, CheckGlobals notices the missing sentinel, says so once on
// the debugger output, and runs the static-initialiser list itself.
#include <cstdlib>
#include <new>

#include "textcodec/guard.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdio>
#endif

namespace textcodec {

uint32_t GlobalsSentinel = 0;

namespace {

// Set by the first call of CheckGlobals and never cleared.
unsigned char globalsChecked = 0;

const char kGlobalsMessage[] = "[Wexel] Error: Globals did not get instantiated as expected.\n";

// Debugger output; without a debugger API (native builds) it goes to stderr.
void WriteDebugOutput(const char* text) {
#if defined(_WIN32)
  OutputDebugStringA(text);
#else
  std::fputs(text, stderr);
#endif
}

// The plug-in's one static object. It has no data; constructing it is what
// marks the static objects as made.
class PluginGlobals {
 public:
  PluginGlobals() {
    GlobalsSentinel = kGlobalsSentinel;
    CheckGlobals();
    PluginInitHook();
  }
  ~PluginGlobals() { PluginExitHook(); }
};

// Static storage for the one instance. It is constructed in place by its
// initialiser rather than by the compiler, so that CheckGlobals can run the
// same initialiser when the start-up has not.
alignas(PluginGlobals) unsigned char globalsStorage[sizeof(PluginGlobals)];

void DestroyPluginGlobals() { reinterpret_cast<PluginGlobals*>(globalsStorage)->~PluginGlobals(); }

// Constructs the instance and arranges for its destruction at unload.
void InitializePluginGlobals() {
  new (globalsStorage) PluginGlobals;
  std::atexit(DestroyPluginGlobals);
}

// The static-initialiser list: the routines that construct the static
// objects, run first entry to last.
using Initializer = void (*)();
const Initializer kStaticInitializers[] = {InitializePluginGlobals};

void RunStaticInitializers() {
  for (Initializer initialize : kStaticInitializers) initialize();
}

// The runtime's start-up runs the list once, before the DLL entry
// notification handler (or, natively, when the library is loaded).
__attribute__((constructor)) void StartUp() { RunStaticInitializers(); }

}  // namespace

void CheckGlobals() {
  if (globalsChecked) return;
  globalsChecked = 1;  // before the test, so that the repair below cannot recurse into it
  if (GlobalsSentinel == kGlobalsSentinel) return;
  WriteDebugOutput(kGlobalsMessage);
  RunStaticInitializers();
}

#if defined(PLUGINS_SEAM_LOAD_MARKERS)
// Test build: the hooks mark their place on the debugger output.
void PluginInitHook() { WriteDebugOutput("init\n"); }
void PluginExitHook() { WriteDebugOutput("exit\n"); }
#else
void PluginInitHook() {}
void PluginExitHook() {}
#endif

}  // namespace textcodec
