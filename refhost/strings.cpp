// The host's string records, on the heap or right against a guard page.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "refhost/internal.h"
#include "refhost/pages.h"

namespace refhost {

using pages::MapPages;
using pages::PageSize;
using pages::ProtectNone;
using pages::UnmapPages;

Host::Block::~Block() {
  if (mapped)
    UnmapPages(memory, mapped);
  else
    std::free(memory);
}

Expected<HostString> Host::TryMakeString(std::string_view bytes, Placement where) {
  return MakeStringOf(bytes.size(), bytes.data(), 0, where);
}

Expected<HostString> Host::TryMakeFilledString(size_t length, char fill, Placement where) {
  return MakeStringOf(length, nullptr, fill, where);
}

Expected<HostString> Host::MakeStringOf(size_t n, const char* bytes, char fill, Placement where) {
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 2)
    return Error("a string of " + std::to_string(n) + " bytes is too long for a host string");
  auto noMemory = [n] { return Error("no memory for a host string of " + std::to_string(n) + " bytes"); };
  const size_t size = n + 2;  // the unread first byte, the text, the zero byte
  auto block = std::make_unique<Block>();
  char* buffer = nullptr;
  if (where == Placement::Heap) {
    block->memory = std::malloc(size);
    if (!block->memory) return noMemory();
    buffer = static_cast<char*>(block->memory);
  } else {
    const size_t page = PageSize();
    const size_t data = (size + page - 1) / page * page;  // pages for the buffer, rounded up
    const size_t total = data + page;                     // and one inaccessible page
    char* base = static_cast<char*>(MapPages(total));
    if (!base) return noMemory();
    block->memory = base;
    block->mapped = total;
    if (where == Placement::GuardAfter) {
      // The guard page follows the data; the zero byte is the last byte before it.
      if (!ProtectNone(base + data, page)) return noMemory();
      buffer = base + data - size;
    } else {
      // The guard page comes first; the text starts the page after it, so the
      // buffer's first byte, which nobody may read, is the guard's last byte.
      if (!ProtectNone(base, page)) return noMemory();
      buffer = base + page - 1;
    }
  }
  if (where != Placement::GuardBefore) buffer[0] = '\x7F';  // never read; not a zero so a misread shows
  if (n && bytes)
    std::memcpy(buffer + 1, bytes, n);
  else if (n)
    std::memset(buffer + 1, fill, n);
  buffer[n + 1] = '\0';

  block->record.references = 1;
  block->record.buffer = buffer;
  block->record.capacity = n;
  block->record.length = static_cast<int32_t>(n);
  HostString handle = &block->record;
  made_.emplace(handle, std::move(block));
  return handle;
}

void Host::Release(HostString s) { made_.erase(s); }

HostString Host::MakeString(std::string_view bytes, Placement where) {
  Expected<HostString> made = TryMakeString(bytes, where);
  if (!made) {
    std::fprintf(stderr, "refhost: %s\n", made.error().message.c_str());
    std::abort();
  }
  return *made;
}

std::string Host::Bytes(HostString s) {
  if (!s || s->length <= 0) return std::string();
  return std::string(s->buffer + 1, static_cast<size_t>(s->length));
}

std::string Quoted(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace refhost
