// Bytes placed so that their last byte is the last byte of a page, with a
// no-access page right after them: a read one byte past the end faults at
// once, whatever its width or alignment. The sanitizers cannot judge kernels
// that read whole aligned blocks (which never cross a page), so these tests
// need real pages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace support {

class PageEnd {
 public:
  explicit PageEnd(std::string_view bytes) : size_(bytes.size()) {
    const size_t page = PageSize();
    const size_t data_pages = (size_ + page - 1) / page + 1;  // at least one readable page before the text
    total_ = (data_pages + 1) * page;
    base_ = static_cast<char*>(Map(total_));
    if (!base_ || !ProtectNone(base_ + data_pages * page, page)) std::abort();
    data_ = base_ + data_pages * page - size_;
    if (size_) std::memcpy(data_, bytes.data(), size_);
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  ~PageEnd() { Unmap(base_, total_); }

  const char* data() const { return data_; }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data_); }
  size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_, size_); }

  static size_t PageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  }

 private:
  static void* Map(size_t total) {
#if defined(_WIN32)
    return VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#endif
  }
  static bool ProtectNone(void* at, size_t size) {
#if defined(_WIN32)
    DWORD old;
    return VirtualProtect(at, size, PAGE_NOACCESS, &old) != 0;
#else
    return mprotect(at, size, PROT_NONE) == 0;
#endif
  }
  static void Unmap(void* at, size_t size) {
#if defined(_WIN32)
    (void)size;
    VirtualFree(at, 0, MEM_RELEASE);
#else
    munmap(at, size);
#endif
  }

  size_t size_;
  size_t total_ = 0;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

}  // namespace support
