// The largest text that vep_Base64Encode encodes in this 32-bit process,
// found by trying: textcodec.dll (beside this program) is loaded and started
// by the reference host, and its routine is called on host strings of "a"s
// of growing sizes. At its peak a call holds the input, the method's own
// block for the result, and the host's copy of it, which becomes the result
// string: the input plus twice the result. The program is built twice, once
// large-address-aware, because whether a process may use more than 2 GiB
// of address space is a property of the program it runs.
//
//   limits [BYTES...]
//
// Without sizes, sizes from 100,000,000 bytes up, in steps of 100,000,000,
// then 10,000,000 and 1,000,000 from the largest that worked, until one
// fails; with sizes, each of them three times. A run gives "" for a size
// when memory runs out.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "refhost/refhost.h"

namespace {

using refhost::HostString;
using StringMethod = HostString(REFHOST_CALL*)(HostString);

bool LargeAddressAware() {
  auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return (nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
}

// n with thousands separators, as the guides write it.
std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The Base64 text of n bytes of "a".
size_t EncodedSize(size_t n) { return (n + 2) / 3 * 4; }
bool IsEncodingOfAs(const char* text, size_t length, size_t n) {
  if (length != EncodedSize(n)) return false;
  const size_t whole = n / 3 * 4;
  for (size_t i = 0; i < whole; i += 4)
    if (std::memcmp(text + i, "YWFh", 4) != 0) return false;
  const char* tail = n % 3 == 1 ? "YQ==" : n % 3 == 2 ? "YWE=" : "";
  return std::memcmp(text + whole, tail, length - whole) == 0;
}

enum class Outcome { Worked, Empty, NoInput, Wrong };

// One call on n bytes, in a host of its own, which frees every string when
// the call is over.
Outcome Try(StringMethod encode, size_t n) {
  refhost::Host host;
  refhost::Expected<HostString> input = host.TryMakeFilledString(n, 'a');
  if (!input) return Outcome::NoInput;
  HostString result = encode(*input);
  if (!result || result->length == 0) return Outcome::Empty;
  return IsEncodingOfAs(result->buffer + 1, static_cast<size_t>(result->length), n) ? Outcome::Worked : Outcome::Wrong;
}

const char* Said(Outcome o) {
  switch (o) {
    case Outcome::Worked: return "worked";
    case Outcome::Empty: return "gave \"\"";
    case Outcome::NoInput: return "the host had no memory for the input";
    case Outcome::Wrong: return "WRONG RESULT";
  }
  return "";
}

Outcome Report(StringMethod encode, size_t n) {
  const Outcome o = Try(encode, n);
  const uint64_t peak = n + 2 * static_cast<uint64_t>(EncodedSize(n));
  std::printf("%15s bytes   peak %15s bytes   %s\n", Grouped(n).c_str(), Grouped(peak).c_str(), Said(o));
  std::fflush(stdout);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  refhost::Host host;
  auto textcodec = refhost::Module::Load(refhost::PluginPath("textcodec"), refhost::LoadMode::Normal);
  if (!textcodec) {
    std::fprintf(stderr, "limits: %s\n", textcodec.error().message.c_str());
    return 1;
  }
  (*textcodec)->Start(host);
  const refhost::Registration* method = host.Find("vep_Base64Encode");
  if (!method) {
    std::fprintf(stderr, "limits: vep_Base64Encode is not registered\n");
    return 1;
  }
  auto encode = reinterpret_cast<StringMethod>(const_cast<void*>(method->record.routine));

  std::printf("vep_Base64Encode on \"a\"s in a 32-bit process that is %s\n",
              LargeAddressAware() ? "large-address-aware" : "not large-address-aware");
  std::printf("peak: the input, the method's block for the result and the host's copy of it\n\n");
  bool wrong = false;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      const size_t n = std::strtoul(argv[i], nullptr, 10);
      for (int run = 0; run < 3; ++run) wrong = Report(encode, n) == Outcome::Wrong || wrong;
    }
    return wrong ? 1 : 0;
  }
  // A host string holds at most INT32_MAX - 2 bytes, its result too.
  const size_t most = (static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 2) / 4 * 3;
  size_t worked = 0, failed = 0;
  for (size_t step : {100000000u, 10000000u, 1000000u}) {
    for (size_t n = worked + step; n <= most && (failed == 0 || n < failed); n += step) {
      const Outcome o = Report(encode, n);
      wrong = wrong || o == Outcome::Wrong;
      if (o != Outcome::Worked) {
        failed = n;
        break;
      }
      worked = n;
    }
  }
  std::printf("\nlargest that worked: %s bytes; %s\n", Grouped(worked).c_str(),
              failed ? ("the next size tried, " + Grouped(failed) + " bytes, failed").c_str() : "none failed");
  return wrong ? 1 : 0;
}
