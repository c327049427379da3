// The kernel levels that hold kernels of their own. A core's table has one
// row per level, and a level with nothing of its own for an operation holds
// the functions of a level below it: run again there, a test or fuzz input
// would only repeat itself. So suites and fuzz targets run each group of
// kernels at the levels whose functions differ from those of every level
// below (DistinctLevels); scripts/test reports the other levels as having
// the same kernels as the lowest level that holds them.
#pragma once

#include <vector>

#include "fieldtext/csv.h"
#include "fieldtext/kernels.h"
#include "simd/cpu.h"
#include "textcodec/kernels.h"

namespace support {

// A group of kernels that suites test together: its name (the suites'
// instantiations carry it, so that scripts/test finds their entries), whether
// two levels' rows hold the same functions of the group, and the core's
// UseLevel.
struct KernelGroup {
  const char* name;
  bool (*same)(simd::Level a, simd::Level b);
  bool (*use)(simd::Level level);
};

// fieldtext's scanner: every kernel of its row.
inline const KernelGroup& FieldKernels() {
  static const KernelGroup group = {
      "Fieldtext",
      [](simd::Level a, simd::Level b) {
        const fieldtext::Kernels &x = fieldtext::KernelsOf(a), &y = fieldtext::KernelsOf(b);
        return x.find == y.find && x.count == y.count && x.length == y.length && x.countToZero == y.countToZero;
      },
      fieldtext::UseLevel};
  return group;
}

// fieldtext's CSV reader, with the scanner's kernels at the same level (it
// finds a separator of two bytes or more with them).
inline bool UseCsvLevels(simd::Level level) { return fieldtext::UseLevel(level) && fieldtext::UseCsvLevel(level); }

inline const KernelGroup& CsvKernels() {
  static const KernelGroup group = {
      "CSV",
      [](simd::Level a, simd::Level b) {
        const fieldtext::CsvKernels &x = fieldtext::CsvKernelsOf(a), &y = fieldtext::CsvKernelsOf(b);
        return x.read == y.read && x.unquote == y.unquote && x.nextRecord == y.nextRecord;
      },
      UseCsvLevels,
  };
  return group;
}

// textcodec's Base64 encoding and decoding.
inline const KernelGroup& Base64Kernels() {
  static const KernelGroup group = {
      "Base64",
      [](simd::Level a, simd::Level b) {
        const textcodec::Kernels &x = textcodec::KernelsOf(a), &y = textcodec::KernelsOf(b);
        return x.encode == y.encode && x.decode == y.decode;
      },
      textcodec::UseLevel,
  };
  return group;
}

// textcodec's CR-LF removal.
inline const KernelGroup& CRLFKernels() {
  static const KernelGroup group = {
      "CRLF",
      [](simd::Level a, simd::Level b) {
        return textcodec::KernelsOf(a).removeCRLF == textcodec::KernelsOf(b).removeCRLF;
      },
      textcodec::UseLevel,
  };
  return group;
}

// textcodec's whole row, for tests that run its operations one after another.
inline const KernelGroup& CodecKernels() {
  static const KernelGroup group = {
      "Textcodec",
      [](simd::Level a, simd::Level b) { return Base64Kernels().same(a, b) && CRLFKernels().same(a, b); },
      textcodec::UseLevel,
  };
  return group;
}

// The lowest level whose row holds the same kernels of the group as
// `level`'s: `level` itself where they are its own. A build without x86
// kernels has the scalar row alone, and each level counts as its own there
// (the machine runs none but the scalar one).
inline simd::Level FirstWithSameKernels(const KernelGroup& group, simd::Level level) {
#if SIMD_X86
  for (simd::Level lower : simd::kLevels)
    if (lower < level && group.same(lower, level)) return lower;
#else
  (void)group;
#endif
  return level;
}

// The levels whose kernels of the group are their own, lowest first, those
// that this machine does not run among them.
inline std::vector<simd::Level> DistinctLevels(const KernelGroup& group) {
  std::vector<simd::Level> levels;
  for (simd::Level level : simd::kLevels)
    if (FirstWithSameKernels(group, level) == level) levels.push_back(level);
  return levels;
}

}  // namespace support
