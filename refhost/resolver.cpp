// Which host is current, the resolver it hands the plug-ins with its log of
// lookups and withheld names, and the registrations found by name.
#include <algorithm>
#include <vector>

#include "refhost/internal.h"

namespace refhost {

namespace {

// Live hosts in the order they became current; the last one answers the
// plug-ins. A host leaves the list when it is destroyed.
std::vector<Host*> hosts;

void Forget(Host* host) { hosts.erase(std::remove(hosts.begin(), hosts.end(), host), hosts.end()); }

}  // namespace

Host* Current() { return hosts.empty() ? nullptr : hosts.back(); }

void MakeCurrent(Host* host) {
  Forget(host);
  hosts.push_back(host);
}

Host::Host() { MakeCurrent(this); }

Host::~Host() { Forget(this); }

void* REFHOST_CALL Host::Resolve(const char* name) noexcept {
  Host* host = Current();
  if (!host || !name) return nullptr;
  std::string_view n(name);
  host->lookups_.emplace_back(n);
  if (std::find(host->withheld_.begin(), host->withheld_.end(), n) != host->withheld_.end()) return nullptr;
  return EntryPoint(n);
}

void Host::Withhold(std::string name) { withheld_.push_back(std::move(name)); }

const Registration* Host::Find(std::string_view methodName) const {
  for (const Registration& r : registrations_)
    if (!r.declaration.name.empty() && EqualsIgnoringCase(r.declaration.name, methodName)) return &r;
  return nullptr;
}

}  // namespace refhost
