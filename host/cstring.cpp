// The StringGetCString stub, for plug-ins that read their texts through the host.
#include "host/plugin.h"

namespace host {
namespace {
HostEntry getCStringEntry = {"StringGetCString", nullptr};
}

const char* StringGetCString(HostString text) { return CallHost<const char*>(getCStringEntry, nullptr, text); }

}  // namespace host
