// Prints where the functions of each row of the kernel tables (the field
// scanner's, the CSV reader's, textcodec's) lie, for
// kernel_instructions_test.sh, which reads their object code: the address of main,
// then one line per function, "LEVEL ADDRESS" (hexadecimal, as the program
// runs). The script finds main in the program's symbols, and from it where
// each function lies in the file.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "fieldtext/csv.h"
#include "fieldtext/kernels.h"
#include "simd/cpu.h"
#include "textcodec/kernels.h"

namespace {

template <class F>
void Show(simd::Level level, F* function) {
  std::printf("%s %" PRIxPTR "\n", simd::LevelName(level), reinterpret_cast<uintptr_t>(function));
}

}  // namespace

int main() {
  std::printf("main %" PRIxPTR "\n", reinterpret_cast<uintptr_t>(&main));
  for (simd::Level level : simd::kLevels) {
    const fieldtext::Kernels& fields = fieldtext::KernelsOf(level);
    Show(level, fields.find);
    Show(level, fields.count);
    Show(level, fields.length);
    Show(level, fields.countToZero);
    const fieldtext::CsvKernels& csv = fieldtext::CsvKernelsOf(level);
    Show(level, csv.read);
    Show(level, csv.unquote);
    Show(level, csv.place);
    Show(level, csv.nextField);
    Show(level, csv.nextRecord);
    const textcodec::Kernels& codec = textcodec::KernelsOf(level);
    Show(level, codec.encode);
    Show(level, codec.decode);
    Show(level, codec.removeCRLF);
  }
  return 0;
}
