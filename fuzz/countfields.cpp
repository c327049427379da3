// Fuzz target: the number of fields (Zo_CountFields), against the reference.
#include <cstring>
#include <vector>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"
#include "fuzz/reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FieldInput in = fuzz::ParseFieldInput(data, size);
  // The method answers empty texts without the scanner.
  if (in.source.empty() || in.separator.empty()) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  fuzz::Exact text(in.source), sep(in.separator);

  const int32_t expected = reference::CountFields(in.source.c_str(), in.separator.c_str());
  fuzz::ForEachLevel(fieldtext::UseLevel, [&] {
    fuzz::CheckEqual("CountFields", input, expected, static_cast<long long>(fieldtext::CountFields(text.view(), sep.view())));
  });

  // The counting kernels of a zero-terminated text read it in groups of 64
  // bytes aligned on their size: the source at the place of a group that the
  // integer argument gives, in a buffer that holds its last group whole.
  if (!fieldtext::CountingKernelServes(sep.view())) return 0;
  constexpr size_t kGroup = 64;
  std::vector<char> buffer(in.source.size() + 3 * kGroup, '\x81');
  char* zeroTerminated = buffer.data() + (kGroup - reinterpret_cast<uintptr_t>(buffer.data()) % kGroup) +
                         static_cast<uint32_t>(in.number) % kGroup;
  std::memcpy(zeroTerminated, in.source.c_str(), in.source.size() + 1);
  for (simd::Level level : fuzz::Levels()) {
    const bool served = level == simd::Level::Scalar || fieldtext::VectorKernelsServe(sep.view());
    const fieldtext::Kernels& kernels = fieldtext::KernelsOf(served ? level : simd::Level::Scalar);
    fuzz::CurrentLevel() = simd::LevelName(level);
    fuzz::CheckEqual("the count of a zero-terminated text", input, expected - 1,
                     static_cast<long long>(kernels.countToZero(zeroTerminated, sep.view())));
  }
  return 0;
}
