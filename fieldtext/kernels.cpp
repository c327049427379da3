// Picks the field scanner's kernels: the level once, at first use, by what
// the processor runs.
#include "fieldtext/kernels.h"

#include <cstdint>
#include <cstring>

namespace fieldtext {

// The kernels of each level, defined in its own file.
Matches FindMatchesPortable(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesPortable(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthPortable(const char* text);
#if SIMD_X86
Matches FindMatchesSse2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesSse2(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthSse2(const char* text);
Matches FindMatchesAvx2(std::string_view text, const SeparatorPlan& plan, size_t from, size_t end, size_t want);
size_t CountMatchesAvx2(std::string_view text, const SeparatorPlan& plan);
size_t TextLengthAvx2(const char* text);
size_t CountMatchesToZeroAvx2(const char* text, const SeparatorPlan& plan);
#endif

namespace {

// Kernels::countToZero of a level that measures the text, then counts it.
template <size_t (*length)(const char*), size_t (*count)(std::string_view, const SeparatorPlan&)>
size_t MeasureThenCount(const char* text, const SeparatorPlan& plan) {
  return count(std::string_view(text, length(text)), plan);
}

// The kernels of each level, indexed by simd::Level, up to the last level
// with kernels of its own (a level above runs that row).
constexpr Kernels kByLevel[] = {
    {FindMatchesPortable, CountMatchesPortable, TextLengthPortable,
     MeasureThenCount<TextLengthPortable, CountMatchesPortable>},
#if SIMD_X86
    {FindMatchesSse2, CountMatchesSse2, TextLengthSse2, MeasureThenCount<TextLengthSse2, CountMatchesSse2>},
    // SSSE3: nothing of its own
    {FindMatchesSse2, CountMatchesSse2, TextLengthSse2, MeasureThenCount<TextLengthSse2, CountMatchesSse2>},
    {FindMatchesAvx2, CountMatchesAvx2, TextLengthAvx2, CountMatchesToZeroAvx2},
#endif
};

SIMD_CONSTINIT simd::KernelChoice choice(kByLevel);

}  // namespace

const Kernels& ActiveKernels() { return choice.Active(); }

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

const Kernels& KernelsOf(simd::Level level) { return choice.Row(level); }

}  // namespace fieldtext
