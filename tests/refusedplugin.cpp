// A plug-in whose methods the host refuses to call or cannot call, for
// plughost's exit statuses: a result of a type the host cannot take, more
// arguments than the host passes, a record without a routine, and a record
// that the plug-in does not keep (a copy on its stack). And one method that
// the host calls as usual, for the result type that neither shipped plug-in
// returns: a Color, its argument given back.
#include <cstdint>

#include "host/plugin.h"

namespace {

int32_t HOST_CALL Zero() { return 0; }
int32_t HOST_CALL Same(int32_t colour) { return colour; }

const host::MethodDefinition kMethods[] = {
    {reinterpret_cast<const void*>(&Zero), 0, "Odd() as Sound"},
    {reinterpret_cast<const void*>(&Zero), 0,
     "Nine(a As Integer, b As Integer, c As Integer, d As Integer, e As Integer, f As Integer, g As Integer, "
     "h As Integer, i As Integer) as Integer"},
    {nullptr, 0, "NoRoutine() as Integer"},
    {reinterpret_cast<const void*>(&Same), 0, "Shade(c As Color) as Color"},
};

}  // namespace

void host::RegisterPluginMethods() {
  for (const host::MethodDefinition& method : kMethods) host::PluginRegisterMethod(&method);
  const host::MethodDefinition copy = {reinterpret_cast<const void*>(&Zero), 0, "Copied() as Integer"};
  host::PluginRegisterMethod(&copy);
}
