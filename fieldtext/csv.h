// The quoted-CSV reader and writer: bytes in, offsets and lengths out. It
// knows nothing of the host.
//
// A text is read from its first byte as double-byte text, as the field
// scanner reads it (fields.h): a lead-range byte and the byte after it are
// one character, so a quote (0x22), CR, LF or separator byte that is the
// second byte of a character is text. The text ends at its first zero byte.
//
// The field at the start of a text:
// - quoted, when the text begins with a quote: its text runs to the next
//   quote that is not doubled, and each "" inside stands for one quote;
//   separators, CR and LF inside are text. After the closing quote the bytes
//   up to the next separator or record end are added as they stand. A quote
//   that is never closed runs to the end of the text;
// - otherwise it runs to the next separator or record end, and a quote in it
//   is text.
// A record end is an LF, a CR-LF or a CR on its own, outside quotes. The
// separator is found as the field scanner finds it, from the field's first
// byte after its quoted part.
//
// Every function here takes a separator that CsvSeparatorUsable accepts, and
// reads its text from the start only: its work is linear in the field (for
// NextCsvRecord, in the record) and the separator, however long the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "simd/cpu.h"

namespace fieldtext {

// Not empty, and no byte of it a quote, CR or LF.
inline bool CsvSeparatorUsable(std::string_view sep) {
  if (sep.empty()) return false;
  for (char c : sep)
    if (c == '"' || c == '\r' || c == '\n') return false;
  return true;
}

// What stops a field.
enum class CsvEnd {
  kText,       // the end of the text, or its first zero byte
  kSeparator,  // a separator
  kRecord,     // a record end: CR, LF or CR-LF
};

// The field at the start of a text, as offsets in the text.
struct CsvField {
  bool quoted;
  size_t close;  // quoted: the offset of the closing quote; `end` when none closes it
  size_t pairs;  // quoted: the doubled quotes before `close`
  size_t end;    // where the field stops: at its separator, its record end or the text's end
  CsvEnd ending;
  size_t after;  // just past the separator or record end that stops it; `end` at the text's end

  // The number of bytes of the field's text, unquoted.
  size_t Size() const {
    if (!quoted) return end;
    const size_t rest = close < end ? end - close - 1 : 0;
    return close - 1 - pairs + rest;
  }
  // True when the text is the bytes at Start() as they stand, so that no
  // copy needs to be made of it.
  bool Contiguous() const { return !quoted || (pairs == 0 && (close == end || close + 1 == end)); }
  size_t Start() const { return quoted ? 1 : 0; }
};

// The first field of `text` (which may hold zero bytes and be empty; it ends
// at its first zero byte).
CsvField ReadCsvField(std::string_view text, std::string_view sep);

// Where the text of the first field of `text` stands in it when it stands
// there as it is (CsvField::Contiguous): its offset and its size. An offset
// of SIZE_MAX when the field's text has to be unquoted; ReadCsvField and
// CsvFieldText give it.
struct CsvPlace {
  size_t start, size;
};
CsvPlace CsvFieldPlace(std::string_view text, std::string_view sep);

// Writes the field's text, unquoted, to out: field.Size() bytes. `field` is
// what ReadCsvField gave for the same text and separator.
void CsvFieldText(std::string_view text, const CsvField& field, char* out);

// The offset just past the separator that ends the first field of `text`;
// 0 when a record end or the text's end ends it. What ReadCsvField tells of
// the field's end, without the rest.
size_t NextCsvField(std::string_view text, std::string_view sep);

// The offset just past the end of the record that begins the text, read
// field by field; 0 when the record runs to the text's end or nothing of the
// text follows its end.
size_t NextCsvRecord(std::string_view text, std::string_view sep);

// The 1-based position of offset `next` of a text that begins at offset
// `from` of the source, as the methods answer it: 0 for a `next` of 0 (there
// is none) and where the position would pass INT32_MAX.
inline int32_t CsvPosition(size_t from, size_t next) {
  constexpr size_t kMax = INT32_MAX;
  if (next == 0 || from >= kMax || next >= kMax - from) return 0;
  return static_cast<int32_t>(from + next + 1);
}

// How a CSV writer writes a field with minimal quoting: quoted when the field
// holds, at a character start, the separator, a quote, a CR or an LF. The
// quoted form is a quote, the field with each such quote doubled, and a
// quote. A field that ends in a lead-range byte with no second byte is left
// without the closing quote, which the reader would take for that byte's
// second byte: it reads back whole as the text's last field, up to the
// text's end (no form of it can be followed by more fields, as none of a
// field that is not quoted can). `field` holds no zero byte.
struct CsvQuoting {
  bool quoted;
  size_t quotes;  // the quotes at character starts, each written twice
  bool loneLead;  // the field ends in a lead-range byte that begins a character: no closing quote
  size_t size;    // the bytes of the written form; SIZE_MAX when that does not fit a size_t
};
CsvQuoting PlanCsvQuote(std::string_view field, std::string_view sep);

// Writes the form that `quoting` (PlanCsvQuote of the same field) gives to
// out: quoting.size bytes.
void WriteCsvQuote(std::string_view field, const CsvQuoting& quoting, char* out);

// The reader's kernels: one row per level, the portable one always there.
struct CsvKernels {
  CsvField (*read)(std::string_view text, std::string_view sep);
  void (*unquote)(std::string_view text, const CsvField& field, char* out);
  CsvPlace (*place)(std::string_view text, std::string_view sep);
  size_t (*nextField)(std::string_view text, std::string_view sep);
  size_t (*nextRecord)(std::string_view text, std::string_view sep);
};

// The kernels of the vector levels, as the rows hold them.
CsvField ReadCsvFieldSse2(std::string_view text, std::string_view sep);
void UnquoteCsvFieldSse2(std::string_view text, const CsvField& field, char* out);
CsvPlace CsvFieldPlaceSse2(std::string_view text, std::string_view sep);
size_t NextCsvFieldSse2(std::string_view text, std::string_view sep);
size_t NextCsvRecordSse2(std::string_view text, std::string_view sep);
CsvField ReadCsvFieldAvx2(std::string_view text, std::string_view sep);
void UnquoteCsvFieldAvx2(std::string_view text, const CsvField& field, char* out);
CsvPlace CsvFieldPlaceAvx2(std::string_view text, std::string_view sep);
size_t NextCsvFieldAvx2(std::string_view text, std::string_view sep);
size_t NextCsvRecordAvx2(std::string_view text, std::string_view sep);

// The row of `level`: the kernels of the best level at or below it that has
// CSV kernels of its own. Its kernels may be called only when the machine
// runs that level.
const CsvKernels& CsvKernelsOf(simd::Level level);

// For tests and benchmarks: read with the kernels of `level` from now on.
// False, and nothing changes, when the machine cannot run them.
bool UseCsvLevel(simd::Level level);

}  // namespace fieldtext
