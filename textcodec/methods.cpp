// The host-facing routines of textcodec and their registration. Each routine
// reads its argument straight from the host's string record, builds its
// result in one block of its own with the codec core (on the stack when it
// is short), and hands it to the host as a new string. The methods are
// described to their users in the README, "textcodec: Base64 and line breaks".
#include "textcodec/methods.h"

#include <cstdint>

#include "host/block.h"
#include "textcodec/codec.h"
#include "textcodec/guard.h"

namespace textcodec {
namespace {

// The longest result the host takes: it counts a string's bytes in a signed
// 32-bit word.
constexpr size_t kMaxCount = INT32_MAX;

// The argument's length as a size; a length below 1 reads as an empty text.
size_t LengthOf(host::HostString text) {
  int32_t n = host::HostStringLength(text);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Results up to this size are built on the stack: for a short text, taking
// and releasing a block of the heap would cost more than all the rest of the
// call. Well below a page, so that the frame needs no probing of the stack.
constexpr size_t kShortResult = 2048;

// A short result's block, in a frame of its own so that a long call's frame
// stays small.
template <class Fill>
__attribute__((noinline)) host::HostString BuildOnStack(Fill fill) {
  unsigned char block[kShortResult];
  return host::REALBuildString(block, static_cast<int32_t>(fill(block)));
}

// Builds the result in one block of `size` bytes, with fill(block) writing
// it and giving its length, makes the result string from it, and releases
// the block. The empty string when the block cannot be had.
template <class Fill>
host::HostString BuildResult(size_t size, Fill fill) {
  if (size <= kShortResult) return BuildOnStack(fill);
  auto* block = static_cast<unsigned char*>(host::AllocateBlock(size));
  if (!block) return host::EmptyString();
  host::HostString result = host::REALBuildString(block, static_cast<int32_t>(fill(block)));
  host::ReleaseBlock(block);
  return result;
}

}  // namespace

size_t EncodedResultSize(size_t n) {
  size_t size = Base64EncodedSize(n);
  return size <= kMaxCount ? size : 0;
}

namespace {

host::HostString HOST_CALL Base64EncodeMethod(host::HostString text) {
  size_t n = LengthOf(text);
  size_t size = EncodedResultSize(n);
  if (size == 0) return host::EmptyString();  // empty text, or an encoding too long to hand over
  const auto* bytes = reinterpret_cast<const unsigned char*>(host::HostStringText(text));
  return BuildResult(size,
                     [&](unsigned char* block) { return Base64Encode(bytes, n, reinterpret_cast<char*>(block)); });
}

host::HostString HOST_CALL Base64DecodeMethod(host::HostString text) {
  size_t n = LengthOf(text);
  if (n == 0) return host::EmptyString();
  const char* chars = host::HostStringText(text);
  return BuildResult(Base64DecodedCapacity(n), [&](unsigned char* block) { return Base64Decode(chars, n, block); });
}

host::HostString HOST_CALL RemoveCRLFMethod(host::HostString text) {
  size_t n = LengthOf(text);
  if (n == 0) return host::EmptyString();
  const char* chars = host::HostStringText(text);
  return BuildResult(n, [&](unsigned char* block) { return RemoveCRLF(chars, n, reinterpret_cast<char*>(block)); });
}

// The handle is a Sound, not a string record, so it is never read.
host::HostString HOST_CALL Sound2StringMethod(const void*) { return host::EmptyString(); }

}  // namespace

// The method records, in registration order. They are constant data that the
// host keeps the addresses of.
const host::MethodDefinition MethodTable[4] = {
    HOST_METHOD("vep_Base64Decode(A as String) as String", Base64DecodeMethod),
    HOST_METHOD("vep_Base64Encode(A as String) as String", Base64EncodeMethod),
    HOST_METHOD("vep_RemoveCRLF(A as String) as String", RemoveCRLFMethod),
    HOST_METHOD("vep_Sound2String(A as Sound) as String", Sound2StringMethod),
};

}  // namespace textcodec

// Makes sure the static object exists, then offers every row of the table.
void host::RegisterPluginMethods() {
  textcodec::CheckGlobals();
  for (const MethodDefinition& row : textcodec::MethodTable) PluginRegisterMethod(&row);
}
