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

#include "refhost/pages.h"

namespace support {

class PageEnd {
 public:
  explicit PageEnd(std::string_view bytes) : size_(bytes.size()) {
    const size_t page = refhost::pages::PageSize();
    const size_t data_pages = (size_ + page - 1) / page + 1;  // at least one readable page before the text
    total_ = (data_pages + 1) * page;
    base_ = static_cast<char*>(refhost::pages::MapPages(total_));
    if (!base_ || !refhost::pages::ProtectNone(base_ + data_pages * page, page)) std::abort();
    data_ = base_ + data_pages * page - size_;
    if (size_) std::memcpy(data_, bytes.data(), size_);
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  ~PageEnd() { refhost::pages::UnmapPages(base_, total_); }

  const char* data() const { return data_; }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data_); }
  size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_, size_); }

 private:
  size_t size_;
  size_t total_ = 0;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

// Bytes placed so that their first byte is the first byte of a page, with a
// no-access page just before them: a read one byte before the start faults.
class PageStart {
 public:
  explicit PageStart(std::string_view bytes) : size_(bytes.size()) {
    const size_t page = refhost::pages::PageSize();
    total_ = ((size_ + page - 1) / page + 2) * page;  // the guard, the bytes, a readable page after
    base_ = static_cast<char*>(refhost::pages::MapPages(total_));
    if (!base_ || !refhost::pages::ProtectNone(base_, page)) std::abort();
    data_ = base_ + page;
    if (size_) std::memcpy(data_, bytes.data(), size_);
  }
  PageStart(const PageStart&) = delete;
  PageStart& operator=(const PageStart&) = delete;
  ~PageStart() { refhost::pages::UnmapPages(base_, total_); }

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_, size_); }

 private:
  size_t size_;
  size_t total_ = 0;
  char* base_ = nullptr;
  char* data_ = nullptr;
};

}  // namespace support
