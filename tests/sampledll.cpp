// A DLL shaped like a plug-in, for the self-test of dll_interface_test.sh:
// built sound and then with one flaw at a time, each of which the check must
// find. SAMPLE_THIRD_IMPORT calls a function of USER32.dll; SAMPLE_NEWER_OS
// calls one that came with Vista, in a file whose header names Windows XP.
// (A second export and a missing version resource come from how it is
// linked.)
#if defined(SAMPLE_NEWER_OS)
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>

static volatile DWORD ticks;

extern "C" void __cdecl REALPluginMain(void*) {
#if defined(SAMPLE_THIRD_IMPORT)
  MessageBeep(MB_OK);
#elif defined(SAMPLE_NEWER_OS)
  ticks = static_cast<DWORD>(GetTickCount64());
#else
  ticks = GetTickCount();
#endif
}

extern "C" void __cdecl SampleSpare() { ticks = 0; }
