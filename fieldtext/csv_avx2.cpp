// The quoted-CSV reader's AVX2 block function: the masks of 32 bytes, one
// vector, for the driver of csvscan.h.
#include "simd/cpu.h"

#if SIMD_X86
#include <immintrin.h>

#include "fieldtext/csvscan.h"

namespace fieldtext {
namespace {

// The lead ranges as in csv_sse2.cpp: XOR with 0x20, less 0x21, below -0x44
// as a signed byte. The constants other than the stop byte are left to the
// compiler, which takes them from memory as operands: in 32-bit code there
// are only eight vector registers.
struct Avx2Masks {
  __m256i stop;

  SIMD_AVX2 static Avx2Masks Make(char stop) { return {_mm256_set1_epi8(stop)}; }

  SIMD_AVX2 static uint32_t Equal(__m256i x, __m256i c) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, c)));
  }

  SIMD_AVX2 void operator()(const char* p, csvscan::Block& m) const {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i shifted = _mm256_add_epi8(_mm256_xor_si256(x, _mm256_set1_epi8(0x20)), _mm256_set1_epi8(-0x21));
    m.lead = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xBC)), shifted)));
    m.quote = Equal(x, _mm256_set1_epi8('"'));
    const __m256i lineEnds =
        _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\r')), _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n')));
    m.stop = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(lineEnds, _mm256_cmpeq_epi8(x, stop))));
    m.line = static_cast<uint32_t>(_mm256_movemask_epi8(lineEnds));
    m.zero = Equal(x, _mm256_setzero_si256());
  }
};

// A longer separator is read apart, so that the common one-byte case gets a
// body of its own, with the registers to itself.
__attribute__((noinline)) SIMD_AVX2 CsvField ReadLong(std::string_view text, std::string_view sep) {
  return csvscan::Read(text, sep, Avx2Masks::Make(csvscan::StopByte(sep)));
}

__attribute__((noinline)) SIMD_AVX2 CsvPlace PlaceLong(std::string_view text, std::string_view sep) {
  return csvscan::FieldPlace(text, sep, Avx2Masks::Make(csvscan::StopByte(sep)));
}

__attribute__((noinline)) SIMD_AVX2 size_t NextFieldLong(std::string_view text, std::string_view sep) {
  return csvscan::NextField(text, sep, Avx2Masks::Make(csvscan::StopByte(sep)));
}

}  // namespace

SIMD_ENTRY SIMD_AVX2 CsvField ReadCsvFieldAvx2(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return ReadLong(text, sep);
  return csvscan::Read(text, std::string_view(sep.data(), 1), Avx2Masks::Make(sep[0]));
}

SIMD_ENTRY SIMD_AVX2 void UnquoteCsvFieldAvx2(std::string_view text, const CsvField& field, char* out) {
  csvscan::Unquote(text, field, out, Avx2Masks::Make('"'));
}

SIMD_ENTRY SIMD_AVX2 CsvPlace CsvFieldPlaceAvx2(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return PlaceLong(text, sep);
  return csvscan::FieldPlace(text, std::string_view(sep.data(), 1), Avx2Masks::Make(sep[0]));
}

SIMD_ENTRY SIMD_AVX2 size_t NextCsvFieldAvx2(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return NextFieldLong(text, sep);
  return csvscan::NextField(text, std::string_view(sep.data(), 1), Avx2Masks::Make(sep[0]));
}

SIMD_ENTRY SIMD_AVX2 size_t NextCsvRecordAvx2(std::string_view text, std::string_view sep) {
  return csvscan::NextRecord(text, sep, Avx2Masks::Make(csvscan::StopByte(sep)));
}

}  // namespace fieldtext
#endif
