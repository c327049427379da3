// Picks the field scanner's kernels, once, at first use, by what the
// processor runs.
#include "fieldtext/scan.h"

#include <cstring>

#include "fieldtext/fields.h"

namespace fieldtext {
namespace {

// Routes each scan, count and length call through one shared kernel choice, so all three
// operations switch level together. The scalar row wraps the step-by-step separator search and
// strlen; the x86 rows point to vector kernels. Callers are expected to ask FastScan about a
// separator before they search or count with it.
struct Kernels {
  simd::Level level;
  Matches (*find)(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want);
  size_t (*count)(std::string_view text, char sep);
  size_t (*length)(const char* text);
};

// The scalar level, for completeness: the step-by-step walk.
Matches FindMatchesScalar(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want) {
  Matches found = {0, text.size()};
  for (size_t pos = from; found.count < want;) {
    size_t at = FindSeparator(text, sep, pos);
    // The second test matters when `end` lies past the text: a result of text.size() means no
    // separator was found, yet would still be below `end`.
    if (at >= end || at == text.size()) break;
    ++found.count;
    found.last = at;
    // Going on past the whole separator keeps matches from overlapping: "aa" in "aaa" matches at
    // 0, then the search resumes at 2.
    pos = at + sep.size();
  }
  return found;
}

size_t CountMatchesScalar(std::string_view text, char sep) {
  return FindMatchesScalar(text, std::string_view(&sep, 1), 0, text.size(), SIZE_MAX).count;
}

size_t TextLengthScalar(const char* text) { return std::strlen(text); }

// The kernels of each level, indexed by simd::Level.
constexpr Kernels kByLevel[] = {
    {simd::Level::Scalar, FindMatchesScalar, CountMatchesScalar, TextLengthScalar},
#if SIMD_X86
    {simd::Level::Sse2, FindMatchesSse2, CountMatchesSse2, TextLengthSse2},
    {simd::Level::Ssse3, FindMatchesSse2, CountMatchesSse2, TextLengthSse2},  // nothing of its own
    {simd::Level::Avx2, FindMatchesAvx2, CountMatchesAvx2, TextLengthAvx2},
#endif
};

simd::KernelChoice choice(kByLevel);

}  // namespace

bool FastScan(std::string_view sep) {
  if (sep.empty() || choice.Active().level == simd::Level::Scalar) return false;
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  for (char c : sep)
    if (IsLeadByte(static_cast<unsigned char>(c))) return false;
  return true;
}

Matches FindMatches(std::string_view text, std::string_view sep, size_t from, size_t end, size_t want) {
  return choice.Active().find(text, sep, from, end, want);
}

size_t CountMatches(std::string_view text, std::string_view sep) {
  if (sep.size() == 1) return choice.Active().count(text, sep[0]);
  return choice.Active().find(text, sep, 0, text.size(), SIZE_MAX).count;
}

size_t TextLength(const char* text) {
#if defined(_WIN32)
  return choice.Active().length(text);
#else
  return std::strlen(text);
#endif
}

simd::Level ScanLevel() { return choice.Active().level; }

// Later calls see the new level at once, since each asks `choice` again.
bool UseLevel(simd::Level level) { return choice.Use(level); }

}  // namespace fieldtext
