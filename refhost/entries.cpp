// The four entry points, as the plug-ins call them: each acts on the current
// host and lets nothing unwind into the plug-in.
#include "refhost/internal.h"

namespace refhost {

struct Entries {
  static void REFHOST_CALL RegisterPluginVersion(int32_t version) {
    if (Host* host = Current()) host->version_ = version;
  }

  static int32_t REFHOST_CALL PluginRegisterMethod(const MethodRecord* record) {
    Host* host = Current();
    if (!host || !record) return 0;
    try {
      Registration r;
      r.record = *record;
      if (record->declaration) r.declarationText = record->declaration;
      if (std::optional<Declaration> d = ParseDeclaration(r.declarationText)) r.declaration = std::move(*d);
      host->registrations_.push_back(std::move(r));
      return 1;
    } catch (...) {
      return 0;
    }
  }

  static const char* REFHOST_CALL StringGetCString(HostString s) {
    return s ? s->buffer + 1 : "";
  }

  static HostString REFHOST_CALL REALBuildString(const char* bytes, int32_t count) {
    Host* host = Current();
    if (!host || count < 0 || (count > 0 && !bytes)) return nullptr;
    try {
      return host->MakeString(std::string_view(bytes, static_cast<size_t>(count)), Placement::Heap);
    } catch (...) {
      return nullptr;
    }
  }
};

void* EntryPoint(std::string_view name) {
  if (name == "RegisterPluginVersion") return reinterpret_cast<void*>(&Entries::RegisterPluginVersion);
  if (name == "PluginRegisterMethod") return reinterpret_cast<void*>(&Entries::PluginRegisterMethod);
  if (name == "StringGetCString") return reinterpret_cast<void*>(&Entries::StringGetCString);
  if (name == "REALBuildString") return reinterpret_cast<void*>(&Entries::REALBuildString);
  return nullptr;
}

}  // namespace refhost
