// Fuzz target: the number of fields (Zo_CountFields), against the reference.
#include <cstring>
#include <vector>

#include "fieldtext/fields.h"
#include "fieldtext/kernels.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FieldCase c(data, size);
  if (!c.ReachesTheScanner()) return 0;
  const std::string_view input = c.input, sep = c.sep.view();
  const std::string& source = c.in.source;
  const int32_t expected = reference::CountFields(c.source(), c.separator());
  fuzz::ForEachLevel(support::FieldKernels(), [&] {
    fuzz::CheckEqual("CountFields", input, expected,
                     static_cast<long long>(fieldtext::CountFields(c.text.view(), sep)));
  });

  // The counting kernels of a zero-terminated text read it in groups of 64
  // bytes aligned on their size, and plain text in pairs of them aligned on
  // theirs: the source at the place of a pair that the integer argument
  // gives, in a buffer that holds its last pair whole.
  if (!fieldtext::SeparatorPlan(sep).counted) return 0;
  constexpr size_t kPair = 128;
  std::vector<char> buffer(source.size() + 3 * kPair, '\x81');
  char* zeroTerminated = buffer.data() + (kPair - reinterpret_cast<uintptr_t>(buffer.data()) % kPair) +
                         static_cast<uint32_t>(c.in.number) % kPair;
  std::memcpy(zeroTerminated, source.c_str(), source.size() + 1);
  static const std::vector<simd::Level> levels = fuzz::Levels(support::FieldKernels());
  for (simd::Level level : levels) {
    const fieldtext::Kernels& kernels = fieldtext::KernelsOf(level);
    fuzz::CurrentLevel() = simd::LevelName(level);
    fuzz::CheckEqual("the count of a zero-terminated text", input, expected - 1,
                     static_cast<long long>(kernels.countToZero(zeroTerminated, sep)));
  }
  return 0;
}
