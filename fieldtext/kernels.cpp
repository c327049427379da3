// Picks the field scanner's kernels: the level once, at first use, by what
// the processor runs.
#include "fieldtext/kernels.h"

#include <cstdint>
#include <cstring>

#include "fieldtext/fields.h"
#include "fieldtext/walk.h"

namespace fieldtext {
namespace {

// Kernels::countToZero of a level that measures the text, then counts it.
template <size_t (*length)(const char*), size_t (*count)(std::string_view, std::string_view)>
size_t MeasureThenCount(const char* text, std::string_view sep) {
  return count(std::string_view(text, length(text)), sep);
}

// The kernels of each level, indexed by simd::Level.
constexpr Kernels kByLevel[] = {
    {FindMatchesScalar, CountMatchesScalar, TextLengthScalar, MeasureThenCount<TextLengthScalar, CountMatchesScalar>},
#if SIMD_X86
    {FindMatchesSse2, CountMatchesSse2, TextLengthSse2, MeasureThenCount<TextLengthSse2, CountMatchesSse2>},
    // SSSE3: nothing of its own
    {FindMatchesSse2, CountMatchesSse2, TextLengthSse2, MeasureThenCount<TextLengthSse2, CountMatchesSse2>},
    {FindMatchesAvx2, CountMatchesAvx2, TextLengthAvx2, CountMatchesToZeroAvx2},
#endif
};

SIMD_CONSTINIT simd::KernelChoice choice(kByLevel);

}  // namespace

bool CountingKernelServes(std::string_view sep) { return walk::ExactCandidates(sep) && !walk::JoinsPair(sep); }

SeparatorKernels::SeparatorKernels(std::string_view sep)
    : sep_(sep), kernels_(choice.Active()) {}

size_t SeparatorKernels::Count(std::string_view text) const {
  if (CountingKernelServes(sep_)) return kernels_.count(text, sep_);
  return kernels_.find(text, sep_, 0, text.size(), SIZE_MAX).count;
}

size_t SeparatorKernels::CountToZero(const char* text) const {
  // Natively, as for TextLength below, the text is measured by the C library.
#if defined(_WIN32)
  if (CountingKernelServes(sep_)) return kernels_.countToZero(text, sep_);
#endif
  return Count(std::string_view(text, TextLength(text)));
}

size_t TextLength(const char* text) {
  // Natively the sanitizers and valgrind would report the vector kernels'
  // reads past the zero byte, harmless as they are.
#if defined(_WIN32)
  return choice.Active().length(text);
#else
  return std::strlen(text);
#endif
}

bool UseLevel(simd::Level level) { return choice.Use(level); }

const Kernels& KernelsOf(simd::Level level) { return kByLevel[static_cast<size_t>(level)]; }

}  // namespace fieldtext
