// Plug-in modules: loaded by the system loader, or on Windows mapped without
// their start-up with the imports bound here; started with the host's
// resolver; found beside the running program.
#include <algorithm>
#include <cstdio>

#include "refhost/internal.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace refhost {

namespace {

bool Readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

#if defined(_WIN32)
// The system's text for an error code, on one line. Some texts name the file
// they are about with the insert %1 (the text for error 193 reads "Bad EXE
// format for %1."); `file` is put in its place.
std::string SystemMessage(DWORD code, const std::string& file = "the file") {
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  std::replace(message.begin(), message.end(), '\r', ' ');  // one line, for a one-line error
  std::replace(message.begin(), message.end(), '\n', ' ');
  while (!message.empty() && message.back() == ' ') message.pop_back();
  for (size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1", at + file.size()))
    message.replace(at, 2, file);
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

// Binds the import table of a module that was mapped without its references
// resolved: every imported module is loaded, every slot of its address table
// is written with the address of the function it names (by name or by
// ordinal). The modules loaded are appended to `loaded`.
Expected<Done> BindImports(HMODULE module, std::vector<void*>& loaded) {
  auto* base = reinterpret_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0 || dir.Size == 0) return Done{};
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    const char* dllName = reinterpret_cast<const char*>(base + d->Name);
    HMODULE dll = LoadLibraryA(dllName);
    if (!dll)
      return Error(std::string("cannot load its import ") + dllName + " (" + SystemMessage(GetLastError()) + ")");
    loaded.push_back(dll);
    auto* names =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      FARPROC fn;
      std::string what;
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        WORD ordinal = static_cast<WORD>(IMAGE_ORDINAL(names->u1.Ordinal));
        fn = GetProcAddress(dll, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal)));
        what = "ordinal " + std::to_string(ordinal);
      } else {
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        fn = GetProcAddress(dll, reinterpret_cast<const char*>(byName->Name));
        what = reinterpret_cast<const char*>(byName->Name);
      }
      if (!fn) return Error(std::string(dllName) + " has no " + what);
      DWORD old;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old))
        return Error("cannot write the import table (" + SystemMessage(GetLastError()) + ")");
      slots->u1.Function = reinterpret_cast<uintptr_t>(fn);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
    }
  }
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  return Done{};
}
#endif

}  // namespace

Expected<std::unique_ptr<Module>> Module::Load(const std::string& path, LoadMode mode) {
  const std::string shown = Quoted(path);
  if (!Readable(path)) return Error("cannot open " + shown);
  std::unique_ptr<Module> m(new Module());
#if defined(_WIN32)
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE h = mode == LoadMode::Normal ? LoadLibraryA(native.c_str())
                                       : LoadLibraryExA(native.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  DWORD code = GetLastError();
  SetErrorMode(oldMode);
  if (!h) return Error(shown + " is no loadable module (" + SystemMessage(code, shown) + ")");
  m->handle_ = h;  // from here on the destructor unloads it
  if (mode == LoadMode::NoStartup) {
    if (Expected<Done> bound = BindImports(h, m->imports_); !bound) return bound.error();
  }
  m->entry_ = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(h, "REALPluginMain")));
#else
  if (mode == LoadMode::NoStartup) return Error("loading without the start-up is possible on Windows only");
  // dlopen searches the library path for a bare name; a host loads a file.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    return Error(shown + " is no loadable module (" + (why ? why : "unknown reason") + ")");
  }
  m->handle_ = h;
  m->entry_ = reinterpret_cast<Entry>(dlsym(h, "REALPluginMain"));
#endif
  if (!m->entry_) return Error(shown + " is no plug-in: it exports no REALPluginMain");
  return m;
}

// The plug-in goes before the modules it imports. BindImports took one reference for each import
// descriptor, so one FreeLibrary per entry balances them even if a module occurs twice.
Module::~Module() {
#if defined(_WIN32)
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  for (void* dll : imports_) FreeLibrary(static_cast<HMODULE>(dll));
#else
  if (handle_) dlclose(handle_);
#endif
}

const void* ImageOf(const void* p) {
  if (!p) return nullptr;
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION info;
  // Only memory mapped from an executable image counts. Its allocation base is the same for every
  // address in one module, so two results can be compared to see whether two addresses share a
  // module.
  if (VirtualQuery(p, &info, sizeof info) != sizeof info || info.Type != MEM_IMAGE) return nullptr;
  return info.AllocationBase;
#else
  Dl_info info;
  return dladdr(p, &info) ? info.dli_fbase : nullptr;
#endif
}

// Both the image and the current host are set before the entry runs, because the plug-in may
// register methods from inside it, and PluginRegisterMethod compares their addresses with image_.
void Module::Start(Host& host) {
  host.image_ = ImageOf(reinterpret_cast<const void*>(entry_));
  MakeCurrent(&host);
  entry_(&Host::Resolve);
}

std::string PluginPath(std::string_view name) {
#if defined(_WIN32)
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A return value of MAX_PATH means the path was cut off. It then counts as empty, and the result
  // is a bare file name.
  std::string self(path, n < MAX_PATH ? n : 0);
  return self.substr(0, self.find_last_of("\\/") + 1) + std::string(name) + ".dll";
#else
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no zero byte, so the string is built from the returned length.
  std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
  // With the program at /opt/app/plughost, the name mix gives /opt/app/mix.so. If no slash is
  // found, npos + 1 wraps to 0 and the directory part is empty.
  return self.substr(0, self.find_last_of('/') + 1) + std::string(name) + ".so";
#endif
}

}  // namespace refhost
