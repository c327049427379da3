// Readers of the host's string record, for plug-ins that read texts directly.
#include "host/plugin.h"

namespace host {

int32_t HostStringLength(HostString text) { return text ? text->length : 0; }

const char* HostStringText(HostString text) {
  static const char empty[1] = {0};
  return text ? text->buffer + 1 : empty;
}

}  // namespace host
