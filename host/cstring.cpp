// The StringGetCString stub, for plug-ins that read their texts through the host.
#include "host/plugin.h"

namespace host {
namespace {
HostEntry getCStringEntry = {"StringGetCString", nullptr};
}

const char* StringGetCString(HostString text) {
  using Fn = const char*(HOST_CALL*)(HostString);
  auto fn = reinterpret_cast<Fn>(Resolve(getCStringEntry));
  return fn ? fn(text) : nullptr;
}

}  // namespace host
