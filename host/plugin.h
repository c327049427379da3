// The host binding: how a plug-in DLL is entered, how it reaches the host's
// entry points by name, and how it reads the host's string records.
//
// Every plug-in compiles its own copy of this layer. Plug-in code calls the
// typed stubs below and never the resolver itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Every call across the host boundary, in either direction, uses the C calling
// convention of 32-bit Windows.
#if defined(__i386__)
#define HOST_CALL __attribute__((cdecl))
#else
#define HOST_CALL
#endif

#if defined(_WIN32)
#define HOST_EXPORT
#else
#define HOST_EXPORT __attribute__((visibility("default")))
#endif

namespace host {

// The host's string record, as the plug-in reads it: word 2 holds the
// buffer's address, with the text starting at the buffer's second byte, and
// word 4 holds the text's length. The other words are the host's own.
struct StringRecord {
  uintptr_t word1;     // never read
  const char* buffer;  // the text is at buffer + 1; buffer[0] is never read
  uintptr_t word3;     // never read
  int32_t length;
};

// A host string handle: the address of a record, or null for the empty string.
using HostString = const StringRecord*;

// The lookup function the host hands to REALPluginMain: the address of an
// entry point given its name, or null when the host has none.
using HostResolver = void*(HOST_CALL*)(const char* name);

// The record that registers one global method with the host.
struct MethodDefinition {
  const void* routine;      // called by the host as declared
  uintptr_t reserved;       // always 0
  const char* declaration;  // the method's signature in the host's BASIC dialect
};

// One row of a plug-in's method table: the method's declaration and the
// routine that the host calls as declared. A macro, so that the table stays
// constant data that no code fills in at load.
// clang-format off
#define HOST_METHOD(declaration, routine) {reinterpret_cast<const void*>(&(routine)), 0, (declaration)}
// clang-format on

#if defined(__i386__)
static_assert(sizeof(MethodDefinition) == 12, "host record layout");
static_assert(offsetof(MethodDefinition, routine) == 0, "host record layout");
static_assert(offsetof(MethodDefinition, reserved) == 4, "host record layout");
static_assert(offsetof(MethodDefinition, declaration) == 8, "host record layout");
static_assert(offsetof(StringRecord, word1) == 0, "host record layout");
static_assert(offsetof(StringRecord, buffer) == 4, "host record layout");
static_assert(offsetof(StringRecord, word3) == 8, "host record layout");
static_assert(offsetof(StringRecord, length) == 12, "host record layout");
#endif

// A host entry point, looked up by name on first use. A found address is kept
// for the life of the DLL; a null answer is not kept, so the next use asks again.
struct HostEntry {
  const char* name;
  void* address;
};

// The cached address of `entry`, asking the resolver while there is none.
void* Resolve(HostEntry& entry);

// Calls the host entry point `entry` as a routine that takes `args` and
// returns R; `missing` while the host lacks it. Each typed stub below is one
// such call.
template <class R, class... Args>
R CallHost(HostEntry& entry, R missing, Args... args) {
  using Fn = R(HOST_CALL*)(Args...);
  auto fn = reinterpret_cast<Fn>(Resolve(entry));
  return fn ? fn(args...) : missing;
}

// Typed stubs of the host entry points. The string stubs return null, without
// calling the host, while the host lacks the entry point.
int32_t PluginRegisterMethod(const MethodDefinition* method);  // 0 if missing
const char* StringGetCString(HostString text);
HostString REALBuildString(const void* bytes, int32_t count);

// The empty string, as REALBuildString makes it of the empty text.
HostString EmptyString();

// Direct readers of a host string record. A null handle is the empty text.
// Inline: the methods that read their texts straight from the records call
// them on every call, often in a loop over a long text.
inline int32_t HostStringLength(HostString text) { return text ? text->length : 0; }
inline const char* HostStringText(HostString text) {
  static constexpr char kEmpty[1] = {0};
  return text ? text->buffer + 1 : kEmpty;
}

// Each plug-in's own registration routine, called last by REALPluginMain.
void RegisterPluginMethods();

}  // namespace host

extern "C" HOST_EXPORT void HOST_CALL REALPluginMain(host::HostResolver resolver);
