// The four entry points, as the plug-ins call them: each acts on the current
// host. A failure answers the plug-in as the host would: a null string, a
// registration not taken. The entries are noexcept because nothing may
// unwind into a plug-in. If the standard library throws inside one (it
// throws only when memory for a few bytes runs out), the program stops there.
#include "refhost/internal.h"

namespace refhost {

struct Entries {
  static void REFHOST_CALL RegisterPluginVersion(int32_t version) noexcept {
    if (Host* host = Current()) host->version_ = version;
  }

  static int32_t REFHOST_CALL PluginRegisterMethod(const MethodRecord* record) noexcept {
    Host* host = Current();
    if (!host || !record) return 0;
    Registration r;
    r.record = *record;
    r.address = record;
    r.image = ImageOf(record);
    if (!r.image || (host->image_ && r.image != host->image_) || ImageOf(record->declaration) != r.image)
      r.image = nullptr;
    if (record->declaration) r.declarationText = record->declaration;
    if (std::optional<Declaration> d = ParseDeclaration(r.declarationText)) r.declaration = std::move(*d);
    host->registrations_.push_back(std::move(r));
    return 1;
  }

  static const char* REFHOST_CALL StringGetCString(HostString s) noexcept { return s ? s->buffer + 1 : ""; }

  static HostString REFHOST_CALL REALBuildString(const char* bytes, int32_t count) noexcept {
    Host* host = Current();
    if (!host || count < 0 || (count > 0 && !bytes)) return nullptr;
    Expected<HostString> made = host->TryMakeString(std::string_view(bytes, static_cast<size_t>(count)));
    return made ? *made : nullptr;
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
