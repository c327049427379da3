// The quoted-CSV reader's SSE2 block function: the masks of 32 bytes, made
// of two vectors of 16, for the driver of csvscan.h.
#include "simd/cpu.h"

#if SIMD_X86
#include <emmintrin.h>

#include "fieldtext/csvscan.h"

namespace fieldtext {
namespace {

// The lead ranges as the field scanner tests them: XOR with 0x20 folds
// 0x81-0x9F and 0xE0-0xFC into the one range 0xA1-0xDC, which less 0x21 is
// below -0x44 as a signed byte. The constants other than the stop byte are
// left to the compiler, which takes them from memory as operands: in 32-bit
// code there are only eight vector registers.
struct Sse2Masks {
  __m128i stop;

  SIMD_SSE2 static Sse2Masks Make(char stop) { return {_mm_set1_epi8(stop)}; }

  SIMD_SSE2 static uint32_t Equal(__m128i a, __m128i b, __m128i c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, c))) |
           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, c))) << 16;
  }

  SIMD_SSE2 static uint32_t Leads(__m128i x) {
    const __m128i shifted = _mm_add_epi8(_mm_xor_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8(-0x21));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0xBC)), shifted)));
  }

  SIMD_SSE2 static __m128i LineEnds(__m128i x) {
    return _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
  }

  SIMD_SSE2 uint32_t Stops(__m128i x) const {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(LineEnds(x), _mm_cmpeq_epi8(x, stop))));
  }

  SIMD_SSE2 static uint32_t Lines(__m128i x) { return static_cast<uint32_t>(_mm_movemask_epi8(LineEnds(x))); }

  SIMD_SSE2 void operator()(const char* p, csvscan::Block& m) const {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    m.lead = Leads(a) | Leads(b) << 16;
    m.quote = Equal(a, b, _mm_set1_epi8('"'));
    m.stop = Stops(a) | Stops(b) << 16;
    m.line = Lines(a) | Lines(b) << 16;
    m.zero = Equal(a, b, _mm_setzero_si128());
  }
};

// A longer separator is read apart, so that the common one-byte case gets a
// body of its own, with the registers to itself.
__attribute__((noinline)) SIMD_SSE2 CsvField ReadLong(std::string_view text, std::string_view sep) {
  return csvscan::Read(text, sep, Sse2Masks::Make(csvscan::StopByte(sep)));
}

__attribute__((noinline)) SIMD_SSE2 CsvPlace PlaceLong(std::string_view text, std::string_view sep) {
  return csvscan::FieldPlace(text, sep, Sse2Masks::Make(csvscan::StopByte(sep)));
}

__attribute__((noinline)) SIMD_SSE2 size_t NextFieldLong(std::string_view text, std::string_view sep) {
  return csvscan::NextField(text, sep, Sse2Masks::Make(csvscan::StopByte(sep)));
}

}  // namespace

SIMD_ENTRY SIMD_SSE2 CsvField ReadCsvFieldSse2(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return ReadLong(text, sep);
  return csvscan::Read(text, std::string_view(sep.data(), 1), Sse2Masks::Make(sep[0]));
}

SIMD_ENTRY SIMD_SSE2 void UnquoteCsvFieldSse2(std::string_view text, const CsvField& field, char* out) {
  csvscan::Unquote(text, field, out, Sse2Masks::Make('"'));
}

SIMD_ENTRY SIMD_SSE2 CsvPlace CsvFieldPlaceSse2(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return PlaceLong(text, sep);
  return csvscan::FieldPlace(text, std::string_view(sep.data(), 1), Sse2Masks::Make(sep[0]));
}

SIMD_ENTRY SIMD_SSE2 size_t NextCsvFieldSse2(std::string_view text, std::string_view sep) {
  if (sep.size() != 1) return NextFieldLong(text, sep);
  return csvscan::NextField(text, std::string_view(sep.data(), 1), Sse2Masks::Make(sep[0]));
}

SIMD_ENTRY SIMD_SSE2 size_t NextCsvRecordSse2(std::string_view text, std::string_view sep) {
  return csvscan::NextRecord(text, sep, Sse2Masks::Make(csvscan::StopByte(sep)));
}

}  // namespace fieldtext
#endif
