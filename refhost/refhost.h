// The reference host: a stand-in for the development environment that loads
// the plug-ins. It provides host string records (strings.cpp), a resolver for
// the four entry points the plug-ins use (resolver.cpp, entries.cpp), captures
// every registration and the reported interface version, reads declarations
// (declaration.cpp), calls registered methods by their declarations with
// 32-bit cdecl words (call.cpp), loads plug-in modules (module.cpp) and
// captures their debugger output (debug_output.cpp). What can fail returns
// an Expected (expected.h).
//
// It is written from what the host promises the plug-ins, apart from the
// plug-ins' own binding, and shares no header with them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "refhost/expected.h"

#if defined(__i386__)
#define REFHOST_CALL __attribute__((cdecl))
#else
#define REFHOST_CALL
#endif

namespace refhost {

// The host's string record: word 2 is the buffer's address, the text starting
// at the buffer's second byte; word 4 is the length; a zero byte follows the text.
struct StringRecord {
  uintptr_t references;  // word 1: the host's own
  char* buffer;          // word 2
  uintptr_t capacity;    // word 3: the host's own
  int32_t length;        // word 4
};
using HostString = StringRecord*;

// The registration record a plug-in hands to PluginRegisterMethod.
struct MethodRecord {
  const void* routine;
  uintptr_t reserved;
  const char* declaration;
};

#if defined(__i386__)
static_assert(sizeof(MethodRecord) == 12 && sizeof(StringRecord) == 16, "i386 layout");
#endif

// Where the bytes of a new string are put, to catch reads out of bounds.
enum class Placement {
  Heap,         // an ordinary heap block
  GuardAfter,   // the zero byte after the text is the last readable byte
  GuardBefore,  // the text starts a page; the buffer's first byte is unreadable
};

enum class Type { String, Integer, Color, Other };

// A parsed declaration such as "Zo_CountFields(a As String, b As String) as Integer".
struct Declaration {
  std::string name;
  std::vector<Type> params;
  std::vector<std::string> paramTypeNames;  // as written, e.g. "Sound"
  std::optional<Type> result;               // none for a method without result
};
std::optional<Declaration> ParseDeclaration(std::string_view text);

// A registration. A host keeps the record's address: a plug-in's records
// and declarations are constant data of its module, which stay in place
// while it is loaded. So the host checks, when the record is handed over and
// at every call, that the record and its declaration lie in the image of the
// module that registers them (that of the started module, or any loaded one
// for a plug-in linked into the program), and calls the routine that the
// record at that address holds.
struct Registration {
  MethodRecord record;                    // as the plug-in handed it over
  const MethodRecord* address = nullptr;  // where the plug-in keeps it
  const void* image = nullptr;            // the module image both lie in; null if none
  std::string declarationText;
  Declaration declaration;
};

// One argument of a call: a String is passed as a handle, the rest as a word.
struct Arg {
  Type type;
  std::string text;   // String
  bool null = false;  // String: pass a null handle instead of a record
  int32_t word = 0;   // Integer, Color, Other
};

struct Result {
  Type type;
  int32_t integer = 0;  // Integer result
  bool null = false;    // String result: the plug-in returned a null handle
  std::string text;     // String result: the bytes of the returned string
};

// Whether a method of this declaration takes `count` arguments; if not, the
// error says how many it takes.
Expected<Done> CheckArgumentCount(const Declaration& d, size_t count);

// The host. One is current at a time: the resolver it hands out is a plain C
// function and finds its host through a process-wide pointer.
class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The resolver handed to REALPluginMain; noexcept, as the entries are.
  static void* REFHOST_CALL Resolve(const char* name) noexcept;

  // Answer null for this entry point from now on.
  void Withhold(std::string name);
  // Every name the resolver was asked for, in order.
  const std::vector<std::string>& lookups() const { return lookups_; }
  void ClearLookups() { lookups_.clear(); }

  // What the plug-in reported through RegisterPluginVersion; none if nothing.
  std::optional<int32_t> version() const { return version_; }
  const std::vector<Registration>& registrations() const { return registrations_; }
  const Registration* Find(std::string_view methodName) const;

  // A new string owned by the host, freed with the host. Refused when the
  // bytes are too many for a record or there is no memory for them.
  Expected<HostString> TryMakeString(std::string_view bytes, Placement placement = Placement::Heap);
  // The same, for a caller that cannot go on without the string (a test, a
  // benchmark): if the string cannot be made, the program stops with the
  // error on stderr.
  HostString MakeString(std::string_view bytes, Placement placement = Placement::Heap);
  // A new string of `length` copies of one byte, made in place: no copy of
  // its text takes memory beside it, for the largest strings a process holds.
  Expected<HostString> TryMakeFilledString(size_t length, char fill, Placement placement = Placement::Heap);
  // The bytes of a string; empty for null.
  static std::string Bytes(HostString s);
  // Frees a string that this host made, as a program's runtime does when the
  // variable that held it takes another value; nothing for any other handle.
  // The handle must not be used again.
  void Release(HostString s);

  // Strings are placed this way unless a call says otherwise.
  Placement placement = Placement::Heap;

  // Calls a registered method. The error is Refused for a call the host
  // does not make, PluginFault when the plug-in broke the rules.
  Expected<Result> Call(const Registration& method, const std::vector<Arg>& args);

 private:
  struct Block;
  // A new string of n bytes: a copy of `bytes`, or n times `fill` if null.
  Expected<HostString> MakeStringOf(size_t n, const char* bytes, char fill, Placement placement);
  std::vector<std::string> withheld_;
  std::vector<std::string> lookups_;
  std::optional<int32_t> version_;
  std::vector<Registration> registrations_;

  // Strings made by this host, by handle: their memory, and the way to tell
  // its handles from anything else.
  std::unordered_map<const StringRecord*, std::unique_ptr<Block>> made_;
  // The image of the module started last (Module::Start), where its records
  // must lie; null for a plug-in linked into the program.
  const void* image_ = nullptr;

  friend struct Entries;
  friend class Module;
};

// How a plug-in module is loaded.
enum class LoadMode {
  Normal,     // the system loader runs the module's start-up
  NoStartup,  // Windows only: mapped without its entry point running; the host binds its imports
};

// A loaded plug-in module. Unloads on destruction.
class Module {
 public:
  // Refused, with the reason, when the file cannot be loaded or exports no
  // REALPluginMain.
  static Expected<std::unique_ptr<Module>> Load(const std::string& path, LoadMode mode);
  ~Module();
  // Calls REALPluginMain with the host's resolver.
  void Start(Host& host);
  using Entry = void(REFHOST_CALL*)(void*(REFHOST_CALL*)(const char*));
  Entry entry() const { return entry_; }

 private:
  Module() = default;
  void* handle_ = nullptr;
  Entry entry_ = nullptr;
  std::vector<void*> imports_;  // NoStartup: the modules its imports were bound to
};

// The path of a plug-in module built beside the running program:
// "<program's folder>/NAME.dll" on Windows, "<program's folder>/NAME.so" elsewhere.
std::string PluginPath(std::string_view name);

// Debugger output written by the plug-in with OutputDebugStringA (Windows):
// once started, every message is appended to the list, in order.
void CaptureDebugOutput();
std::vector<std::string> TakeDebugOutput();

// Bytes quoted in a message, as a console of any code page shows them alike:
// printable ASCII as it is, every other byte as \xNN (strings.cpp).
std::string Quoted(std::string_view bytes);

}  // namespace refhost
