// Debugger output: on Windows a vectored exception handler takes each message
// that OutputDebugStringA raises, as a debugger would, and keeps it in order.
#include "refhost/internal.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace refhost {

namespace {

std::vector<std::string> debugOutput;

#if defined(_WIN32)
constexpr DWORD kDebugPrint = 0x40010006;  // DBG_PRINTEXCEPTION_C, raised by OutputDebugStringA

// ExceptionInformation[0] is the message's length including its zero byte,
// [1] its address. Continuing tells OutputDebugStringA that a debugger took it.
// noexcept, as the entry points are: the plug-in that wrote the message is
// further down the stack.
LONG CALLBACK OnException(EXCEPTION_POINTERS* info) noexcept {
  const EXCEPTION_RECORD* e = info->ExceptionRecord;
  if (e->ExceptionCode != kDebugPrint || e->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const size_t length = static_cast<size_t>(e->ExceptionInformation[0]);
  const char* text = reinterpret_cast<const char*>(e->ExceptionInformation[1]);
  if (text && length > 0) debugOutput.emplace_back(text, length - 1);
  return EXCEPTION_CONTINUE_EXECUTION;
}
#endif

}  // namespace

void CaptureDebugOutput() {
#if defined(_WIN32)
  static void* handler = AddVectoredExceptionHandler(1, &OnException);
  (void)handler;
#endif
}

std::vector<std::string> TakeDebugOutput() {
  std::vector<std::string> taken;
  taken.swap(debugOutput);
  return taken;
}

}  // namespace refhost
