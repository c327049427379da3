// Whole pages of memory, and a page made unreadable: what the reference host
// places strings against, and what the tests place bytes against.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace refhost::pages {

inline size_t PageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// Readable and writable pages, zero-filled.
inline void* MapPages(size_t total) {
#if defined(_WIN32)
  return VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
#endif
}

inline bool ProtectNone(void* at, size_t size) {
#if defined(_WIN32)
  DWORD old;
  return VirtualProtect(at, size, PAGE_NOACCESS, &old) != 0;
#else
  return mprotect(at, size, PROT_NONE) == 0;
#endif
}

inline void UnmapPages(void* at, size_t size) {
#if defined(_WIN32)
  (void)size;
  VirtualFree(at, 0, MEM_RELEASE);
#else
  munmap(at, size);
#endif
}

}  // namespace refhost::pages
