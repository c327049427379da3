// What the reference host's own files share and its users need not see: the
// current host, the string blocks, the entry points' addresses and the
// comparison of names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "refhost/refhost.h"

namespace refhost {

// The host that answers the plug-ins: the newest live one (resolver.cpp).
Host* Current();
// Makes `host` the one that answers, as when it starts a plug-in or calls one.
void MakeCurrent(Host* host);

// The address of the entry point of this name, or null (entries.cpp).
void* EntryPoint(std::string_view name);

// One string's record and the memory that holds its buffer (strings.cpp).
struct Host::Block {
  StringRecord record{};
  void* memory = nullptr;  // malloc'd, or the start of the mapped pages
  size_t mapped = 0;       // size of the mapping; 0 for a heap block
  ~Block();
};

// The image of the loaded module that holds the address p: its base
// address, or null when p lies in no module's image, as on the stack or the
// heap (module.cpp).
const void* ImageOf(const void* p);

// Names of the host's dialect are the same in any case (declaration.cpp).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
}  // namespace refhost
